// The demonstration's own parts: the rock size sequence in ROCKSIZE.DAT, the names the file name screen
// takes, its settings in DISSAT.DAT, and whole cycles over the shipped slope: the size a cycle rolls, the
// file it falls back to, the CGA panel while the rocks roll and the quit key between rocks.
#include <gtest/gtest.h>

#include "support/out_of_memory_reads.h"
#include "support/run_error.h"

#include <functional>
#include <string>
#include <vector>

#include "demo/demo_program.h"
#include "demo/demo_settings.h"
#include "demo/rock_size_file.h"
#include "demo/setup_screen.h"
#include "demo_fixture.h"
#include "engine/run_observer.h"
#include "files/display_settings.h"
#include "platform/errors.h"

namespace rs {
namespace {

using namespace rs::test;

// ---- rock sizes ----

TEST(RockSize, StepsHalfAFootBelowTwoFeetThenAFootAndStartsAgainPastSix) {
  struct Case {
    float from, to;
  };
  for (const Case c : {Case{0, .5f},
                       {.5f, 1},
                       {1.5f, 2},
                       {1.75f, 2.25f},
                       {2, 3},
                       {2.5f, 3.5f},
                       {5, 6},
                       {5.5f, .5f},
                       {6, .5f},
                       {40, .5f},
                       {-1, -.5f}}) {
    EXPECT_EQ(nextRockSize(c.from).value(), c.to) << "after " << c.from;
  }
}

class RockSizeFile : public InTempFolder {};

TEST_F(RockSizeFile, EightCyclesFromTheResetRollHalfAFootToSixFeetAndTheNinthHalfAFootAgain) {
  resetRockSize();
  EXPECT_EQ(contents(kRockSizeFile), "0\r\n");
  const std::vector<std::string> written = {".5", "1", "1.5", "2", "3", "4", "5", "6", ".5"};
  for (const std::string& expected : written) {
    const Single size = advanceRockSize();
    EXPECT_EQ(contents(kRockSizeFile), expected + "\r\n");
    EXPECT_EQ(size.value(), std::stof(expected));
  }
}

TEST_F(RockSizeFile, AFileChangedByHandGoesOnFromItsValue) {
  put(kRockSizeFile, "2.5\r\n");
  std::vector<float> sizes;
  for (int i = 0; i < 4; ++i) sizes.push_back(advanceRockSize().value());
  EXPECT_EQ(sizes, (std::vector<float>{3.5f, 4.5f, 5.5f, .5f}));
  EXPECT_EQ(contents(kRockSizeFile), ".5\r\n");
}

TEST_F(RockSizeFile, AMissingOrEmptyFileIsTheFilesError) {
  EXPECT_EQ(errorCode([] { advanceRockSize(); }), err::FileNotFound);
  put(kRockSizeFile, "");
  EXPECT_EQ(errorCode([] { advanceRockSize(); }), err::InputPastEnd);
}

// ---- set-up values ----

TEST(FileNameScreen, TakesUpToTwelveCharactersEndingInDatInCapitalsOrSmallLetters) {
  struct Case {
    const char* name;
    bool taken;
  };
  for (const Case c : {Case{"DEMO.DAT", true},
                       {"demo.dat", true},
                       {"ABCDEFGH.DAT", true},
                       {".DAT", true},
                       {"A.Dat", false},
                       {"A.dAT", false},
                       {"ABCDEFGHI.DAT", false},
                       {"DEMO.DAT ", false},
                       {"DEMO.TXT", false},
                       {"DAT", false},
                       {"", false}}) {
    EXPECT_EQ(acceptableDemoFileName(c.name), c.taken) << '"' << c.name << '"';
  }
}

TEST(SetUpScreen, FileAndRockLinesStartSoThatTheFileLineIsCentred) {
  EXPECT_EQ(setUpLineColumn("DEMO.DAT"), 15);      // 40 - INT(50 / 2)
  EXPECT_EQ(setUpLineColumn("ABCDEFGH.DAT"), 13);  // 40 - INT(54 / 2)
  EXPECT_EQ(setUpLineColumn("ABCDEFG.DAT"), 14);   // 40 - INT(53 / 2)
  EXPECT_EQ(setUpLineColumn(".DAT"), 17);
}

TEST(DemoSettings, RecordPerMonitorWithTheRockCountAndTheFileName) {
  const DemoChoices demo{"DEMO.DAT", 12};
  EXPECT_EQ(displaySettingsRecord(demonstrationSettings(MonitorClass::EgaVga, demo)),
            "1,1.75,9,0,-2,12,15,6,10,1,\"TOVK\",\"DEMO.DAT\"\r\n");
  EXPECT_EQ(displaySettingsRecord(demonstrationSettings(MonitorClass::Cga, DemoChoices{"slope.dat", 20})),
            ".5,1,1,0,-1,20,2,1,3,2,\"TOVK\",\"slope.dat\"\r\n");
  const DisplaySettings mono = demonstrationSettings(MonitorClass::Monochrome, demo);
  EXPECT_EQ(mono.traceXOffset.value(), 0);
  EXPECT_EQ(mono.screenMode.value(), 2);
  EXPECT_EQ(mono.savedRockCount.value(), 12);
}

TEST(DemoSettings, ReadBackWithTheRockCountAsAWholeNumber) {
  const DemoSettingsRead r = parseDemoSettings("1,1.75,9,0,-2,12,15,6,10,1,\"TOVK\",\"demo.dat\"\r\n");
  EXPECT_EQ(static_cast<int>(r.rockCount), 12);
  EXPECT_EQ(r.slopeFileName, "demo.dat");
  EXPECT_EQ(r.display.traceXOffset.value(), 0);
  EXPECT_EQ(r.display.yScale.value(), 1.75f);
  // A count edited by hand is rounded as whole numbers are, halves to the even neighbour.
  EXPECT_EQ(static_cast<int>(parseDemoSettings("1,1,2,0,-2,2.5,1,1,1,1,\"\",\"\"").rockCount), 2);
  EXPECT_EQ(static_cast<int>(parseDemoSettings("1,1,2,0,-2,3.5,1,1,1,1,\"\",\"\"").rockCount), 4);
  EXPECT_EQ(errorCode([] { parseDemoSettings("1,1,2,0,-2,40000,1,1,1,1,\"\",\"\""); }), err::Overflow);
  EXPECT_EQ(errorCode([] { parseDemoSettings("1,1,2,0,-2,12,1,1,1,1,\"\""); }), err::InputPastEnd);
}

// ---- cycles ----

// A demonstration that has been set up: DEMO.DAT beside it, DISSAT.DAT written for the monitor, ROCKSIZE.DAT
// reset; each test runs cycles itself.
class Cycle : public InTempFolder {
 protected:
  PausingFrontEnd fe;
  Machine m{fe, true};
  DemoProgram program{m};

