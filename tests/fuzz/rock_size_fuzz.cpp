// ROCKSIZE.DAT advanced as the demonstration does at the start of a cycle: any bytes in the file give the
// next size, written back in place of the file, or error 6 (a number beyond the single range) or 62 (an
// empty file). The file written holds the size returned (to seven significant digits), it is the only file
// in the folder afterwards (no temporary file left beside it), and a file the advance could not read is
// left as it was.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "demo/rock_size_file.h"
#include "files/item_reader.h"
#include "fuzz_check.h"
#include "platform/files.h"

using namespace rs;

namespace {

size_t filesInFolder() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    (void)e;
    ++n;
  }
  return n;
}

}  // namespace

// Works in a folder of its own for the whole run, removed at the end.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char folder[] = "/tmp/rocksim-fuzz-rocksize-XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::bytesOf(data, size);
  writeFile(kRockSizeFile, bytes);
  Single next;
  try {
    next = advanceRockSize();
  } catch (const RunError& e) {
    FUZZ_EXPECT_CODE(e, err::Overflow, err::InputPastEnd);
    FUZZ_CHECK(readFile(kRockSizeFile) == bytes);
    FUZZ_CHECK(filesInFolder() == 1);
    return 0;
  }
  FUZZ_CHECK(filesInFolder() == 1);
  const std::string written = readFile(kRockSizeFile);
  FUZZ_CHECK(written.size() >= 3 && written.compare(written.size() - 2, 2, "\r\n") == 0);
  const float back = ItemReader(written).readSingle().value();
  const float want = next.value();
  FUZZ_CHECK(back == want || std::fabs(static_cast<double>(back) - want) <= 5.6e-7 * std::fabs(want) + 1e-38);
  return 0;
}
