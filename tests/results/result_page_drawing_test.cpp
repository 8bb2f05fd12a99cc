// The result pages one by one on the screen: positions, fields, bars, scales and the variants of the
// demonstration.
#include <gtest/gtest.h>

#include "results/result_page_drawing.h"
#include "results/results_fixtures.h"

namespace rs {
namespace {

using test::axis;
using test::blanks;
using test::fullBlock;
using test::halfBlock;
using test::Records;
using test::repeat;
using test::rowText;

// Gives each test its own machine and run records. The tests call the page functions directly on m
// and read the text screen back row by row, so no key or pause takes part; the order of pages and
// waits is tested in the sequence tests.
class PageTest : public ::testing::Test {
 protected:
  // Must stay ahead of m: members are constructed in declaration order, and m is built from fe.
  NullFrontEnd fe;
  Machine m{fe, true};
  Records r;

  // Draws the complete summary page in the order it needs. summaryPageTop starts from a clear
  // screen, so a test may call this again after changing r, and the distribution continues below
  // the rows the statistics have written.
  void summary() {
    summaryPageTop(m, r.name);
    summaryStatistics(m, r.input());
    bounceHeightDistribution(m, r.sim.analysis);
  }
  std::string row(int n) const { return rowText(m, n); }
};

// ---- summary page ----

TEST_F(PageTest, SummaryShowsTheFiguresOfTwoRocksInTheirFields) {
  // Mass and inertia replace the fixture's 2.5 and .1 so that the energy ends in a half: 173.5 is
  // shown as 173, cut and not rounded.
  r.sim.rock.mass = 2;
  r.sim.rock.inertia = 1;
  r.passRock(10, 5);
  r.passRock(13, 2, 3);  // the fastest: ½·2·13² + ½·1·3² = 173.5
  summary();
  EXPECT_EQ(m.foreground(), 14);
  EXPECT_EQ(m.background(), 1);
  EXPECT_EQ(m.border(), 2);
  // Reads the colours from a written cell, since the three checks above cover only the machine's
  // current settings.
  EXPECT_EQ(m.textScreen().at(4, 2).attr, makeAttr(14, 1));
  // Speeds 10 and 13 have the mean 11.5 and the sample deviation √((269 − 2·11.5²) / 1) = √4.5 =
  // 2.12, shown as 2.
  EXPECT_EQ(row(4), " ANALYSIS POINT X = 250  Y = 20     STANDARD DEVIATION (VELOCITY) =   2 FPS");
  EXPECT_EQ(row(5), " MAXIMUM VELOCITY =  13 FT./SEC.    AVERAGE BOUNCE HEIGHT         =   4 FEET");
  // The mean speed 11.5 shows as 12, and the mean height 3.5 in the row above as 4, so these
  // averages are rounded, while those of the cell page are cut.
  EXPECT_EQ(row(6), " AVERAGE VELOCITY =  12 FT./SEC.    MAXIMUM BOUNCE HEIGHT         =   5 FEET");
  EXPECT_EQ(row(7), " MIMIMUM VELOCITY =  10 FT./SEC.    MAXIMUM KINETIC ENERGY =        173 FT.LBS");
}

TEST_F(PageTest, RowFourWritesBothValuesUnformattedWithSignAndTrailingBlank) {
  r.sim.derived.analysisSurfaceYInt = 104;
  r.passRock(10, 0);
  summary();
  // The first text, a blank, 250, a blank, " Y =", a blank, 104, a blank; the deviation at column 37.
  EXPECT_EQ(rowText(m, 4).substr(0, 36), " ANALYSIS POINT X = 250  Y = 104    ");
  // A minus sign takes the place of the leading blank, so -5 fills two columns where 250 fills
  // four. The text after it moves left, but the blanks still reach column 36 because the deviation
  // has a fixed start.
  r.sim.slope.analysisX = -5;
  r.sim.derived.analysisSurfaceYInt = -12;
  summary();
  EXPECT_EQ(rowText(m, 4).substr(0, 36), " ANALYSIS POINT X =-5  Y =-12       ");
}

TEST_F(PageTest, SummaryRoundsTheShownDeviationHalfAwayFromZero) {
  // Two rocks whose sums give a deviation of exactly 12.5: the three-digit field shows 13.
  r.sim.analysis.passCount = 2;
  // The sums are set by hand because two whole speeds a and b give |a − b| / √2, which is never
  // exactly 12.5. Here (356.25 − 20² / 2) / (2 − 1) = 156.25 = 12.5². The speeds 1 and 20 below do
  // not add up to these sums; they only fill the extremes and the histogram.
  r.sim.analysis.speedSum = 20;
  r.sim.analysis.speedSqSum = 356.25;
  r.sim.analysis.speedMax = 20;
  r.sim.analysis.speedMin = 1;
  r.sim.analysis.speedHistogram[1] = 1;
  r.sim.analysis.speedHistogram[20] = 1;
  summary();
  // Rounding halves to even, as the page titles do, would show 12 here.
  EXPECT_EQ(row(4).substr(36), "STANDARD DEVIATION (VELOCITY) =  13 FPS");
}

TEST_F(PageTest, OneRockShowsDeviationZeroAndEqualVelocities) {
  r.passRock(27, 3);
  summary();
  // With a single rock the divisor n − 1 of the sample deviation would be 0, so this case has to
  // give 0 without dividing.
  EXPECT_EQ(row(4).substr(36), "STANDARD DEVIATION (VELOCITY) =   0 FPS");
  EXPECT_EQ(row(5).substr(0, 32), " MAXIMUM VELOCITY =  27 FT./SEC.");
  EXPECT_EQ(row(6).substr(0, 32), " AVERAGE VELOCITY =  27 FT./SEC.");
  EXPECT_EQ(row(7).substr(0, 32), " MIMIMUM VELOCITY =  27 FT./SEC.");
}

TEST_F(PageTest, TitlesStartWhereTheirLengthPutsThemHalvesToEven) {
  struct Case {
    std::string name;
    int column;
  };
  // The start is 40 minus half the length, halves going to the even column: 12 characters give 34,
  // 13 give 33.5 and so 34, 11 give 34.5 and so 34, 5 give 37.5 and so 38, 6 give 37. The cases
  // with 13 and 11 characters tell this apart from rounding up or cutting.
  for (const Case& c : {Case{"ABCDEFGH.DAT", 34}, Case{"ABCDEFGHI.DAT", 34}, Case{"ABCDEFG.DAT", 34}, Case{"A.DAT", 38},
                        Case{"AB.DAT", 37}}) {
    summaryPageTop(m, c.name);
    EXPECT_EQ(test::firstColumn(m.textScreen(), 2), c.column) << c.name;
    // Comparing the whole row also shows that the title before it is gone: the third name is
    // shorter than the second and starts in the same column.
    EXPECT_EQ(row(2), blanks(c.column - 1) + c.name);
  }
}

TEST_F(PageTest, ATitleThatWouldStartLeftOfColumnOneIsError5) {
  r.name = std::string(80, 'N');  // 40 - 40 = column 0
  // Caught by hand because the error's code is checked as well as its type. FAIL leaves the test
  // when nothing is thrown.
  try {
    summaryPageTop(m, r.name);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::IllegalFunctionCall);
  }
}

TEST_F(PageTest, NoRocksMessageStandsInRowTen) {
  summaryPageTop(m, r.name);
  noRocksMessage(m);
  EXPECT_EQ(row(10), blanks(24) + "NO ROCKS PAST ANALYSIS POINT");
}

// ---- bounce-height distribution ----

TEST_F(PageTest, BounceHeightDistributionUnderTheStatistics) {
  r.passRock(10, 3);
  r.passRock(10, 3);
  r.passRock(11, 1);
  r.passRock(12, 0);
  r.passRock(12, -2);  // below the surface: class 0, never shown
  summary();
  EXPECT_EQ(row(8), "");
  EXPECT_EQ(row(9), "    BOUNCE" + blanks(12) + "ANALYSIS POINT BOUNCE HEIGHT DISTRIBUTION");
  EXPECT_EQ(m.textScreen().at(9, 23).code, 'A');
  EXPECT_EQ(row(10), "    HEIGHT");
  EXPECT_EQ(row(11), "");
  // One half block stands for one rock, and the classes run from the greatest height down to 1.
  // Class 2 has no rock but keeps its line, so a row's place always tells its height.
  EXPECT_EQ(row(12), "      3 " + axis + halfBlock + halfBlock);
  EXPECT_EQ(row(13), "      2 " + axis);
  EXPECT_EQ(row(14), "      1 " + axis + halfBlock);
  EXPECT_EQ(row(15), "");
  EXPECT_EQ(row(16), "");
  // The mark at the origin is the letter O, not the digit 0 that the graphs' distance scale uses.
  // Block n stands in column 9 + n, so the last digit of each number is below the block it counts:
  // 10 ends in column 19.
  EXPECT_EQ(row(17), "        O        10        20        30        40        50        60");
  EXPECT_EQ(row(18), blanks(19) + "FREQUENCY");
  EXPECT_EQ(m.cursorRow(), 18);  // no line break after the caption
  // The caption's nine letters fill columns 20 to 28.
  EXPECT_EQ(m.cursorColumn(), 29);
}

TEST_F(PageTest, ClassesOf65AndMoreShowTheCountAfter65HalfBlocks) {
  struct Case {
    int count;
    std::string line;
  };
  for (const Case& c : {Case{70, "      1 " + axis + repeat(halfBlock, 65) + " 70"},
                        Case{65, "      1 " + axis + repeat(halfBlock, 65) + " 65"},
                        Case{64, "      1 " + axis + repeat(halfBlock, 64)}}) {
    // New records for each case, as passRock adds to the histogram. The screen is shared: the case
    // of 64 would still show the count of the case before it if the page top did not clear the
    // row.
    Records run;
    // With 1 as the greatest height there is a single class line, directly in row 12.
    for (int i = 0; i < c.count; ++i) run.passRock(10, 1);
    summaryPageTop(m, run.name);
    summaryStatistics(m, run.input());
    bounceHeightDistribution(m, run.sim.analysis);
    EXPECT_EQ(rowText(m, 12), c.line) << c.count;
  }
}

TEST_F(PageTest, AllRocksAtOrBelowTheSurfaceLeaveOnlyHeadingsAndScale) {
  r.passRock(10, 0);
  r.passRock(10, -1);
  summary();
  EXPECT_EQ(row(11), "");
  EXPECT_EQ(row(12), "");
  EXPECT_EQ(row(13), "");
  // No class line is drawn, so the scale moves up to row 14. In general it stands in row 14 plus
  // the number of classes, as in row 17 for three classes.
  EXPECT_EQ(row(14), "        O        10        20        30        40        50        60");
  EXPECT_EQ(row(15), blanks(19) + "FREQUENCY");
}

TEST_F(PageTest, ADistributionTallerThanTheScreenScrollsTheStatisticsAway) {
  r.passRock(10, 20);  // classes 20 down to 1: rows 12 to 31, the caption would stand in row 35
  summary();
  // Row 35 less the 10 lines scrolled. The caption ends without a line break; with one, the page
  // would move up once more and the caption would stand in row 24.
  EXPECT_EQ(row(25), blanks(19) + "FREQUENCY");
  EXPECT_EQ(row(24), "        O        10        20        30        40        50        60");
  EXPECT_EQ(row(2), "     20 " + axis + halfBlock);  // row 12 moved up by 10
}

// ---- velocity distribution page ----

TEST_F(PageTest, VelocityPageLayoutAndBars) {
  // The bars stand upright here: a class is filled on the line of level n when at least n rocks
  // had that speed. The speed 20 therefore reaches level 2, while 22 and 31 appear on the bottom
  // line only.
  r.passRock(20, 1);
  r.passRock(20, 1);
  r.passRock(22, 1);
  r.passRock(31, 1);
  velocityDistributionPage(m, r.input());
  EXPECT_EQ(row(2), blanks(33) + "SLOPE12.DAT");  // from 40 - 5.5 = 34.5, to the even 34
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), blanks(21) + "ANALYSIS POINT VELOCITY DISTRIBUTION");
  EXPECT_EQ(row(8), "     FREQUENCY");
  EXPECT_EQ(row(9), "");
  EXPECT_EQ(row(10), "      2 " + axis + fullBlock);
  // Speed v stands in column 10 + (v − lowest): 20 in column 10, 22 in column 12, 31 in column 21,
  // which leaves eight blanks between the last two.
  EXPECT_EQ(row(11), "      1 " + axis + fullBlock + " " + fullBlock + blanks(8) + fullBlock);
  EXPECT_EQ(row(12), "");
  // Range 11: three numbers, the middle one at 20 + CINT(5.5) = 26.
  EXPECT_EQ(row(13), blanks(9) + "20    26   31");
  EXPECT_EQ(row(14), "");
  EXPECT_EQ(row(15), blanks(14) + "VELOCITY");
  EXPECT_EQ(m.cursorRow(), 15);
}