  void setUpFor(MonitorClass monitor, DemoChoices choices = {"DEMO.DAT", 12}) {
    put("DEMO.DAT", shippedDemoSlope());
    writeDisplaySettings(demonstrationSettings(monitor, choices));
    resetRockSize();
  }
  // Runs one cycle and returns the screen of its first pause: the slope table.
  std::vector<std::string> cycleShowingSlopeTable() {
    const size_t first = fe.screens.size();
    program.cycle();
    EXPECT_GT(fe.screens.size(), first + 2);  // the slope table, the end of the run, at least one result
    return fe.screens.at(first);
  }
};

TEST_F(Cycle, RollsTheSizeAfterTheOneInTheFileEvenWhenChangedByHand) {
  setUpFor(MonitorClass::EgaVga);
  put(kRockSizeFile, "2.5\r\n");
  for (const char* diameter : {"3.5", "4.5", "5.5", ".5"}) {
    const std::vector<std::string> table = cycleShowingSlopeTable();
    EXPECT_NE(table[1].find(std::string(" LB. SPHERICAL ROCK   ") + diameter + " FT. DIAMETER"), std::string::npos)
        << table[1];
  }
}

TEST_F(Cycle, TheTwoFootSphereWeighs691Pounds) {
  setUpFor(MonitorClass::EgaVga);
  put(kRockSizeFile, "1.5\r\n");
  const std::vector<std::string> table = cycleShowingSlopeTable();
  EXPECT_EQ(table[1].substr(0, 9), " DEMO.DAT");
  EXPECT_EQ(table[1].substr(36), " 691 LB. SPHERICAL ROCK   2 FT. DIAMETER    ");
}

TEST_F(Cycle, AnEmptyFileNameInTheSettingsRunsDemoDat) {
  setUpFor(MonitorClass::EgaVga, DemoChoices{"", 12});
  const std::vector<std::string> table = cycleShowingSlopeTable();
  EXPECT_EQ(table[1].substr(0, 10), " DEMO.DAT ");
  EXPECT_EQ(table[2].substr(0, 36), " LOCATION: DEMONSTRATION HIGHWAY CUT");
}

TEST_F(Cycle, ASlopeFileWithoutLocationShowsUnknownWithoutBlanks) {
  std::string slope = shippedDemoSlope();
  slope = slope.substr(0, slope.find('"'));
  setUpFor(MonitorClass::EgaVga, DemoChoices{"NOPLACE.DAT", 12});
  put("NOPLACE.DAT", slope);
  const std::vector<std::string> table = cycleShowingSlopeTable();
  EXPECT_EQ(table[2], " LOCATION: UNKNOWN" + std::string(62, ' '));
}

TEST_F(Cycle, OnCgaThePanelShowsOnlyTheRockNowRollingInColumn37) {
  setUpFor(MonitorClass::Cga);
  std::vector<std::string> row2, row4;
  fe.onPoll = [&](Machine& mm) {
    if (mm.screenMode() != 1) return;
    const std::vector<std::string> rows = screenRows(mm);
    if (row4.empty() || rows[3] != row4.back()) {
      row2.push_back(rows[1]);
      row4.push_back(rows[3]);
    }
  };
  program.cycle();
  // The set-up state first (seen by the quit key's look before rock 1), then one state per rock.
  ASSERT_EQ(row4.size(), 13u);
  EXPECT_EQ(row4[0], std::string(24, ' ') + "NOW ROLLING " + std::string(4, ' '));
  for (int k = 0; k <= 12; ++k) EXPECT_EQ(row2[k], std::string(40, ' ')) << "rock " << k;
  for (int k = 1; k <= 12; ++k) {
    const std::string number = std::to_string(k);
    EXPECT_EQ(row4[k], std::string(24, ' ') + "NOW ROLLING " + std::string(3 - number.size(), ' ') + number + " ")
        << "rock " << k;
  }
}

TEST_F(Cycle, AQuitKeyBetweenRocksEndsTheProgramOnTheTextScreen) {
  setUpFor(MonitorClass::EgaVga);
  bool typed = false;
  fe.onPoll = [&](Machine& mm) {
    if (!typed && mm.screenMode() == 9 && screenRows(mm)[3].substr(73, 4) == "   3") {
      mm.keys().push(Key::character('q'));
      typed = true;
    }
  };
  EXPECT_THROW(program.cycle(), QuitKeyPressed);
  EXPECT_TRUE(typed);
  EXPECT_EQ(m.screenMode(), Machine::kText);
  EXPECT_EQ(m.foreground(), 7);
  EXPECT_EQ(m.background(), 0);
  EXPECT_EQ(m.border(), 0);
  for (const std::string& row : screenRows(m)) EXPECT_EQ(row, std::string(80, ' '));
  EXPECT_EQ(fe.screens.size(), 1u);  // only the slope table had paused
}

TEST_F(Cycle, ARockCountOfZeroFailsOnTheSlopeTable) {
  setUpFor(MonitorClass::EgaVga, DemoChoices{"DEMO.DAT", 0});
  EXPECT_EQ(errorCode([&] { program.cycle(); }), err::DivisionByZero);
}

// Every file the cycle reads may be larger than the memory there is: error 7, which ends the demonstration
// with its message, never an abort.
TEST_F(Cycle, AFileLargerThanTheMemoryIsError7) {
  for (const char* name : {"DISSAT.DAT", "ROCKSIZE.DAT", "DEMO.DAT"}) {
    SCOPED_TRACE(name);
    setUpFor(MonitorClass::EgaVga);
    OutOfMemoryReads tooLarge(name);
    EXPECT_EQ(errorCode([&] { program.cycle(); }), err::OutOfMemory);
  }
}

TEST_F(Cycle, TheRandomSequenceRunsOnFromCycleToCycleAndStartsAgainWithTheProgram) {
  setUpFor(MonitorClass::EgaVga);
  // The cell data page (the sixth pause) of a 6 ft cycle; every rock of that size passes the analysis
  // position, so the pages are all there.
  auto cellPageOfSixFootCycle = [&](DemoProgram& p) {
    put(kRockSizeFile, "5\r\n");
    const size_t first = fe.screens.size();
    p.cycle();
    return fe.screens.at(first + 6);
  };
  const std::vector<std::string> first = cellPageOfSixFootCycle(program);
  ASSERT_EQ(first[1].substr(15, 35), "DATA COLLECTED AT END OF EACH CELL ");
  const std::vector<std::string> second = cellPageOfSixFootCycle(program);
  EXPECT_NE(second, first);
  DemoProgram restarted(m);
  EXPECT_EQ(cellPageOfSixFootCycle(restarted), first);
}

}  // namespace
}  // namespace rs
