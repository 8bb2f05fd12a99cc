// The dialog that makes a new slope data file: the keys a user types, the screens at each wait, and the
// bytes of the file written.
#include "shell/create_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "support/run_error.h"
#include "support/screen_text.h"
#include "support/turn_front_end.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/run.h"
#include "files/slope_file.h"
#include "files/slope_writer.h"
#include "platform/files.h"
#include "platform/script.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

using test::OutOfTurns;
using test::Shot;
using test::TurnFrontEnd;

using test::allAttr;
using test::textAt;
using test::wholeRow;

constexpr uint8_t kScreenAttr = 0x4F;    // bright white on red
constexpr uint8_t kFieldAttr = 0x0F;     // bright white on black
constexpr uint8_t kBlinkingAttr = 0x8F;  // blinking bright white on black

// The turns up to the header's confirmation: name, location keys, the four header values.
std::string headerTurns(const std::string& name, const std::string& location, const std::string& cells,
                        const std::string& analysisX, const std::string& upper, const std::string& lower) {
  return name + "{Enter}\n" + location + "{Enter}\n" + cells + "{Enter}\n" + analysisX + "{Enter}\n" + upper +
         "{Enter}\n" + lower + "{Enter}\n";
}

// The turns of one cell screen up to its confirmation: six values, one per turn.
std::string cellTurns(const std::vector<std::string>& values) {
  std::string out;
  for (const auto& v : values) out += v + "{Enter}\n";
  return out;
}

class CreateDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::current_path();
    dir = fs::temp_directory_path() / ("create-dialog-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
  }

  // Runs the dialog over the script; true when it returned (outcome set), false when it still waited for
  // keys when the script ran out.
  bool run(const std::string& script) {
    fe.turns = parseScript(script);
    try {
      outcome = runCreateDialog(m, typedName);
      return true;
    } catch (const OutOfTurns&) {
      return false;
    }
  }
  const TextScreen& shot(size_t k) const { return fe.shots.at(k).screen; }
  const TextScreen& lastShot() const { return fe.shots.back().screen; }
  std::string fileText(const std::string& name) const { return readFile(name); }

  fs::path home, dir;
  TurnFrontEnd fe;
  Machine m{fe, true};
  CreateOutcome outcome = CreateOutcome::Declined;
  std::string typedName;  // the program's slope file name, which the dialog types into
};

const std::string kTwoCells =
    "2,120,105,110\r\n"
    "1,.5,.85,.35,0,100,12.5,80.25\r\n"
    "2,1.5,.8,.3,12.5,80.25,150,-2\r\n"
    "\"UNKNOWN\"\r\n";

// Given a whole slope typed with fractions and no location, we should get the file in the item notation,
// the lowermost start height before the uppermost, and UNKNOWN as the location.
TEST_F(CreateDialogTest, TypesAWholeFileWithFractionsAndNoLocation) {
  ASSERT_TRUE(run("Y\n" + headerTurns("VELD.DAT", "", "2", "120", "110", "105") + "Y\n" +
                  cellTurns({".5", "0.85", ".35", "100", "12.5", "80.25"}) + "Y\n" +
                  cellTurns({"1.5", ".8", ".3", "80.25", "150", "-2"}) + "Y\n"));
  EXPECT_EQ(outcome, CreateOutcome::Written);
  EXPECT_EQ(fileText("VELD.DAT"), kTwoCells);
  EXPECT_EQ(textAt(m.textScreen(), 10, 18, 39), "Writing Rock Data File Called  VELD.DAT");
}

// Given cell 1 ends at X = 12.5, we should see 12.5 (not 12 or 13) as cell 2's starting X, and 0 for cell 1.
TEST_F(CreateDialogTest, CellScreensShowThePreviousEndingXWithItsFraction) {
  const std::string row12 = "4.  Starting X Coordinate = PREVIOUS CELL'S ENDING X COORDINATE =";
  ASSERT_FALSE(run("Y\n" + headerTurns("VELD.DAT", "", "2", "120", "110", "105") + "Y\n" +
                   cellTurns({".5", "0.85", ".35", "100", "12.5", "80.25"}) + "Y\n"));
  const size_t cell1 = 8, cell2 = fe.shots.size() - 1;  // the first waits of each cell screen
  EXPECT_EQ(textAt(shot(cell1), 12, 5, 68), row12 + " 0 ");
  EXPECT_EQ(textAt(shot(cell2), 12, 5, 71), row12 + " 12.5 ");
  EXPECT_EQ(textAt(shot(cell2), 2, 52, 3), " 2 ");
}

