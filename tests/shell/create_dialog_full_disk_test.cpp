// What the creation dialog leaves behind when the disk fills (this process may write no file past a few
// bytes) while it writes a new slope data file over an old one: the old file as it was and nothing else in its
// folder; the second attempt, with room again, writes the new file.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "shell/create_dialog.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"
#include "support/screen_text.h"
#include "support/turn_front_end.h"

namespace rs {
namespace {

using test::FileSizeLimit;
using test::ScratchFolder;

using test::OutOfTurns;
using test::TurnFrontEnd;

using test::wholeRow;

TEST(NeverHalfWritten, NewSlopeFileOverAnOldOneOnAFullDisk) {
  ScratchFolder folder("rocksim-slope-full", ScratchFolder::Enter::Yes);
  const std::string old = "1,50,60,65\r\n1,.5,.85,.35,0,60,100,10\r\n\"THE OLD SLOPE, KEPT WHOLE\"\r\n";
  writeFile("VELD.DAT", old);

  // Warning, header screen (name, location, 0 cells, analysis X and the two start heights), confirmation;
  // then, on the bad-file-name screen, the same name again, confirmed.
  TurnFrontEnd fe;
  fe.turns = parseScript(
      "Y\nVELD.DAT{Enter}\nNEW{Enter}\n0{Enter}\n5{Enter}\n6{Enter}\n7{Enter}\nY\n"
      "VELD.DAT{Enter}\nY\n");
  std::optional<FileSizeLimit> full;
  full.emplace(8);
  bool sawBadName = false;
  std::string afterFailure;
  std::vector<std::string> namesAfterFailure;
  fe.onWait = [&](Machine& m) {
    if (sawBadName || wholeRow(m, 10).find("BAD FILE NAME") == std::string::npos) return;
    sawBadName = true;
    full.reset();  // room on the disk again for the second attempt
    afterFailure = readFile("VELD.DAT");
    namesAfterFailure = folder.names();
  };
  Machine m(fe, true);
  CreateOutcome outcome = CreateOutcome::Declined;
  std::string typedName;
  try {
    outcome = runCreateDialog(m, typedName);
  } catch (const OutOfTurns&) {
    full.reset();
    FAIL() << "the dialog did not finish; row 10: " << wholeRow(m, 10);
  }
  full.reset();
  ASSERT_TRUE(sawBadName) << "the write on the full disk did not fail";
  EXPECT_EQ(afterFailure, old);
  EXPECT_EQ(namesAfterFailure, std::vector<std::string>{"VELD.DAT"});
  EXPECT_EQ(outcome, CreateOutcome::Written);
  EXPECT_EQ(readFile("VELD.DAT"), "0,5,7,6\r\n\"NEW\"\r\n");
  EXPECT_EQ(readFile("VELD.BAK"), old);  // the replaced file, kept
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"VELD.BAK", "VELD.DAT"}));
}

}  // namespace
}  // namespace rs