TEST_F(PageTest, VelocityWindowOfAtMost66ClassesKeepsTheFastest) {
  r.passRock(12, 1);
  for (int i = 0; i < 4; ++i) r.passRock(12, 1);  // 5 rocks at 12 ft/s, left of the window
  r.passRock(50, 1);
  r.passRock(50, 1);
  r.passRock(100, 1);
  // The window reaches 65 below the fastest class, 100 − 65 = 35. The row count still comes from
  // the full histogram: the 5 rocks at 12 ft/s set it although their class falls outside, so the
  // page has lines that no visible bar reaches.
  const VelocityWindow w = velocityWindow(r.sim.analysis);
  EXPECT_EQ(w.low, 35);
  EXPECT_EQ(w.high, 100);
  EXPECT_EQ(w.range, 65);
  EXPECT_EQ(w.half, 32);  // 32.5 to the even neighbour
  EXPECT_EQ(w.rowCount, 5);
  velocityDistributionPage(m, r.input());
  // Five lines; the top three have no filled cell, the class of 12 ft/s not being shown.
  for (int level = 5; level >= 3; --level) EXPECT_EQ(row(15 - level), "      " + std::to_string(level) + " " + axis);
  EXPECT_EQ(row(13), "      2 " + axis + blanks(15) + fullBlock);
  // Class 50 is 15 columns right of class 35, and class 100 is 65 columns right of it, so 49
  // blanks lie between the two bars.
  EXPECT_EQ(row(14), "      1 " + axis + blanks(15) + fullBlock + blanks(49) + fullBlock);
  EXPECT_EQ(m.textScreen().at(14, 75).code, 219);  // class 100 in column 10 + 65
  // 35 at column 9, 67 at column 41, 100 at column 74: each first digit in its class's column.
  EXPECT_EQ(row(16), blanks(9) + "35" + blanks(30) + "67" + blanks(31) + "100");
  EXPECT_EQ(m.textScreen().at(16, 42).code, '6');
  EXPECT_EQ(m.textScreen().at(16, 75).code, '1');
  // The statistic itself is not changed: the summary still shows 12.
  summaryPageTop(m, r.name);
  summaryStatistics(m, r.input());
  EXPECT_EQ(row(7).substr(0, 32), " MIMIMUM VELOCITY =  12 FT./SEC.");
}