// Given N on the header question, we should start the header screen afresh, and the file should hold only
// what was typed the second time.
TEST_F(CreateDialogTest, NoOnTheHeaderQuestionAsksEverythingAgain) {
  ASSERT_TRUE(run("Y\n" + headerTurns("FIRST.DAT", "OLD PLACE", "3", "50", "40", "30") + "N\n" +
                  headerTurns("SECOND.DAT", "NEW PLACE", "0", "60", "20", "10") + "Y\n"));
  EXPECT_EQ(fileText("SECOND.DAT"), "0,60,10,20\r\n\"NEW PLACE\"\r\n");
  EXPECT_FALSE(fileExists("FIRST.DAT"));
  const TextScreen& again = shot(8);  // the name field of the second header screen
  EXPECT_EQ(textAt(again, 7, 36, 14), std::string(14, ' '));
  EXPECT_EQ(textAt(again, 12, 6, 70), std::string(70, ' ')) << "the old location is gone";
  EXPECT_EQ(textAt(again, 14, 5, 10), std::string(10, ' ')) << "the later prompts are not yet written";
}

// Given N on cell 2's question, we should get cell 2's screen again while cell 1 stays as confirmed.
TEST_F(CreateDialogTest, NoOnACellScreenAsksThatCellAgain) {
  ASSERT_TRUE(run("Y\n" + headerTurns("VELD.DAT", "", "2", "120", "110", "105") + "Y\n" +
                  cellTurns({".5", "0.85", ".35", "100", "12.5", "80.25"}) + "Y\n" +
                  cellTurns({"9", "9", "9", "9", "9", "9"}) + "N\n" +
                  cellTurns({"1.5", ".8", ".3", "80.25", "150", "-2"}) + "Y\n"));
  EXPECT_EQ(fileText("VELD.DAT"), kTwoCells);
  const TextScreen& askedAgain = shot(22);  // the roughness field of cell 2's second screen
  EXPECT_EQ(textAt(askedAgain, 2, 52, 3), " 2 ");
  EXPECT_EQ(textAt(askedAgain, 12, 70, 6), " 12.5 ");
  EXPECT_EQ(textAt(askedAgain, 6, 51, 6), "?     ") << "the fields start empty";
  EXPECT_EQ(textAt(askedAgain, 18, 51, 6), std::string(6, ' '));
}

// A cell value is the number at the start of its text, kept as a real: no rounding to whole feet.
TEST_F(CreateDialogTest, CellValuesAreTheNumberAtTheStartOfTheText) {
  ASSERT_TRUE(run("Y\n" + headerTurns("A.DAT", "", "1", "0", "0", "0") + "Y\n" +
                  cellTurns({"1.25ft", "abc", "-.5", "", "3e2", "7.0000001"}) + "Y\n"));
  EXPECT_EQ(fileText("A.DAT"), "1,0,0,0\r\n1,1.25,0,-.5,0,0,300,7\r\n\"UNKNOWN\"\r\n");
}

