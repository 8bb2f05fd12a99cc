// ROCKSIZE.DAT on a full disk (this process may write no file past a few bytes): the advance at the start
// of a cycle and the reset at start-up fail with error 61 and leave the file as it was, with nothing beside
// it; once there is room the advance goes on from the size kept.
#include <gtest/gtest.h>

#include <optional>

#include "demo/rock_size_file.h"
#include "platform/files.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace rs {
namespace {

using test::FileSizeLimit;
using test::ScratchFolder;

TEST(RockSizeNeverHalfWritten, OnAFullDisk) {
  ScratchFolder folder("rocksim-rocksize-full", ScratchFolder::Enter::Yes);
  const std::string old = "1.5                                \r\n";  // padded past the limit by hand
  writeFile(kRockSizeFile, old);
  for (const char* step : {"advance", "reset"}) {
    SCOPED_TRACE(step);
    try {
      FileSizeLimit full(1);
      if (std::string(step) == "advance")
        (void)advanceRockSize();
      else
        resetRockSize();
      ADD_FAILURE() << "the write went through";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), err::DiskFull);
    }
    EXPECT_EQ(readFile(kRockSizeFile), old);
    EXPECT_EQ(folder.names(), std::vector<std::string>{kRockSizeFile});
  }
  EXPECT_EQ(advanceRockSize().value(), 2.0f);
  EXPECT_EQ(readFile(kRockSizeFile), "2\r\n");
}

}  // namespace
}  // namespace rs