TEST_F(PageTest, AllRocksAtOneSpeedPutTheSecondScaleNumberOnTheNextLine) {
  r.passRock(40, 1);
  r.passRock(40, 1);
  r.passRock(40, 1);
  velocityDistributionPage(m, r.input());
  EXPECT_EQ(row(10), "      3 " + axis + fullBlock);
  EXPECT_EQ(row(12), "      1 " + axis + fullBlock);
  // Lowest and highest class are both 40, so both scale numbers belong in column 10. The second
  // takes a line of its own, which puts the caption one row lower than three bar lines would
  // otherwise place it.
  EXPECT_EQ(row(14), blanks(9) + "40");
  EXPECT_EQ(row(15), blanks(9) + "40");
  EXPECT_EQ(row(17), blanks(14) + "VELOCITY");
}

TEST_F(PageTest, ScaleNumbersForWindowRanges) {
  struct Case {
    int low, high;
    std::string scale;
  };
  // A range of 10 gets no middle number, a range of 11 does. The middle is the lowest class plus
  // half the range, halves to even: 20 + 5.5 gives 26, and 10 + 7 gives 17.
  for (const Case& c : {Case{20, 30, blanks(9) + "20" + blanks(8) + "30"}, Case{20, 31, blanks(9) + "20    26   31"},
                        Case{10, 24, blanks(9) + "10     17     24"}}) {
    Records run;
    run.passRock(c.low, 1);
    run.passRock(c.high, 1);
    // A machine of its own for each case, so that its page starts on a fresh screen with the
    // cursor at the start.
    NullFrontEnd nfe;
    Machine pm{nfe, true};
    velocityDistributionPage(pm, run.input());
    // One rock at each speed gives a single bar line in row 10, then an empty row, then the scale.
    EXPECT_EQ(rowText(pm, 12), c.scale) << c.low << ".." << c.high;
  }
}