// Given the location keys in each row, we should see the text in the black field, the cursor after it,
// and the same text in the file.
TEST_F(CreateDialogTest, LocationEditorKeyRules) {
  struct Case {
    std::string keys;
    std::string text;
  } cases[] = {
      {"ab{Quote}c", "abc"},                           // the double quote is refused
      {"a{Left}{Up}{F1}{Del}b", "ab"},                 // two-code keys change nothing
      {"{Tab}a{Esc}", "a"},                            // control codes are ignored
      {"a\xC2\xA0z", "az"},                            // code 255 is ignored
      {"{Backspace}{Backspace}x", "x"},                // Backspace in an empty field does nothing
      {"abc{Backspace}{Backspace}d", "ad"},            // Backspace takes back the last character
      {"Big Bend, Hwy 1 ~ 3", "Big Bend, Hwy 1 ~ 3"},  // commas and other characters are kept
      {std::string(75, 'x'), std::string(69, 'x')},    // the 70th and later characters are refused
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string name = "L" + std::to_string(++n) + ".DAT";
    fe = TurnFrontEnd{};
    ASSERT_TRUE(
        run("Y\n" + name + "{Enter}\n" + c.keys + "\n{Enter}\n0{Enter}\n0{Enter}\n" + "0{Enter}\n0{Enter}\nY\n"));
    const Shot& editing = fe.shots.at(3);  // after the location keys, before Enter
    const int len = static_cast<int>(c.text.size());
    EXPECT_EQ(textAt(editing.screen, 12, 6, 70), c.text + std::string(70 - len, ' '));
    EXPECT_TRUE(allAttr(editing.screen, 12, 6, 70, kFieldAttr));
    EXPECT_EQ(editing.cursorRow, 12);
    EXPECT_EQ(editing.cursorColumn, 6 + len);
    EXPECT_TRUE(editing.cursorOn);
    EXPECT_EQ(fileText(name), "0,0,0,0\r\n\"" + c.text + "\"\r\n");
  }
}

// Given an empty location, we should see UNKNOWN written into the field and the cursor hidden.
TEST_F(CreateDialogTest, EmptyLocationBecomesUnknownOnTheScreen) {
  ASSERT_FALSE(run("Y\nA.DAT{Enter}\n{Enter}\n"));
  const Shot& after = fe.shots.back();
  EXPECT_EQ(textAt(after.screen, 12, 6, 8), "UNKNOWN ");
  EXPECT_TRUE(allAttr(after.screen, 12, 6, 70, kFieldAttr));
  EXPECT_FALSE(after.cursorOn && after.cursorRow == 12);
}

