// The menu's reading of DISSAT.DAT, which falls back on the monitor chosen at start-up, and small pieces of
// the run set-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "screens/slope_table_screen.h"
#include "shell/interactive_program.h"
#include "support/out_of_memory_reads.h"
#include "support/screen_text.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

const std::string egaRecord = "1,1.75,9,-1,-2,0,15,6,10,1,\"TOVK\",\"\"\r\n";

class MenuSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = fs::current_path();
    dir = fs::temp_directory_path() / ("shell-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    // Start-up: the title's five seconds pass with a 3 typed, which answers the monitor question.
    m.keys().push(Key::character('3'));
    program.startUp();
  }
  void TearDown() override {
    fs::current_path(saved);
    fs::remove_all(dir);
  }
  MainMenuChoice menu(char key) {
    m.keys().push(Key::character(key));
    return program.mainMenu();
  }

  fs::path saved, dir;
  NullFrontEnd fe;
  Machine m{fe, true};
  InteractiveProgram program{m};
};

TEST_F(MenuSettings, StartUpWritesTheChosenClass) {
  EXPECT_EQ(readFile("DISSAT.DAT"), egaRecord);
  EXPECT_EQ(menu('2'), MainMenuChoice::RunPlain);
  EXPECT_EQ(displaySettingsRecord(program.state().display), egaRecord);
  EXPECT_FALSE(program.state().sim.settings.animate);
  EXPECT_EQ(menu('1'), MainMenuChoice::RunAnimated);
  EXPECT_TRUE(program.state().sim.settings.animate);
}

TEST_F(MenuSettings, FileThatDisappearedIsMadeAgain) {
  fs::remove("DISSAT.DAT");
  EXPECT_EQ(menu('1'), MainMenuChoice::RunAnimated);
  EXPECT_EQ(readFile("DISSAT.DAT"), egaRecord);
  EXPECT_EQ(displaySettingsRecord(program.state().display), egaRecord);
}

TEST_F(MenuSettings, DamagedFileIsMadeAgain) {
  for (const char* damaged :
       {"", "1,1.75,9", "1,1.75,9,-1,-2,0,15,6,10,1,\"TOVK\"", "99999999999999999999999999999999999999999,1"}) {
    writeFile("DISSAT.DAT", damaged);
    EXPECT_EQ(menu('4'), MainMenuChoice::Quit) << damaged;
    EXPECT_EQ(readFile("DISSAT.DAT"), egaRecord) << damaged;
    EXPECT_EQ(displaySettingsRecord(program.state().display), egaRecord) << damaged;
  }
}

// A file that reads but holds values no screen has is as damaged as one that does not read: made again from
// the monitor chosen at start-up, so the next run has a screen. The records of the three classes stand.
TEST_F(MenuSettings, ImpossibleValuesAreADamagedFile) {
  for (const char* impossible : {
           "1,1.75,3,-1,-2,0,15,6,10,1,\"TOVK\",\"\"\r\n",  // screen mode 3
           "7,1.75,9,-1,-2,0,15,6,10,1,\"TOVK\",\"\"\r\n",  // a scale of 7
           ".5,1.75,1,0,-1,0,2,1,3,2,\"TOVK\",\"\"\r\n",    // the CGA mode with the EGA scale
           "1,1.75,9,-1,-2,0,16,6,10,1,\"TOVK\",\"\"\r\n",  // colour 16 on sixteen colours
           ".5,1,1,0,-1,0,2,1,4,2,\"TOVK\",\"\"\r\n",       // colour 4 on four colours
           "1,1,2,0,-2,0,1,1,1,-1,\"\",\"\"\r\n",           // colour -1
       }) {
    writeFile("DISSAT.DAT", impossible);
    EXPECT_EQ(menu('4'), MainMenuChoice::Quit) << impossible;
    EXPECT_EQ(readFile("DISSAT.DAT"), egaRecord) << impossible;
    EXPECT_EQ(displaySettingsRecord(program.state().display), egaRecord) << impossible;
  }
  for (MonitorClass monitor : {MonitorClass::Monochrome, MonitorClass::Cga, MonitorClass::EgaVga}) {
    const std::string record = displaySettingsRecord(DisplaySettings::forMonitor(monitor, ""));
    writeFile("DISSAT.DAT", record);
    EXPECT_EQ(menu('4'), MainMenuChoice::Quit);
    EXPECT_EQ(readFile("DISSAT.DAT"), record);
    EXPECT_EQ(displaySettingsRecord(program.state().display), record);
  }
}

TEST_F(MenuSettings, FileThatCannotBeMadeAgainLeavesTheChosenSettingsInUse) {
  fs::remove("DISSAT.DAT");
  fs::create_directories("DISSAT.DAT/inside");  // neither readable nor replaceable
  EXPECT_EQ(menu('2'), MainMenuChoice::RunPlain);
  EXPECT_EQ(displaySettingsRecord(program.state().display), egaRecord);
}