// ---- graphs ----

TEST(GraphScaleTest, StepsAndLineCounts) {
  struct Case {
    bool velocity;
    int largest;
    int step, lines;
  };
  // The cases stand on both sides of the step changes: 20 and 21 for heights, 40 and 41 for
  // velocities. The line counts for heights equal largest / step + 1 with halves to even: 21 / 2 +
  // 1 = 11.5 gives 12, but 31 / 2 + 1 = 16.5 gives 16.
  for (const Case& c : {Case{false, 0, 1, 1}, Case{false, 20, 1, 21}, Case{false, 21, 2, 12}, Case{false, 45, 3, 16},
                        Case{false, 31, 2, 16}, Case{true, 30, 2, 15}, Case{true, 100, 6, 12}, Case{true, 0, 2, 0},
                        Case{true, 40, 2, 20}, Case{true, 41, 4, 8}}) {
    // Both profiles get the value, so the flag alone decides which scale is tested. Column 30 lies
    // well inside the range that counts.
    PathProfile p;
    p.heightMax[30] = c.largest;
    p.speedMax[30] = c.largest;
    const GraphScale s = c.velocity ? velocityGraphScale(p) : bounceHeightGraphScale(p);
    EXPECT_EQ(s.step, c.step) << c.velocity << " " << c.largest;
    EXPECT_EQ(s.lines, c.lines) << c.velocity << " " << c.largest;
    EXPECT_EQ(s.max, c.largest);
  }
}

