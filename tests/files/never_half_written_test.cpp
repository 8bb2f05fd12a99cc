// What a write that fails part way leaves behind: the file of that name as it was before, and nothing else
// in its folder. The disk fills (this process may write no file past a few bytes) while DISSAT.DAT is
// written.
#include <gtest/gtest.h>

#include "files/display_settings.h"
#include "platform/files.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace rs {
namespace {

using test::FileSizeLimit;
using test::ScratchFolder;

TEST(NeverHalfWritten, DisplaySettingsOnAFullDisk) {
  ScratchFolder folder("rocksim-dissat-full", ScratchFolder::Enter::Yes);
  const std::string old = displaySettingsRecord(DisplaySettings::forMonitor(MonitorClass::Cga, ""));
  writeFile(kDisplaySettingsFile, old);
  try {
    FileSizeLimit full(8);
    writeDisplaySettings(DisplaySettings::forMonitor(MonitorClass::EgaVga, "VELD.DAT"));
    ADD_FAILURE() << "the write went through";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::DiskFull);
  }
  EXPECT_EQ(readFile(kDisplaySettingsFile), old);
  EXPECT_EQ(folder.names(), std::vector<std::string>{kDisplaySettingsFile});
}

}  // namespace
}  // namespace rs
