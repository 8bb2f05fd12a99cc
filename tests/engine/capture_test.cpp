// The update rules of the data capture, one by one.
#include <gtest/gtest.h>

#include "support/run_error.h"

#include "engine/capture.h"

namespace rs {
namespace {

using test::errorCode;

// A rock whose segment starts at the analysis position (crossing time 0), so that speedA = CINT(SQR(vy² + vx²))
// and yA = launchY.
RockState rockAt(float launchX, float launchY, float vx, float vy, float spin = 0) {
  RockState r;
  r.launchX = Single::fromFloat(launchX);
  r.launchY = Single::fromFloat(launchY);
  r.vx = Single::fromFloat(vx);
  r.vy = Single::fromFloat(vy);
  r.spin = Single::fromFloat(spin);
  return r;
}

// The measurement uses the crossing of the current parabola: tA = (analysisX - launchX) / vx,
// vyA = vy - 32 tA, yA = vy tA - 16 tA² + launchY.
TEST(AnalysisMeasurement, CrossingOfTheParabola) {
  AnalysisStats a;
  RockState r = rockAt(0, 100, 20, 0, 7);
  measureAtAnalysis(a, r, 10, 0);  // tA = 0.5, vyA = -16, speed CINT(25.6) = 26, yA = 96
  EXPECT_TRUE(r.analysisDone);
  EXPECT_EQ(static_cast<int>(a.passCount), 1);
  EXPECT_EQ(static_cast<int>(a.speedMax), 26);
  EXPECT_EQ(static_cast<int>(a.speedMin), 26);
  EXPECT_EQ(static_cast<int>(a.heightMax), 96);
  EXPECT_EQ(a.spinAtSpeedMax.value(), 7.0f);
  EXPECT_EQ(a.speedSum.value(), 26.0f);
  EXPECT_EQ(a.speedSqSum.value(), 676.0f);
  EXPECT_EQ(static_cast<int>(a.heightHistogram[96]), 1);
  EXPECT_EQ(static_cast<int>(a.speedHistogram[26]), 1);
}

// Heights are measured from analysisSurfaceYInt. A rock 2 ft below it lowers heightSum by 2, counts in class 0
// and leaves heightMax unchanged.
TEST(AnalysisMeasurement, NegativeHeight) {
  AnalysisStats a;
  RockState r = rockAt(10, 3, 5, 0);
  measureAtAnalysis(a, r, 10, 5);
  EXPECT_EQ(static_cast<int>(a.heightSum), -2);
  EXPECT_EQ(static_cast<int>(a.heightMax), 0);
  EXPECT_EQ(static_cast<int>(a.heightHistogram[0]), 1);
}

// A velocity of exactly 150 ft/s is counted; at 151 ft/s the run fails (index outside the histogram), after
// the counts and sums of that rock have been taken.
TEST(AnalysisMeasurement, FastestCountedSpeed) {
  AnalysisStats a;
  RockState r = rockAt(10, 0, 150, 0);
  measureAtAnalysis(a, r, 10, 0);
  EXPECT_EQ(static_cast<int>(a.speedHistogram[150]), 1);
  RockState fast = rockAt(10, 0, 151, 0);
  EXPECT_EQ(errorCode([&] { measureAtAnalysis(a, fast, 10, 0); }), err::SubscriptOutOfRange);
  EXPECT_EQ(static_cast<int>(a.passCount), 2);
  EXPECT_EQ(static_cast<int>(a.speedMax), 151);
  // A bounce height above 100 ft is the same error.
  AnalysisStats b;
  RockState high = rockAt(10, 101, 5, 0);
  EXPECT_EQ(errorCode([&] { measureAtAnalysis(b, high, 10, 0); }), err::SubscriptOutOfRange);
}

// When two rocks reach the same speedMax, spinAtSpeedMax keeps the spin of the first.
TEST(AnalysisMeasurement, TieKeepsTheFirstSpin) {
  AnalysisStats a;
  RockState first = rockAt(10, 1, 12, 5, 3);
  RockState second = rockAt(10, 2, 5, 12, 9);  // the same speed, 13 ft/s
  measureAtAnalysis(a, first, 10, 0);
  measureAtAnalysis(a, second, 10, 0);
  EXPECT_EQ(static_cast<int>(a.speedMax), 13);
  EXPECT_EQ(a.spinAtSpeedMax.value(), 3.0f);
}

// The 16-bit sums: 400 rocks averaging 82 ft pass 32767 in heightSum (error 6).
TEST(AnalysisMeasurement, HeightSumOverflow) {
  AnalysisStats a;
  for (int i = 1; i < 400; ++i) {
    RockState r = rockAt(10, 82, 5, 0);
    measureAtAnalysis(a, r, 10, 0);
  }
  EXPECT_EQ(static_cast<int>(a.heightSum), 399 * 82);
  RockState last = rockAt(10, 82, 5, 0);
  EXPECT_EQ(errorCode([&] { measureAtAnalysis(a, last, 10, 0); }), err::Overflow);
}

// No rock measured: passCount 0, speedMin still 1000, the histograms empty.
TEST(AnalysisMeasurement, NoRock) {
  AnalysisStats a;
  EXPECT_EQ(static_cast<int>(a.passCount), 0);
  EXPECT_EQ(static_cast<int>(a.speedMin), 1000);
  for (Int16 n : a.heightHistogram) EXPECT_EQ(static_cast<int>(n), 0);
  for (Int16 n : a.speedHistogram) EXPECT_EQ(static_cast<int>(n), 0);
}

// Samples taken at 4 ft/s or less update the speed profile but not the height profile; heights below the
// surface never enter it; a column outside 0..62 is error 9.
TEST(Sample, PathProfile) {
  PathProfile p;
  recordSample(p, 5, 3, 4);
  EXPECT_EQ(static_cast<int>(p.heightMax[5]), 0);
  EXPECT_EQ(static_cast<int>(p.speedMax[5]), 4);
  recordSample(p, 5, 3, 5);
  EXPECT_EQ(static_cast<int>(p.heightMax[5]), 3);
  recordSample(p, 5, -2, 9);
  EXPECT_EQ(static_cast<int>(p.heightMax[5]), 3);
  EXPECT_EQ(static_cast<int>(p.speedMax[5]), 9);
  recordSample(p, 62, 1, 10);
  EXPECT_EQ(errorCode([&] { recordSample(p, 63, 1, 10); }), err::SubscriptOutOfRange);
  EXPECT_EQ(errorCode([&] { recordSample(p, -1, 1, 10); }), err::SubscriptOutOfRange);
}

// Exits: speed CINT(SQR(vy² + vx²)), height CINT(launchY - endY), sums, count and maxima.
TEST(CellExit, Record) {
  CellStats s;
  recordCellExit(s, Single(3), Single(-4), Single(12.4), 10);  // 5 ft/s, CINT(2.4) = 2
  recordCellExit(s, Single(6), Single(-8), Single(9.5), 10);   // 10 ft/s, CINT(-0.5) = 0 (even)
  EXPECT_EQ(static_cast<int>(s.exitCount), 2);
  EXPECT_EQ(s.exitSpeedSum.value(), 15.0f);
  EXPECT_EQ(s.exitSpeedSqSum.value(), 125.0f);
  EXPECT_EQ(static_cast<int>(s.exitSpeedMax), 10);
  EXPECT_EQ(static_cast<int>(s.exitHeightSum), 2);
  EXPECT_EQ(static_cast<int>(s.exitHeightMax), 2);
}

// Stopping places in the same 10-ft interval count in the same entry: INT(X / 10).
TEST(Stop, Intervals) {
  StopCounts stops;
  stops.count.assign(12, Int16());
  const struct {
    float x;
    int entry;
  } cases[] = {{40.0f, 4}, {49.9f, 4}, {50.0f, 5}, {0.5f, 0}, {110.0f, 11}};
  for (const auto& c : cases) {
    StopCounts s = stops;
    recordStop(s, Single::fromFloat(c.x));
    EXPECT_EQ(static_cast<int>(s.count[static_cast<size_t>(c.entry)]), 1) << c.x;
  }
  EXPECT_EQ(errorCode([&] { recordStop(stops, Single(-0.5)); }), err::SubscriptOutOfRange);
}

}  // namespace
}  // namespace rs