// A header value is CINT of the number at the start of its text, written over the field as a plain number;
// what was typed is wiped, inside and past the field.
TEST_F(CreateDialogTest, HeaderValuesAreRoundedAndShownOverTheField) {
  struct Case {
    const char* typed;
    std::string field;  // row 16 from column 47, 10 cells
    int value;
  } cases[] = {
      {"120", " 120      ", 120},
      {"12abc", " 12       ", 12},
      {"abc", " 0        ", 0},
      {"2.5", " 2        ", 2},  // halves to the even neighbour
      {"3.5", " 4        ", 4},
      {"-7.6", "-8        ", -8},
      {"  1234567.0e-3 feet", " 1235     ", 1235},  // the echo ran past the field
      {"-32768", "-32768    ", -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    fe = TurnFrontEnd{};
    ASSERT_FALSE(run(std::string("Y\nA.DAT{Enter}\n{Enter}\n0{Enter}\n") + c.typed + "\n{Enter}\n"));
    const TextScreen& typing = fe.shots.at(5).screen;  // typed, before Enter
    const std::string typed = c.typed;
    EXPECT_EQ(textAt(typing, 16, 47, 2 + static_cast<int>(typed.size())), "? " + typed);
    EXPECT_TRUE(allAttr(typing, 16, 47, 6, kFieldAttr));
    const TextScreen& after = lastShot();
    EXPECT_EQ(textAt(after, 16, 47, 10), c.field);
    EXPECT_TRUE(allAttr(after, 16, 47, 6, kFieldAttr));
    EXPECT_TRUE(allAttr(after, 16, 57, 24, kScreenAttr)) << "the echo past the field is wiped";
  }
  fe = TurnFrontEnd{};
  ASSERT_TRUE(run("Y\nA.DAT{Enter}\n{Enter}\n0{Enter}\n3.5{Enter}\n1.5{Enter}\n-2.5{Enter}\nY\n"));
  EXPECT_EQ(fileText("A.DAT"), "0,4,-2,2\r\n\"UNKNOWN\"\r\n");
}

using test::errorCode;

// Given a header value outside -32768..32767, we should get error 6 as soon as it is entered; a negative
// number of cells passes its field and is error 9 when the entries are confirmed. Nothing is written.
TEST_F(CreateDialogTest, HeaderValuesOutOfRangeAreRunTimeErrors) {
  struct Case {
    const char* values;  // the header values typed, up to the failing one
    int code;
  } cases[] = {
      {"40000{Enter}\n", err::Overflow},
      {"1{Enter}\n-32769{Enter}\n", err::Overflow},
      {"1{Enter}\n0{Enter}\n1E6{Enter}\n", err::Overflow},
      {"1{Enter}\n0{Enter}\n0{Enter}\n32767.5{Enter}\n", err::Overflow},  // rounds to 32768
      {"-1{Enter}\n0{Enter}\n0{Enter}\n0{Enter}\nY\n", err::SubscriptOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    fe = TurnFrontEnd{};
    fe.turns = parseScript(std::string("Y\nBAD.DAT{Enter}\n{Enter}\n") + c.values);
    EXPECT_EQ(errorCode([&] { runCreateDialog(m, typedName); }), c.code);
    EXPECT_EQ(fe.next, fe.turns.size()) << "the error comes right after the last turn";
    EXPECT_FALSE(fileExists("BAD.DAT"));
    EXPECT_EQ(typedName, "BAD.DAT") << "the error screen shows the name typed in the dialog";
  }
}

// Given a cell value beyond the range of a real, we should get error 6 at that entry.
TEST_F(CreateDialogTest, CellValueBeyondTheRealRangeIsOverflow) {
  fe.turns = parseScript("Y\n" + headerTurns("BAD.DAT", "", "1", "0", "0", "0") + "Y\n1E39{Enter}\n");
  EXPECT_EQ(errorCode([&] { runCreateDialog(m, typedName); }), err::Overflow);
  EXPECT_FALSE(fileExists("BAD.DAT"));
}

// Given no cells, we should write the header line and the location line only.
TEST_F(CreateDialogTest, NoCellsSkipsTheCellScreens) {
  ASSERT_TRUE(run("Y\n" + headerTurns("ZERO.DAT", "X", "0", "1", "2", "3") + "Y\n"));
  EXPECT_EQ(fileText("ZERO.DAT"), "0,1,3,2\r\n\"X\"\r\n");
}

// A name typed in small letters names the file in small letters.
TEST_F(CreateDialogTest, NameIsUsedAsTyped) {
  ASSERT_TRUE(run("Y\n" + headerTurns("veld.dat", "", "0", "0", "0", "0") + "Y\n"));
  EXPECT_TRUE(fileExists("veld.dat"));
  EXPECT_NE(fileText("veld.dat").find("UNKNOWN"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"veld.dat"});
  EXPECT_EQ(textAt(m.textScreen(), 10, 49, 8), "veld.dat");
}

// Given a file of that name, we should replace it whole, leaving no temporary file beside it; the old file
// is kept as OLD.BAK, so that a mistyped name never loses a surveyed slope.
TEST_F(CreateDialogTest, ReplacesAnExistingFileWithoutAsking) {
  const std::string surveyed = std::string(500, 'z') + "\r\n";
  writeFile("OLD.DAT", surveyed);
  ASSERT_TRUE(run("Y\n" + headerTurns("OLD.DAT", "HERE", "0", "5", "6", "7") + "Y\n"));
  EXPECT_EQ(fileText("OLD.DAT"), "0,5,7,6\r\n\"HERE\"\r\n");
  EXPECT_EQ(fileText("OLD.BAK"), surveyed);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"OLD.BAK", "OLD.DAT"}));
}

