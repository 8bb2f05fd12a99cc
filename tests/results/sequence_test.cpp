// The page sequence as the user goes through it: the waits, the results menu, printing, the
// printer-not-ready screen and its retries, and the demonstration's timed cycle.
#include <gtest/gtest.h>

#include <filesystem>

#include "results/results_fixtures.h"
#include "results/results_flow.h"

namespace rs {
namespace {

using test::blanks;
using test::ch;
using test::expectedReport;
using test::fileBytes;
using test::keysInOrder;
using test::Pager;
using test::Records;
using test::ReportFixture;
using test::rowText;
using test::TempDir;

// One key for each page of a full viewing: summary, velocity distribution, the two graphs, cell
// data and stopping places. The next wait is the menu.
const std::vector<Key> sixPages{ch(' '), ch(' '), ch(' '), ch(' '), ch(' '), ch(' ')};

// Takes the left list by value and extends the copy, so sixPages stays unchanged and can be used
// twice in one script.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Compares whole rows, so anything a page left beside the options makes this false.
bool isMenu(const TextScreen& s) {
  return rowText(s, 6) == blanks(14) + "PRESS NUMBER CORRESPONDING TO OPTION OF YOUR CHOICE" &&
         rowText(s, 10) == blanks(27) + "1.  VIEW RESULTS AGAIN" &&
         rowText(s, 12) == blanks(27) + "2.  PRINT SIMULATION RESULTS" &&
         rowText(s, 14) == blanks(27) + "3.  RETURN TO MENU";
}

// Row 2 holds the title or heading on the result pages, so its being empty shows that the screen
// was cleared first.
bool isPrinterNotReady(const TextScreen& s) {
  return rowText(s, 10) == blanks(29) + "PRINTER IS NOT READY" &&
         rowText(s, 16) == blanks(23) + "IS PRINTER TURNED ON AND ON LINE?" &&
         rowText(s, 22) == blanks(23) + "PRESS SPACE BAR TO RETRY PRINTING" && rowText(s, 2).empty();
}

// The bytes of printed page 1 of the fixture's report (up to its form feed line).
std::string firstPage(const std::string& report) {
  // The 3 covers the form feed and its line end. The report passed in must contain such a line.
  const size_t end = report.find("\x0C\r\n");
  return report.substr(0, end + 3);
}

// Runs the flow against scripted keys. The pager keeps one screen for each wait, so the number of
// screens is the number of waits, and screens[n] is what the user saw before key n. The printer is
// a file in the scratch folder that does not exist until something is printed; pager must be
// declared before m, which is built from it.
class SequenceTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string printer = dir.file("PRINTER.PRN");
  Pager pager;
  Machine m{pager, true};
};

TEST_F(SequenceTest, ViewingWaitsForAnyKeyOnEachPageThenTheMenuTakesOnlyItsChoices) {
  ReportFixture run;
  // The first six keys leave the six pages, whatever they are. The menu then gets 0, 4, F3 and 9,
  // which it must ignore, F3 in particular not being taken for the choice 3, and finally the
  // character 3.
  pager.answer = keysInOrder({Key::extended(scan::F1), ch('x'), ch(13), ch(' '), Key::extended(scan::Down), ch('q'),
                              ch('0'), ch('4'), Key::extended(scan::F1 + 2), ch('9'), ch('3')});
  m.usePrinterFile(printer);
  showResults(m, run.input());
  // Six pages and five waits at the menu. A wait too many would already have thrown in
  // keysInOrder.
  ASSERT_EQ(pager.screens.size(), 11u);
  const auto& s = pager.screens;
  EXPECT_EQ(rowText(s[0], 2), blanks(33) + "SLOPE12.DAT");
  EXPECT_EQ(rowText(s[0], 4).substr(0, 19), " ANALYSIS POINT X =");
  EXPECT_EQ(rowText(s[1], 4), "");  // each page on a cleared screen
  EXPECT_EQ(rowText(s[1], 5), blanks(21) + "ANALYSIS POINT VELOCITY DISTRIBUTION");
  EXPECT_NE(rowText(s[2], 2).find("SLOPE12.DAT BOUNCE HEIGHT GRAPH"), std::string::npos);
  EXPECT_EQ(rowText(s[3], 2), blanks(26) + "SLOPE12.DAT VELOCITY GRAPH");
  EXPECT_EQ(rowText(s[4], 14), blanks(48) + "SPACE");
  EXPECT_EQ(rowText(s[4], 17), blanks(47) + "PROGRAM");
  EXPECT_EQ(rowText(s[5], 2), blanks(11) + "X INTERVAL" + blanks(16) + "ROCKS STOPPED");
  EXPECT_EQ(rowText(s[5], 24), blanks(25) + "PRESS SPACE BAR TO CONTINUE");
  for (size_t i = 6; i < s.size(); ++i) EXPECT_TRUE(isMenu(s[i])) << i;
  EXPECT_EQ(s[6].at(6, 15).attr, makeAttr(14, 1));  // the menu keeps the pages' colours
  // Naming a printer file and viewing the pages does not create it.
  EXPECT_FALSE(std::filesystem::exists(printer));
}

TEST_F(SequenceTest, ViewingAgainShowsTheSamePages) {
  ReportFixture run;
  pager.answer = keysInOrder(sixPages + std::vector<Key>{ch('1')} + sixPages + std::vector<Key>{ch('3')});
  m.usePrinterFile(printer);
  showResults(m, run.input());
  // 6 pages, the menu, 6 pages, the menu. Screen 6 is the first menu, so page i of the second
  // viewing is screen 7 + i.
  ASSERT_EQ(pager.screens.size(), 14u);
  for (size_t i = 0; i < 6; ++i)
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(rowText(pager.screens[i], row), rowText(pager.screens[7 + i], row))
          << "page " << i + 1 << " row " << row;
}

TEST_F(SequenceTest, NoRockPastTheAnalysisPointShowsTheMessageAndReturnsAfterAKey) {
  Records run;
  // Cells and stopping places have data, so the missing rocks at the analysis position are what
  // ends the results early.
  run.leaveCell(1, 10, 1);
  run.sim.stops.count[0] = 5;
  m.graphicsMode(9);  // the run screen is left for the text screen
  pager.answer = keysInOrder({Key::extended(scan::F1)});
  m.usePrinterFile(printer);
  showResults(m, run.input());
  ASSERT_EQ(pager.screens.size(), 1u);  // no further page, no menu
  EXPECT_EQ(m.screenMode(), Machine::kText);
  EXPECT_EQ(rowText(pager.screens[0], 2), blanks(33) + "SLOPE12.DAT");
  EXPECT_EQ(rowText(pager.screens[0], 10), blanks(24) + "NO ROCKS PAST ANALYSIS POINT");
  for (int row : {1, 3, 4, 5, 6, 7, 8, 9, 11, 12, 25}) EXPECT_EQ(rowText(pager.screens[0], row), "") << row;
}

TEST_F(SequenceTest, PrintingShowsThePagesWithoutWaitsAndReturnsToTheMenu) {
  ReportFixture run;
  // Text already in the file has to stay: a report is appended.
  appendFile(printer, "EARLIER\r\n");
  pager.answer = keysInOrder(sixPages + std::vector<Key>{ch('2'), ch('3')});
  m.usePrinterFile(printer);
  showResults(m, run.input());
  // Six pages, the menu, and the menu again after printing. The pages drawn for the report add no
  // wait.
  ASSERT_EQ(pager.screens.size(), 8u);
  EXPECT_TRUE(isMenu(pager.screens[7]));
  EXPECT_EQ(fileBytes(printer), "EARLIER\r\n" + expectedReport());
}

TEST_F(SequenceTest, PrinterNotReadyUntilThePrinterTakesTheReport) {
  ReportFixture run;
  std::filesystem::create_directory(printer);  // the printer "off": nothing can be written
  int firstScreen = -1;
  // Waits 0 to 5 are the pages and wait 6 is the menu. Wait 7 is the first printer screen, and the
  // steps below are counted from it, so wait 12 is the menu again, left with 3.
  pager.answer = [&](Machine&, int n) {
    if (n < 6) return ch(' ');
    if (n == 6) return ch('2');
    if (firstScreen < 0) firstScreen = n;
    switch (n - firstScreen) {
      case 0: return ch('x');                  // ignored
      case 1: return ch(13);                   // ignored
      case 2: return Key::extended(scan::F1);  // ignored
      case 3: return ch(' ');                  // retried with the printer still off: the screen again
      case 4:
        // The directory is empty, so remove deletes it, and the next attempt can create a file of
        // the same name.
        std::filesystem::remove(printer);  // the printer switched on
        return ch(' ');
      default: return ch('3');
    }
  };
  m.usePrinterFile(printer);
  showResults(m, run.input());
  const auto& s = pager.screens;
  ASSERT_EQ(s.size(), 13u);
  // Three ignored keys and one failed retry: the same screen at five waits in a row.
  for (int i = 7; i <= 11; ++i) EXPECT_TRUE(isPrinterNotReady(s[i])) << i;
  EXPECT_EQ(s[7].at(10, 30).attr, makeAttr(31, 1));  // blinking bright white on the current background
  EXPECT_EQ(s[7].at(16, 24).attr, makeAttr(15, 1));
  EXPECT_EQ(s[7].at(22, 24).attr, makeAttr(15, 1));
  EXPECT_TRUE(isMenu(s[12]));
  // The failed attempts left nothing behind; the file holds exactly one report.
  EXPECT_EQ(fileBytes(printer), expectedReport());
}

TEST_F(SequenceTest, AFailureDuringTheReportKeepsWhatWasPrintedAndRetriesFromPageOne) {
  ReportFixture run;
  pager.answer = [&](Machine&, int n) {
    if (n < 6) return ch(' ');
    if (n == 6) {
      // Changed while showResults is running. This works because the input refers to the run's
      // records and does not hold a copy of them.
      run.sim.analysis.heightMax = 101;  // the summary page, after printed page 1, fails (error 9)
      return ch('2');
    }
    if (n == 7) {
      EXPECT_TRUE(isPrinterNotReady(pager.screens[7]));
      // 7 is the fixture's real greatest height, so the retry can print the whole report.
      run.sim.analysis.heightMax = 7;
      return ch(' ');
    }
    return ch('3');
  };
  m.usePrinterFile(printer);
  showResults(m, run.input());
  // Six pages, the menu, the printer screen, the menu.
  ASSERT_EQ(pager.screens.size(), 9u);
  EXPECT_TRUE(isMenu(pager.screens[8]));
  // The retry starts again from page one and does not take up where the first attempt failed, so
  // page one is in the file twice.
  EXPECT_EQ(fileBytes(printer), firstPage(expectedReport()) + expectedReport());
}

TEST_F(SequenceTest, AfterTheFirstReportAnyErrorLeadsToThePrinterScreenAndANewReport) {
  ReportFixture run;
  pager.answer = [&](Machine&, int n) {
    if (n < 6) return ch(' ');
    if (n == 6) return ch('2');
    if (n == 7) {
      // The error now comes from viewing, with the printer working, and still leads to the printer
      // screen, because a report has been printed before.
      run.sim.analysis.heightMax = 101;  // viewing again fails
      return ch('1');
    }
    if (n == 8) {
      EXPECT_TRUE(isPrinterNotReady(pager.screens[8]));
      run.sim.analysis.heightMax = 7;
      // The retry key prints a new report and does not resume the viewing that failed. The menu
      // follows at wait 9.
      return ch(' ');
    }
    return ch('3');
  };
  m.usePrinterFile(printer);
  showResults(m, run.input());
  ASSERT_EQ(pager.screens.size(), 10u);
  // Two complete reports: the failed viewing wrote nothing between them.
  EXPECT_EQ(fileBytes(printer), expectedReport() + expectedReport());
}

TEST_F(SequenceTest, BeforeAnyReportAnErrorLeavesTheResults) {
  ReportFixture run;
  // The same error as in the two tests above, but without a report before it, so it goes out to
  // the caller and no printer screen appears.
  run.sim.analysis.heightMax = 101;
  try {
    m.usePrinterFile(printer);
    showResults(m, run.input());
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::SubscriptOutOfRange);
  }
  // The summary fails while it is being drawn, before its wait for a key.
  EXPECT_TRUE(pager.screens.empty());
}