TEST(GraphScaleTest, OnlyColumnsOneTo59Count) {
  PathProfile p;
  p.heightMax[0] = 90;
  p.heightMax[60] = 90;
  p.heightMax[62] = 90;
  p.speedMax[0] = 90;
  p.heightMax[59] = 7;
  // A negative speed does not become the largest value; the search result stays at 0.
  p.speedMax[1] = -3;
  EXPECT_EQ(bounceHeightGraphScale(p).max, 7);
  EXPECT_EQ(velocityGraphScale(p).max, 0);
}

TEST_F(PageTest, BounceHeightGraphOfLargest45) {
  // A column is filled on the lines whose level is strictly below its value: 45 fills 43 down to 1
  // but not 46, and the 2 in column 59 fills only level 1.
  r.sim.path.heightMax[1] = 45;
  r.sim.path.heightMax[2] = 1;  // never a block: no level lies below 1
  r.sim.path.heightMax[59] = 2;
  bounceHeightGraphPage(m, r.input());
  // "SLOPE12.DAT BOUNCE HEIGHT GRAPH" (31) from 41 - 15.5 = 25.5, to the even 26; "BOUNCE" from column 5.
  EXPECT_EQ(row(2), "    BOUNCE" + blanks(15) + "SLOPE12.DAT BOUNCE HEIGHT GRAPH");
  EXPECT_EQ(row(3), "    HEIGHT");
  EXPECT_EQ(row(4), "     46 " + axis);
  EXPECT_EQ(row(5), "     43 " + axis + fullBlock);
  EXPECT_EQ(row(18), "      4 " + axis + fullBlock);
  EXPECT_EQ(row(19), "      1 " + axis + fullBlock + blanks(57) + fullBlock);
  EXPECT_EQ(m.textScreen().at(19, 68).code, 219);  // column 59
  EXPECT_EQ(row(20), "");
  // Six marks, ten graph columns apart. At 300 ft a column is 5 ft wide, so column 10 is marked
  // 50. The last mark belongs to column 60, one beyond the last column that is drawn.
  EXPECT_EQ(row(21), blanks(8) + "0" + blanks(9) + "50" + blanks(8) + "100" + blanks(7) + "150" + blanks(7) + "200" +
                         blanks(7) + "250" + blanks(7) + "300");
  EXPECT_EQ(row(22), blanks(19) + "HORIZONTAL DISTANCE");
}

