// The statistics and their shown forms, from worked examples of the figures a run yields.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/number_form.h"
#include "results/statistics.h"

namespace rs {
namespace {

// The stores after rocks passed the analysis position at the given speeds and bounce heights, as the data
// capture keeps them.
AnalysisStats passed(std::initializer_list<int> speeds, std::initializer_list<int> heights) {
  AnalysisStats a;
  for (int s : speeds) {
    a.passCount += 1;
    if (a.speedMax < s) a.speedMax = s;
    if (a.speedMin > s) a.speedMin = s;
    a.speedSum = Ext(a.speedSum) + s;
    a.speedSqSum = Ext(a.speedSqSum) + Ext(s) * s;
  }
  for (int h : heights) {
    a.heightSum += h;
    if (a.heightMax < h) a.heightMax = h;
  }
  return a;
}

RockSpec rockOf(float mass, float inertia) {
  RockSpec r;
  r.mass = Single::fromFloat(mass);
  r.inertia = Single::fromFloat(inertia);
  return r;
}

struct AnalysisCase {
  const char* name;
  AnalysisStats stats;
  float averageSpeed;
  int averageHeight;
  double deviation;
  int shownAverage;
  double shownDeviation;
  const char* deviationField;  // the deviation in the summary page's "###"
};

TEST(AnalysisSummary, WorkedExamples) {
  const AnalysisCase cases[] = {
      {"one rock: deviation 0, average its speed", passed({17}, {3}), 17, 3, 0, 17, 0, "  0"},
      {"two rocks at 10 and 13", passed({10, 13}, {5, 0}), 11.5f, 2, std::sqrt(4.5), 12, 2.12, "  2"},
      {"heightSum 7 over 2 rocks", passed({10, 13}, {7, 0}), 11.5f, 4, std::sqrt(4.5), 12, 2.12, "  2"},
      {"a negative height lowers the average", passed({10, 13}, {3, -2}), 11.5f, 0, std::sqrt(4.5), 12, 2.12, "  2"},
  };
  const RockSpec rock = rockOf(2, 1);
  for (const AnalysisCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AnalysisSummary s = computeAnalysisSummary(c.stats, rock);
    EXPECT_EQ(s.averageSpeed.value(), c.averageSpeed);
    EXPECT_EQ(static_cast<int>(s.averageHeight), c.averageHeight);
    EXPECT_NEAR(s.speedDeviation.value(), c.deviation, 1e-6);
    const AnalysisShown w = showAnalysis(c.stats, s);
    EXPECT_EQ(w.averageSpeed, c.shownAverage);
    EXPECT_NEAR(static_cast<double>(w.speedDeviation), c.shownDeviation, 1e-12);
    EXPECT_EQ(formatUsing(speedField, {w.speedDeviation}), c.deviationField);
  }
}

// A heightSum of 5 over 2 rocks gives 2 (the half to the even neighbour); 7 over 2 gives 4.
TEST(AnalysisSummary, AverageHeightRoundsHalfToEven) {
  EXPECT_EQ(static_cast<int>(computeAnalysisSummary(passed({1, 1}, {5}), rockOf(1, 1)).averageHeight), 2);
  EXPECT_EQ(static_cast<int>(computeAnalysisSummary(passed({1, 1}, {7}), rockOf(1, 1)).averageHeight), 4);
}

// Mass 2 slugs, speedMax 10 ft/s, inertia 1 slug ft², spinAtSpeedMax 3 rad/s: 100 + 4.5 = 104.5, shown 104.
TEST(AnalysisSummary, KineticEnergy) {
  AnalysisStats a = passed({10}, {0});
  a.spinAtSpeedMax = 3;
  const AnalysisSummary s = computeAnalysisSummary(a, rockOf(2, 1));
  EXPECT_EQ(s.kineticEnergyMax.value(), 104.5f);
  const AnalysisShown w = showAnalysis(a, s);
  EXPECT_EQ(static_cast<double>(w.kineticEnergy), 104);
  EXPECT_EQ(formatUsing(energyField, {w.kineticEnergy}), "       104");
}

// The shown forms of the summary page: maximum, average (half up), minimum, heights as stored.
TEST(AnalysisSummary, ShownForms) {
  const AnalysisStats a = passed({8, 9, 20}, {1, 4, 2});
  const AnalysisShown w = showAnalysis(a, computeAnalysisSummary(a, rockOf(1, 1)));
  EXPECT_EQ(w.speedMax, 20);
  EXPECT_EQ(w.speedMin, 8);
  EXPECT_EQ(w.averageSpeed, 12);  // 37 / 3 = 12.33
  EXPECT_EQ(w.averageHeight, 2);  // 7 / 3 = 2.33
  EXPECT_EQ(w.heightMax, 4);
}

// A radicand that comes out below zero through rounding gives the deviation 0, not a failed square root.
TEST(AnalysisSummary, NegativeRadicandIsZero) {
  AnalysisStats a = passed({10, 10, 10}, {0});
  a.speedSqSum = 299;  // as if rounding had lost a little of the sum of squares
  EXPECT_EQ(computeAnalysisSummary(a, rockOf(1, 1)).speedDeviation.value(), 0.0f);
  CellStats c;
  c.exitCount = 5;
  c.exitSpeedSum = 50;
  c.exitSpeedSqSum = 499;
  EXPECT_EQ(computeCellSummary(c).exitSpeedDeviation.value(), 0.0f);
}

CellStats leftBy(std::initializer_list<int> speeds, std::initializer_list<int> heights) {
  CellStats c;
  for (int s : speeds) {
    c.exitCount += 1;
    c.exitSpeedSum = Ext(c.exitSpeedSum) + s;
    c.exitSpeedSqSum = Ext(c.exitSpeedSqSum) + Ext(s) * s;
    if (c.exitSpeedMax < s) c.exitSpeedMax = s;
  }
  for (int h : heights) {
    c.exitHeightSum += h;
    if (c.exitHeightMax < h) c.exitHeightMax = h;
  }
  return c;
}

// Cells: a cell left by four rocks with different speeds shows 0.00; with five rocks the sample deviation;
// the averages are rounded down (12.9 shows 12).
TEST(CellSummary, WorkedExamples) {
  const CellStats four = leftBy({10, 12, 14, 16}, {1, 2, 2, 2});
  const CellSummary s4 = computeCellSummary(four);
  EXPECT_EQ(s4.averageExitSpeed.value(), 13.0f);
  EXPECT_EQ(s4.exitSpeedDeviation.value(), 0.0f);
  EXPECT_EQ(formatUsing(cellDeviationField, {showCell(four, s4).exitSpeedDeviation}), " 0.00");
  EXPECT_EQ(static_cast<double>(showCell(four, s4).averageExitHeight), 1);  // 7 / 4 = 1.75 rounded down

  const CellStats five = leftBy({10, 12, 14, 16, 18}, {0});
  const CellSummary s5 = computeCellSummary(five);
  EXPECT_NEAR(s5.exitSpeedDeviation.value(), std::sqrt(10.0), 1e-6);  // (1140 - 5 × 196) / 4 = 10
  const CellShown w5 = showCell(five, s5);
  EXPECT_NEAR(static_cast<double>(w5.exitSpeedDeviation), 3.16, 1e-12);
  EXPECT_EQ(formatUsing(cellDeviationField, {w5.exitSpeedDeviation}), " 3.16");
  EXPECT_EQ(w5.exitSpeedMax, 18);

  const CellStats ten = leftBy({12, 12, 12, 12, 12, 12, 12, 12, 12, 21}, {-3});
  const CellShown w10 = showCell(ten, computeCellSummary(ten));
  EXPECT_EQ(static_cast<double>(w10.averageExitSpeed), 12);   // 12.9 rounded down
  EXPECT_EQ(static_cast<double>(w10.averageExitHeight), -1);  // -0.3 rounded down
}

// The summaries read the stores and change nothing: computed twice they give the same figures.
TEST(Statistics, Pure) {
  const AnalysisStats a = passed({10, 13, 7}, {2, 3, 1});
  const AnalysisSummary s1 = computeAnalysisSummary(a, rockOf(3, 2));
  const AnalysisSummary s2 = computeAnalysisSummary(a, rockOf(3, 2));
  EXPECT_EQ(s1.averageSpeed.value(), s2.averageSpeed.value());
  EXPECT_EQ(s1.speedDeviation.value(), s2.speedDeviation.value());
  EXPECT_EQ(s1.kineticEnergyMax.value(), s2.kineticEnergyMax.value());
}

}  // namespace
}  // namespace rs