// ---- the demonstration ----

class DemoTest : public ::testing::Test {
 protected:
  Pager pager;  // any wait for a key is a fault: the demonstration only pauses
  Machine m{pager, true};
  std::vector<TextScreen> paused;
  // Stands in for the timed pause and keeps the screen as it is when called, so paused holds one
  // entry for each page shown.
  std::function<void()> pause = [this] { paused.push_back(m.textScreen()); };

  // With an empty key list the first wait throws, so a page that waits for a key fails the test.
  void SetUp() override { pager.answer = keysInOrder({}); }
};

TEST_F(DemoTest, SixTimedPagesWhenRocksStoppedWithinTheIntervals) {
  ReportFixture run;
  showDemoResults(m, run.input(), pause);
  // The same six pages as in viewing, with a pause where the user would press a key, and no menu
  // after them.
  ASSERT_EQ(paused.size(), 6u);
  EXPECT_TRUE(pager.screens.empty());
  EXPECT_EQ(rowText(paused[0], 4).substr(0, 19), " ANALYSIS POINT X =");
  EXPECT_EQ(rowText(paused[1], 5), blanks(21) + "ANALYSIS POINT VELOCITY DISTRIBUTION");
  // The cell page: the empty cell formatted, no note.
  EXPECT_EQ(rowText(paused[4], 10), "   3   NO ROCKS PASSED POINT");
  EXPECT_EQ(rowText(paused[4], 14), "");
  // The stopping places from row 4, no prompt.
  EXPECT_EQ(rowText(paused[5], 3), "");
  EXPECT_EQ(rowText(paused[5], 4), "        20 FT. TO   30 FT." + blanks(15) + " 1");
  EXPECT_EQ(rowText(paused[5], 24), "");
  EXPECT_EQ(rowText(m, 2), "");  // the last pause is followed by a clear screen
}

TEST_F(DemoTest, NoStoppingPageWhenNoRockStoppedWithinTheIntervals) {
  ReportFixture run;
  // Intervals 2 and 5 are the only listed ones in which the fixture has stopped rocks.
  run.sim.stops.count[2] = 0;
  run.sim.stops.count[5] = 0;  // entry 31 still holds 2: beyond the counted intervals
  showDemoResults(m, run.input(), pause);
  // Only the stopping page is dropped; the cell page becomes the last one.
  ASSERT_EQ(paused.size(), 5u);
  EXPECT_EQ(rowText(paused[4], 2).substr(14), "DATA COLLECTED AT END OF EACH CELL FOR SLOPE12.DAT");
}

TEST_F(DemoTest, NoRockPastTheAnalysisPointShowsTheMessageForOnePause) {
  Records run;
  showDemoResults(m, run.input(), pause);
  // The message replaces all the pages, and the function returns after this single pause.
  ASSERT_EQ(paused.size(), 1u);
  EXPECT_EQ(rowText(paused[0], 10), blanks(24) + "NO ROCKS PAST ANALYSIS POINT");
}

}  // namespace
}  // namespace rs