TEST_F(PageTest, ALongNameMovesTheBounceGraphTitleUnderBounce) {
  r.name = std::string(41, 'N');  // title of 61 from 41 - 30.5 = 10.5, to the even 10
  bounceHeightGraphPage(m, r.input());
  // Only 40 of the 41 letters remain. BOUNCE fills columns 5 to 10, and its last letter covers the
  // title's first one in column 10.
  EXPECT_EQ(row(2), "    BOUNCE" + std::string(40, 'N') + " BOUNCE HEIGHT GRAPH");
}

TEST_F(PageTest, VelocityGraphOfLargest100) {
  r.sim.path.speedMax[10] = 100;
  // 36 and 35 lie on either side of the lowest level, 101 − 11·6 = 35. The graph ends there and
  // not at 1, so a column of 35 shows no block at all.
  r.sim.path.speedMax[11] = 36;
  r.sim.path.speedMax[12] = 35;
  velocityGraphPage(m, r.input());
  EXPECT_EQ(row(2), blanks(26) + "SLOPE12.DAT VELOCITY GRAPH");  // 26 characters: from 40 - 13 = 27
  EXPECT_EQ(row(3), "   VELOCITY");
  EXPECT_EQ(row(4), "    101 " + axis);
  EXPECT_EQ(row(5), "     95 " + axis + blanks(9) + fullBlock);
  EXPECT_EQ(row(15), "     35 " + axis + blanks(9) + fullBlock + fullBlock);  // 12 lines: 101 down to 35
  EXPECT_EQ(row(16), "");
  EXPECT_EQ(row(18), blanks(19) + "HORIZONTAL DISTANCE");
}

TEST_F(PageTest, VelocityGraphOfLargest30HasFifteenLines) {
  r.sim.path.speedMax[3] = 30;
  // 3 and 4 lie on either side of the lowest level, 31 − 14·2 = 3, and only the 4 is drawn.
  r.sim.path.speedMax[4] = 3;
  r.sim.path.speedMax[5] = 4;
  velocityGraphPage(m, r.input());
  EXPECT_EQ(row(4), "     31 " + axis);
  EXPECT_EQ(row(5), "     29 " + axis + "  " + fullBlock);
  EXPECT_EQ(row(18), "      3 " + axis + "  " + fullBlock + " " + fullBlock);
  EXPECT_EQ(row(19), "");
}

TEST(DistanceScaleTest, SingleDivisionOfWholeNumbers) {
  struct Case {
    int endX;
    std::vector<long long> marks;
  };
  for (const Case& c : {Case{240, {40, 80, 120, 160, 200, 240}}, Case{300, {50, 100, 150, 200, 250, 300}},
                        Case{700, {116, 233, 350, 466, 583, 700}},
                        // 60 / 900 rounds up in single precision: the quotients fall just below.
                        Case{900, {149, 299, 449, 599, 749, 899}}}) {
    // Divided in Ext and then narrowed to Single. The 900 ft case depends on this rounding; a
    // scale kept in higher precision could give 150 instead of 149.
    const Single scale = Ext(60) / c.endX;
    // Quotients are cut, not rounded: for 700 ft, column 10 lies at 116.67 and is marked 116.
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(distanceAtColumn(10 * k, scale), c.marks[k - 1]) << c.endX << " " << k;
  }
  try {
    // A zero scale has to end in the run error, not in an infinite or arbitrary distance.
    distanceAtColumn(10, Single());
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::DivisionByZero);
  }
}

TEST_F(PageTest, DistanceScaleOf240FeetUnderItsGraphColumns) {
  r.setEndX(240);
  bounceHeightGraphPage(m, r.input());
  // The empty path gives one level line in row 4, so the scale stands in row 6. The 16 lines of
  // the graph of 45 put it in row 21.
  EXPECT_EQ(row(6), blanks(8) + "0" + blanks(9) + "40" + blanks(8) + "80" + blanks(8) + "120" + blanks(7) + "160" +
                        blanks(7) + "200" + blanks(7) + "240");
  EXPECT_EQ(m.textScreen().at(6, 9 + 10).code, '4');  // graph column 10 is screen column 19
  EXPECT_EQ(m.textScreen().at(6, 9 + 60).code, '2');
}

// ---- cell data page ----