// A settings file larger than the memory there is is as damaged as any other: made again from the monitor
// chosen at start-up.
TEST_F(MenuSettings, FileLargerThanTheMemoryIsADamagedFile) {
  {
    test::OutOfMemoryReads tooLarge("DISSAT.DAT");
    EXPECT_EQ(menu('2'), MainMenuChoice::RunPlain);
  }
  EXPECT_EQ(displaySettingsRecord(program.state().display), egaRecord);
  EXPECT_EQ(readFile("DISSAT.DAT"), egaRecord);
}

// A slope data file larger than the memory there is: error 7 of the step that read it, on the recovery
// screen with the name typed; R goes back to the menu.
TEST_F(MenuSettings, SlopeFileLargerThanTheMemoryIsError7OnTheRecoveryScreen) {
  writeFile("BIG.DAT", "3,120,105,110\r\n");
  test::OutOfMemoryReads tooLarge("BIG.DAT");
  m.keys().push(Key::character('r'));
  program.runWithRecovery(" big.dat");
  EXPECT_EQ(test::textAt(m.textScreen(), 5, 30, 18), "FILENAME:  BIG.DAT");
  EXPECT_EQ(test::textAt(m.textScreen(), 14, 14, 26), "a.  Error Code Number:  7 ");
  EXPECT_EQ(test::textAt(m.textScreen(), 15, 14, 40), "b.  Error Encountered in line number 200");
  EXPECT_TRUE(m.keys().empty());
}

TEST_F(MenuSettings, FileOfTheDemonstrationIsTakenAsItStands) {
  const std::string demo = "1,1.75,9,0,-2,12,15,6,10,1,\"TOVK\",\"DEMO.DAT\"\r\n";
  writeFile("DISSAT.DAT", demo);
  EXPECT_EQ(menu('2'), MainMenuChoice::RunPlain);
  EXPECT_EQ(readFile("DISSAT.DAT"), demo);
  EXPECT_EQ(program.state().display.traceXOffset.value(), 0.0f);
  EXPECT_EQ(program.state().slopeFileName, "DEMO.DAT");
}

TEST_F(MenuSettings, MenuIgnoresKeysOutsideItsRange) {
  for (Key k : {Key::character('0'), Key::character('5'), Key::character('q'), Key::extended(scan::F1)})
    m.keys().push(k);
  EXPECT_EQ(menu('3'), MainMenuChoice::MakeSlopeFile);
  EXPECT_TRUE(m.keys().empty());
}

TEST(RunSetUp, NameInCapitalsOnlyForAToZ) {
  EXPECT_EQ(capitalised("abc.dat"), "ABC.DAT");
  EXPECT_EQ(capitalised("c:\\slopes\\z-1.dat"), "C:\\SLOPES\\Z-1.DAT");
  EXPECT_EQ(capitalised("\x82t\xe9.dat"), "\x82T\xe9.DAT");  // PC and Latin-1 accented letters stay
  EXPECT_EQ(capitalised(""), "");
}

TEST(RunSetUp, RockDescriptions) {
  RockSpec rock;
  rock.density = 165;
  struct Case {
    int shape;
    Ext diameter, thickness;
    int length;
    const char* text;
  } cases[] = {
      {3, 2, 0, 0, " 691 LB. SPHERICAL ROCK   2 FT. DIAMETER"},
      {1, 2, 0.5, 0, " 259 LB. DISK SHAPED ROCK: DIAMETER = 2 FT. X .5 FT. THICK"},
      {2, 2, 0, 4, " 2072 LB. CYLINDRICAL ROCK   2 FT. X 4 FT."},
      {3, 0.5, 0, 0, " 10 LB. SPHERICAL ROCK   .5 FT. DIAMETER"},
      // Weights beyond 32 bits in the plain number form, as every other number on the screen.
      {3, 300, 0, 0, " 2.332461E+09 LB. SPHERICAL ROCK   300 FT. DIAMETER"},
      {2, 300, 0, 300, " 3.497547E+09 LB. CYLINDRICAL ROCK   300 FT. X 300 FT."},
  };
  for (const Case& c : cases) {
    rock.shape = c.shape;
    computeRockProperties(rock, c.diameter, c.thickness, c.length);
    EXPECT_EQ(rockDescription(rock), c.text);
  }
  // Shape numbers without size questions keep what the rock had and are described as disks.
  RockSpec none;
  for (int shape : {0, 4, 255}) {
    none.shape = shape;
    EXPECT_EQ(rockDescription(none), " 0 LB. DISK SHAPED ROCK: DIAMETER = 0 FT. X 0 FT. THICK");
  }
}

TEST(RunSetUp, TableTopRow) {
  EXPECT_EQ(tableTopRow(1), 5);
  EXPECT_EQ(tableTopRow(14), 5);
  EXPECT_EQ(tableTopRow(15), 4);
  EXPECT_EQ(tableTopRow(0), 5);
}

}  // namespace
}  // namespace rs