// A name that differs from an existing file's only in case names that file: it is replaced (and kept as its
// backup), and no second file is made beside it; folders are matched the same way, with either slash.
TEST_F(CreateDialogTest, ANameInOtherCaseReplacesTheExistingFile) {
  fs::create_directories(dir / "Sub");
  writeFile("THREE.DAT", "old three\r\n");
  writeFile("Sub/DEEP.DAT", "old deep\r\n");
  ASSERT_TRUE(run("Y\n" + headerTurns("three.dat", "NEW", "0", "1", "2", "3") + "Y\n"));
  fe.next = 0;  // a second dialog, its own script
  ASSERT_TRUE(run("Y\n" + headerTurns("sub\\deep.dat", "DEEP", "0", "1", "2", "3") + "Y\n"));
  EXPECT_EQ(fileText("THREE.DAT"), "0,1,3,2\r\n\"NEW\"\r\n");
  EXPECT_EQ(fileText("THREE.BAK"), "old three\r\n");
  EXPECT_EQ(fileText("Sub/DEEP.DAT"), "0,1,3,2\r\n\"DEEP\"\r\n");
  EXPECT_EQ(fileText("Sub/DEEP.BAK"), "old deep\r\n");
  EXPECT_FALSE(fs::exists(dir / "three.dat"));
  EXPECT_FALSE(fs::exists(dir / "Sub" / "deep.dat"));
}