TEST_F(PageTest, CellRowsOfFourRocksFiveRocksAndNone) {
  // Four rocks: average 12.75 shown 12, heights 6 / 4 shown 1, fewer than five: deviation 0.00.
  for (int s : {10, 11, 13, 17}) r.leaveCell(1, s, s == 17 ? 3 : 1);
  // Five rocks: the sample deviation √((1020 − 5·14²) / 4) = √10 = 3.162..., kept to 3.16.
  for (int s : {10, 12, 14, 16, 18}) r.leaveCell(2, s, 2);
  // Without the five-rock rule cell 1 would show √((679 − 4·12.75²) / 3) = 3.10, so its 0.00 tests
  // that rule and not a spread that happens to be zero.
  cellDataPage(m, r.input(), interactivePages);
  EXPECT_EQ(row(2), blanks(14) + "DATA COLLECTED AT END OF EACH CELL FOR SLOPE12.DAT");  // 50 chars: 40 - 25
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), blanks(12) + "MAXIMUM" + blanks(7) + "AVERAGE" + blanks(5) + "STANDARD" + blanks(7) + "AVERAGE" +
                        blanks(7) + "MAXIMUM");
  EXPECT_EQ(row(5), " CELL #" + blanks(5) + "VELOCITY" + blanks(6) + "VELOCITY" + blanks(4) + "DEVIATION" + blanks(6) +
                        "BOUNCE" + blanks(8) + "BOUNCE");
  EXPECT_EQ(row(6), blanks(12) + "(FT/SEC)" + blanks(6) + "(FT/SEC)" + blanks(4) + "VELOCITY" + blanks(7) +
                        "HEIGHT (FT)" + blanks(3) + "HEIGHT (FT)");
  EXPECT_EQ(row(7), "");
  // Cell number 3-4, maximum 15-17, average 29-31, deviation 40-44, average height 56-58, maximum 70-72.
  EXPECT_EQ(row(8), "   1" + blanks(10) + " 17" + blanks(11) + " 12" + blanks(8) + " 0.00" + blanks(11) + "  1" +
                        blanks(11) + "  3");
  EXPECT_EQ(row(9), "   2" + blanks(10) + " 18" + blanks(11) + " 14" + blanks(8) + " 3.16" + blanks(11) + "  2" +
                        blanks(11) + "  2");
  // An empty cell's number is written unformatted, with a sign blank in front and a blank behind,
  // and so does not line up with the four-column numbers above it.
  EXPECT_EQ(row(10), " 3    NO ROCKS PASSED POINT");
  EXPECT_EQ(m.cursorRow(), 11);  // a cell without rocks ends its row also when it is the last
}

TEST_F(PageTest, CellAveragesAreRoundedDown) {
  for (int h : {1, 2, 2, 2}) r.leaveCell(1, 13, h);  // heights 7 / 4 = 1.75, shown 1
  r.sim.cellStats[1].exitSpeedSum = 51.6;            // 12.9, shown 12
  cellDataPage(m, r.input(), interactivePages);
  // substr counts from 0, so 28 is screen column 29, where the average velocity starts, and 55 is
  // column 56, the average height.
  EXPECT_EQ(row(8).substr(28, 3), " 12");
  EXPECT_EQ(row(8).substr(55, 3), "  1");
}

TEST_F(PageTest, EighteenCellsFillRowsEightTo25WithoutScrolling) {
  Records big(18);
  for (int i = 1; i <= 18; ++i) big.leaveCell(i, 10 + i, 1);
  cellDataPage(m, big.input(), interactivePages);
  EXPECT_EQ(rowText(m, 2).substr(14), "DATA COLLECTED AT END OF EACH CELL FOR SLOPE12.DAT");
  EXPECT_EQ(rowText(m, 25).substr(0, 4), "  18");
  // Cell 18 stands in row 7 + 18 = 25. Its row ends without a line break; a break here would
  // scroll the title from row 2 to row 1.
  EXPECT_EQ(m.cursorRow(), 25);
}

