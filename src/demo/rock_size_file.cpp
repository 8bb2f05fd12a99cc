#include "demo/rock_size_file.h"

#include "files/item_reader.h"
#include "files/item_writer.h"
#include "platform/files.h"

namespace rs {

namespace {

void writeRockSize(Single size) { writeFile(kRockSizeFile, ItemWriter().real(size).endRecord().bytes()); }

}  // namespace

Single nextRockSize(Single size) {
  Single next = size < 2 ? Ext(size) + 0.5L : Ext(size) + 1;
  if (next > 6) next = 0.5;
  return next;
}

void resetRockSize() { writeRockSize(0); }

Single advanceRockSize() {
  ItemReader items(readFile(kRockSizeFile));
  const Single size = nextRockSize(items.readSingle());
  writeRockSize(size);
  return size;
}

}  // namespace rs