// A name with the PC's letters makes its file in UTF-8; a file an earlier version made with the PC's bytes
// in its name is the file of that name, replaced (and kept as its backup) rather than doubled.
TEST_F(CreateDialogTest, NamesWithThePcsLetters) {
  writeFile("C\x93TE.DAT", "old\r\n");
  ASSERT_TRUE(run("Y\n" + headerTurns("C\xc3\xb4TE.DAT", "A", "0", "1", "2", "3") + "Y\n"));
  fe.next = 0;
  ASSERT_TRUE(run("Y\n" + headerTurns("R\xc3\xa9P.DAT", "B", "0", "1", "2", "3") + "Y\n"));
  EXPECT_EQ(fileText("C\x93TE.DAT"), "0,1,3,2\r\n\"A\"\r\n");
  EXPECT_EQ(fileText("C\x93TE.BAK"), "old\r\n");
  EXPECT_EQ(fileText("R\xc3\xa9P.DAT"), "0,1,3,2\r\n\"B\"\r\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"C\x93TE.BAK", "C\x93TE.DAT", "R\xc3\xa9P.DAT"}));
}

// Names the PC refuses (only blanks, wildcards) and a read-only file go to the bad-file-name screen; nothing
// is created under such a name and the read-only file stays as it was. Blanks around a name stay in the name
// the writing screen shows, and the file is made without them.
TEST_F(CreateDialogTest, RefusedNamesAndReadOnlyFilesGoToTheBadFileNameScreen) {
  writeFile("KEEP.DAT", "protected\r\n");
  ASSERT_EQ(::chmod("KEEP.DAT", 0444), 0);
  ASSERT_TRUE(run("Y\n" + headerTurns("   ", "", "0", "1", "2", "3") + "Y\n" + "a*.dat{Enter}\n" +
                  "Y\n" +                        // a wildcard
                  "KEEP.DAT{Enter}\n" + "Y\n" +  // read-only
                  "  GOOD.DAT {Enter}\n" + "Y\n"));
  EXPECT_EQ(fileText("KEEP.DAT"), "protected\r\n");
  EXPECT_EQ(fileText("GOOD.DAT"), "0,1,3,2\r\n\"UNKNOWN\"\r\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"GOOD.DAT", "KEEP.DAT"}));
  EXPECT_EQ(textAt(m.textScreen(), 10, 18, 42), "Writing Rock Data File Called    GOOD.DAT ");
  EXPECT_EQ(typedName, "  GOOD.DAT ");
  ASSERT_EQ(::chmod("KEEP.DAT", 0644), 0);
}

// A backup that cannot be replaced (read-only) does not stop the save: the slope file is written and the
// backup is left as it is. A file whose backup name is its own name (X.BAK) is replaced with no backup
// and no hidden file left beside it.
TEST_F(CreateDialogTest, BackupsThatCannotBeKeptDoNotStopTheSave) {
  writeFile("RO.DAT", "surveyed\r\n");
  writeFile("RO.BAK", "older\r\n");
  ASSERT_EQ(::chmod("RO.BAK", 0444), 0);
  writeFile("X.BAK", "old x\r\n");
  ASSERT_TRUE(run("Y\n" + headerTurns("RO.DAT", "NEW", "0", "1", "2", "3") + "Y\n"));
  for (const auto& shot : fe.shots) EXPECT_EQ(wholeRow(shot.screen, 10).find("BAD FILE NAME"), std::string::npos);
  fe.next = 0;
  ASSERT_TRUE(run("Y\n" + headerTurns("X.BAK", "X", "0", "1", "2", "3") + "Y\n"));
  EXPECT_EQ(fileText("RO.DAT"), "0,1,3,2\r\n\"NEW\"\r\n");
  EXPECT_EQ(fileText("RO.BAK"), "older\r\n");
  EXPECT_EQ(fileText("X.BAK"), "0,1,3,2\r\n\"X\"\r\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"RO.BAK", "RO.DAT", "X.BAK"}));
  ASSERT_EQ(::chmod("RO.BAK", 0644), 0);
}

// Given names that cannot be written (no such folder, a folder, an empty name), we should get the
// bad-file-name screen each time, the second failure as well as the first, and after a good name the file.
TEST_F(CreateDialogTest, EveryFailedWriteShowsTheBadFileNameScreen) {
  fs::create_directories(dir / "AFOLDER");
  ASSERT_TRUE(run("Y\n" + headerTurns("NODIR/X.DAT", "", "0", "1", "2", "3") + "Y\n" + "AFOLDER{Enter}\n" +
                  "x\nY\n" +                     // a folder; other keys than Y and N are ignored
                  "{Enter}\n" + "Y\n" +          // an empty name
                  "TYPO.DAT{Enter}\n" + "N\n" +  // N: asked again, nothing written
                  "GOOD.DAT{Enter}\n" + "y\n"));
  EXPECT_EQ(fileText("GOOD.DAT"), "0,1,3,2\r\n\"UNKNOWN\"\r\n");
  EXPECT_FALSE(fileExists("TYPO.DAT"));

  const size_t badName[] = {8, 11, 13, 15};  // waits at the bad-file-name entry after each failure
  for (size_t k : badName) {
    SCOPED_TRACE(k);
    EXPECT_EQ(textAt(shot(k), 10, 20, 36), "BAD FILE NAME,   PLEASE RENAME FILE.");
    EXPECT_EQ(textAt(shot(k), 12, 23, 13), "FILENAME: ?  ");
    EXPECT_EQ(textAt(shot(k), 1, 1, 80), std::string(80, ' ')) << "the screen was cleared";
    EXPECT_TRUE(allAttr(shot(k), 10, 1, 80, kScreenAttr));
  }
  const TextScreen& confirm = shot(9);  // after AFOLDER was typed
  EXPECT_EQ(textAt(confirm, 8, 34, 7), "AFOLDER");
  EXPECT_EQ(textAt(confirm, 12, 28, 23), "IS THIS CORRECT (Y/N) ?");
  EXPECT_EQ(textAt(confirm, 10, 1, 80), std::string(80, ' '));
  EXPECT_EQ(textAt(shot(10), 12, 28, 23), "IS THIS CORRECT (Y/N) ?") << "x is ignored";
}

// Given N on the warning screen, we should leave at once with nothing written; other keys are ignored.
TEST_F(CreateDialogTest, NoOnTheWarningLeavesTheDialog) {
  ASSERT_TRUE(run("x5{Enter}{Up}\nn\n"));
  EXPECT_EQ(outcome, CreateOutcome::Declined);
  EXPECT_EQ(fe.shots.size(), 2u);
  EXPECT_TRUE(fs::is_empty(dir));
}

struct Placed {
  int row, col;
  std::string text;
  uint8_t attr;
};

void expectPlaced(const TextScreen& s, const std::vector<Placed>& texts) {
  for (const Placed& p : texts) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(textAt(s, p.row, p.col, static_cast<int>(p.text.size())), p.text);
    EXPECT_TRUE(allAttr(s, p.row, p.col, static_cast<int>(p.text.size()), p.attr));
  }
}

TEST_F(CreateDialogTest, WarningScreen) {
  ASSERT_FALSE(run(""));
  EXPECT_EQ(fe.shots[0].border, 2);
  expectPlaced(shot(0),
               {
                   {7, 33, "IMPORTANT !!!", kScreenAttr},
                   {10, 10, "Before a new file can be made, the slope must be investigated to", kScreenAttr},
                   {11, 5, "determine the  NUMBER OF CELLS of the slope  and  their corresponding", kScreenAttr},
                   {12, 5, "SURFACE ROUGHNESS',   TANGENTIAL  COEFFICIENTS,   NORMAL  RESTITUTION", kScreenAttr},
                   {13, 5, "COEFFICIENTS, and their X-Y COORDINATES.  The ANALYSIS POSITION, and", kScreenAttr},
                   {14, 5, "INITIAL Y-ZONE COORDINATES must also be determined.", kScreenAttr},
                   {17, 15, "HAS THIS VITAL INFORMATION BEEN DETERMINED (Y/N) ?", kScreenAttr},
                   {1, 1, std::string(80, ' '), kScreenAttr},
                   {25, 1, std::string(80, ' '), kScreenAttr},
               });
}

TEST_F(CreateDialogTest, HeaderScreenAtItsQuestion) {
  ASSERT_FALSE(run("Y\n" + headerTurns("VELD.DAT", "Cut 7", "12", "120", "110", "105")));
  const Shot& nameEntry = fe.shots.at(1);
  EXPECT_EQ(nameEntry.cursorRow, 7);
  EXPECT_EQ(nameEntry.cursorColumn, 37);
  expectPlaced(nameEntry.screen, {{7, 36, std::string(14, ' '), kFieldAttr}});
  expectPlaced(lastShot(),
               {
                   {2, 23, "CREATING NEW ROCK SLOPE DATA FILE", kScreenAttr},
                   {4, 5, "1.  Using MS-DOS rules, enter the name of the new file.", kScreenAttr},
                   {5, 5, "    (Such as:  VELDMORE.DAT )", kScreenAttr},
                   {7, 25, "FILENAME = ", kScreenAttr},
                   {7, 36, " VELD.DAT     ", kFieldAttr},
                   {9, 5, "2.  Enter the LOCATION OF THE SLOPE ( Less than 70 characters ).", kScreenAttr},
                   {11, 9, "LOCATION:", kScreenAttr},
                   {12, 6, "Cut 7" + std::string(65, ' '), kFieldAttr},
                   {14, 5, "3.  ENTER the TOTAL NUMBER OF CELLS ", kScreenAttr},
                   {14, 41, " 12   ", kFieldAttr},
                   {16, 5, "4.  ENTER ANALYSIS POSITION (Number Only) ", kScreenAttr},
                   {16, 47, " 120  ", kFieldAttr},
                   {18, 5, "5.  Enter the number of the UPPERMOST INITIAL VERTICAL Y ZONE COORDINATE.", kScreenAttr},
                   {19, 34, " 110  ", kFieldAttr},
                   {21, 5, "6.  Enter the number of the LOWERMOST INITIAL VERTICAL Y ZONE COORDINATE.", kScreenAttr},
                   {22, 34, " 105  ", kFieldAttr},
                   {24, 23, " ARE DATA ENTRIES CORRECT (Y/N) ", kFieldAttr},
                   {24, 55, "? ", kBlinkingAttr},
                   {24, 57, std::string(24, ' '), kScreenAttr},
               });
  EXPECT_FALSE(fe.shots.back().cursorOn);
}

TEST_F(CreateDialogTest, CellScreenAtItsQuestion) {
  ASSERT_FALSE(run("Y\n" + headerTurns("VELD.DAT", "", "2", "120", "110", "105") + "Y\n" +
                   cellTurns({".5", "0.85", ".35", "100", "12.5", "80.25"})));
  const TextScreen& typing = shot(8);  // waiting for the roughness
  expectPlaced(typing, {{6, 51, "? ", kFieldAttr}, {8, 51, std::string(6, ' '), kFieldAttr}});
  expectPlaced(lastShot(),
               {
                   {2, 24, "INPUT DATA FOR CELL NUMBER ", kScreenAttr},
                   {2, 51, " ", kFieldAttr},
                   {2, 52, " 1 ", kBlinkingAttr},
                   {2, 55, "  ", kFieldAttr},
                   {6, 5, "1.  SURFACE ROUGHNESS (FT.) . . . . . . . . .", kScreenAttr},
                   {6, 51, " .5   ", kFieldAttr},
                   {8, 5, "2.  TANGENTIAL COEFFICIENT  . . . . . . . . .", kScreenAttr},
                   {8, 51, " .85  ", kFieldAttr},
                   {10, 5, "3.  NORMAL COEFFICIENT OF RESTITUTION . . . .", kScreenAttr},
                   {10, 51, " .35  ", kFieldAttr},
                   {12, 5, "4.  Starting X Coordinate = PREVIOUS CELL'S ENDING X COORDINATE = 0 ", kScreenAttr},
                   {14, 5, "5.  STARTING  Y  COORDINATE . . . . . . . . .", kScreenAttr},
                   {14, 51, " 100  ", kFieldAttr},
                   {16, 5, "6.  ENDING  X  COORDINATE . . . . . . . . . .", kScreenAttr},
                   {16, 51, " 12.5 ", kFieldAttr},
                   {18, 5, "7.  ENDING  Y  COORDINATE . . . . . . . . . .", kScreenAttr},
                   {18, 51, " 80.25", kFieldAttr},
                   {22, 23, " ARE DATA ENTRIES CORRECT (Y/N) ", kFieldAttr},
                   {22, 55, "? ", kBlinkingAttr},
               });
}

// Given a file made here, we should read it back with the slope reader in the run's order and roll rocks
// over it: the release heights start at the lowermost height and the drawing's top is the uppermost.
TEST_F(CreateDialogTest, AFileMadeHereLoadsAndRuns) {
  ASSERT_TRUE(run("Y\n" + headerTurns("RUN.DAT", "Test cut, km 4", "3", "50", "110", "105") + "Y\n" +
                  cellTurns({".5", ".85", ".35", "100", "20", "80"}) + "Y\n" +
                  cellTurns({".5", ".85", ".35", "80", "60", "50.5"}) + "Y\n" +
                  cellTurns({"1.5", ".8", ".3", "49.5", "150", "40"}) + "Y\n"));
  Simulation sim;
  setRunDefaults(sim);
  SlopeFileReader reader("RUN.DAT");
  reader.readHeader(sim);
  EXPECT_EQ(sim.slope.cellCount, 3);
  EXPECT_EQ(sim.slope.analysisX, 50);
  EXPECT_EQ(sim.slope.startYLow, 105);
  EXPECT_EQ(sim.slope.startYHigh, 110);
  sim.settings.rockCount = 20;
  computeRockProperties(sim.rock, Single(2));
  computeStartYStep(sim);
  reader.readCells(sim);
  EXPECT_EQ(sim.slope.cell(2).beginX, 20);
  EXPECT_EQ(sim.slope.cell(2).endY, 50);  // 50.5 read into an integer: halves to even
  EXPECT_EQ(sim.slope.cell(3).beginX, 60);
  EXPECT_EQ(sim.slope.cell(3).beginY, 50);  // 49.5 likewise
  EXPECT_EQ(sim.slope.location, "Test cut, km 4");
  slopeComplete(sim);
  RandomGenerator random;
  runSimulation(sim, random);
  EXPECT_EQ(sim.analysis.passCount, 20) << "every rock passes X = 50 on its way down";
}

// The writer on its own: the header's order, reals in their shortest form, exponents, the quoted location.
TEST(SlopeFileBytes, ItemNotation) {
  NewSlopeFile s;
  s.cellCount = 1;
  s.analysisX = -3;
  s.startYUpper = 32767;
  s.startYLower = -32768;
  s.table.assign(2, CellEntry{});
  s.table[1] = {Single(0),      Single(1),    Single(Ext(0.1L)), Single(-0.5),      Single(1e7),
                Single(1.5e-8), Single(-0.0), Single(123456.7),  Single(Ext(2) / 3)};
  s.location = "A, B";
  EXPECT_EQ(slopeFileBytes(s), "1,-3,-32768,32767\r\n1,.1,-.5,1E+07,1.5E-08,0,123456.7,.6666667\r\n\"A, B\"\r\n");
}

}  // namespace
}  // namespace rs