TEST_F(PageTest, EighteenCellsWithAnEmptyLastCellScrollTheTitleAway) {
  Records big(18);
  for (int i = 1; i <= 17; ++i) big.leaveCell(i, 10 + i, 1);
  cellDataPage(m, big.input(), interactivePages);
  // The empty last cell ends its row with a line break in row 25, so the page moves up by one:
  // this row from 25 to 24, the title from 2 to 1.
  EXPECT_EQ(rowText(m, 24), " 18    NO ROCKS PASSED POINT");
  EXPECT_EQ(rowText(m, 1).substr(14), "DATA COLLECTED AT END OF EACH CELL FOR SLOPE12.DAT");
  EXPECT_EQ(rowText(m, 25), "");
}

TEST_F(PageTest, CellPageNoteStandsBetweenTheColumns) {
  cellDataPage(m, r.input(), interactivePages);
  // The note is written over the finished page. Its columns 48 to 54 are free between the
  // deviation, which ends in 44, and the average height, which starts in 56, so it also fits when
  // cells 7 to 10 fill the same rows.
  cellPageNote(m);
  EXPECT_EQ(row(14), blanks(48) + "SPACE");
  EXPECT_EQ(row(15), blanks(48) + " BAR");
  EXPECT_EQ(row(16), blanks(47) + "RESUMES");
  EXPECT_EQ(row(17), blanks(47) + "PROGRAM");
}

TEST_F(PageTest, DemonstrationCellPageFormatsEmptyCellsAndBreaksEveryRow) {
  r.leaveCell(1, 10, 1);
  r.leaveCell(3, 10, 1);
  cellDataPage(m, r.input(), demonstrationPages);
  EXPECT_EQ(row(9), "   2   NO ROCKS PASSED POINT");
  EXPECT_EQ(row(10).substr(0, 4), "   3");
  // The demonstration also breaks the line after a last cell that had rocks. The interactive page
  // below stays in row 10 for the same data.
  EXPECT_EQ(m.cursorRow(), 11);
  m.cls();
  cellDataPage(m, r.input(), interactivePages);
  EXPECT_EQ(row(9), " 2    NO ROCKS PASSED POINT");
  EXPECT_EQ(m.cursorRow(), 10);
}

// ---- stopping-place page ----

TEST_F(PageTest, StoppingRowsForIntervalsWithRocks) {
  // The 300 ft slope has 300 / 10 + 1 = 31 intervals, but the array holds 33 entries, so index 31
  // can be set and must still not be listed.
  r.sim.stops.count[2] = 1;
  r.sim.stops.count[5] = 12;
  r.sim.stops.count[31] = 4;  // beyond the counted intervals 0..30
  stoppingPlacePage(m, r.input(), interactivePages);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), blanks(11) + "X INTERVAL" + blanks(16) + "ROCKS STOPPED");
  // Entry i stands for 10·i to 10·i + 10 ft, and entries without rocks get no row. The count is
  // unformatted, so 1 and 12 start in the same column and are not aligned on the right.
  EXPECT_EQ(row(3), "        20 FT. TO   30 FT." + blanks(15) + " 1");
  EXPECT_EQ(row(4), "        50 FT. TO   60 FT." + blanks(15) + " 12");
  EXPECT_EQ(row(5), "");
  stoppingPagePrompt(m);
  EXPECT_EQ(row(24), blanks(25) + "PRESS SPACE BAR TO CONTINUE");
  EXPECT_EQ(m.cursorRow(), 24);
}

TEST_F(PageTest, DemonstrationStoppingPageLeavesARowUnderItsHeading) {
  r.sim.stops.count[3] = 2;
  stoppingPlacePage(m, r.input(), demonstrationPages);
  // The interactive page starts its list here, in row 3, directly under the heading.
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "        30 FT. TO   40 FT." + blanks(15) + " 2");
}

TEST_F(PageTest, StoppedRocksCountOnlyTheListedIntervals) {
  EXPECT_EQ(stoppedRockCount(r.input()), 0);
  r.sim.stops.count[31] = 4;
  // Index 32 is the last entry of the array.
  r.sim.stops.count[32] = 1;
  EXPECT_EQ(stoppedRockCount(r.input()), 0);
  // 0 and 30 are the first and last listed intervals; both count, 2 + 1 = 3. The demonstration
  // shows its stopping page only when such rocks exist.
  r.sim.stops.count[0] = 2;
  r.sim.stops.count[30] = 1;
  EXPECT_EQ(stoppedRockCount(r.input()), 3);
}

}  // namespace
}  // namespace rs
