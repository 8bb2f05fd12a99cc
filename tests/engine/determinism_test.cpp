// A fixed scenario whose figures are pinned: the three-cell slope (examples/THREE.DAT) with a 2 ft
// sphere and the defaults, two runs with one generator. Any change in the arithmetic shows here first. And
// invariants that hold for any run: every rock stops or leaves the last cell; the histograms count the
// rocks measured.
#include <gtest/gtest.h>

#include <numeric>

#include "engine_fixtures.h"

namespace rs {
namespace {

const test::SlopeSpec& kThree = test::threeCellSlope;

int total(const std::vector<Int16>& v) {
  int n = 0;
  for (Int16 x : v) n += x;
  return n;
}
template <size_t N>
int total(const std::array<Int16, N>& v) {
  int n = 0;
  for (Int16 x : v) n += x;
  return n;
}

TEST(Determinism, ThreeCellSlopeTwoRuns) {
  Simulation sim = test::makeSimulation(kThree, {2, 100});
  RandomGenerator random;
  RunObserver none;
  runSimulation(sim, random, none);
  {
    const AnalysisStats& a = sim.analysis;
    EXPECT_EQ(static_cast<int>(a.passCount), 11);
    EXPECT_EQ(static_cast<int>(a.heightMax), 3);
    EXPECT_EQ(static_cast<int>(a.speedMax), 25);
    EXPECT_EQ(a.spinAtSpeedMax.value(), 24.7255402f);
    EXPECT_EQ(static_cast<int>(a.speedMin), 2);
    EXPECT_EQ(a.speedSum.value(), 120.0f);
    EXPECT_EQ(a.speedSqSum.value(), 1872.0f);
    EXPECT_EQ(static_cast<int>(a.heightSum), 9);
    EXPECT_EQ(static_cast<int>(a.speedHistogram[18]), 2);
    EXPECT_EQ(static_cast<int>(a.heightHistogram[0]), 6);
    EXPECT_EQ(static_cast<int>(sim.cellStats[1].exitSpeedMax), 36);
    EXPECT_EQ(sim.cellStats[1].exitSpeedSqSum.value(), 80886.0f);
    EXPECT_EQ(static_cast<int>(sim.cellStats[1].exitHeightSum), 149);
    EXPECT_EQ(static_cast<int>(sim.cellStats[2].exitSpeedMax), 50);
    EXPECT_EQ(sim.cellStats[2].exitSpeedSum.value(), 3995.0f);
    EXPECT_EQ(static_cast<int>(sim.cellStats[2].exitHeightSum), 264);
    EXPECT_EQ(static_cast<int>(sim.cellStats[3].exitCount), 0);
    const std::vector<int> stops = {0, 0, 0, 0, 0, 0, 2, 22, 22, 23, 10, 10, 8, 2, 1, 0, 0, 0};
    ASSERT_EQ(sim.stops.count.size(), stops.size());
    for (size_t j = 0; j < stops.size(); ++j) EXPECT_EQ(static_cast<int>(sim.stops.count[j]), stops[j]) << j;
  }
  clearRunStores(sim);
  runSimulation(sim, random, none);
  const AnalysisStats& a = sim.analysis;
  EXPECT_EQ(static_cast<int>(a.passCount), 5);
  EXPECT_EQ(static_cast<int>(a.speedMax), 18);
  EXPECT_EQ(a.spinAtSpeedMax.value(), 17.7574825f);
  EXPECT_EQ(static_cast<int>(a.speedMin), 4);
  EXPECT_EQ(a.speedSum.value(), 61.0f);
  EXPECT_EQ(a.speedSqSum.value(), 885.0f);
  EXPECT_EQ(static_cast<int>(a.heightSum), 4);
  EXPECT_EQ(static_cast<int>(sim.cellStats[2].exitSpeedMax), 48);
  EXPECT_EQ(sim.cellStats[2].exitSpeedSqSum.value(), 159563.0f);
}

struct InvariantCase {
  const char* name;
  test::SlopeSpec slope;
};

// On slopes with ditches, benches and rising cells, for rocks from 0.5 to 6 ft: every rock ends by stopping or by
// leaving the last cell, the histograms count exactly the rocks measured, no rock is measured twice.
TEST(Determinism, Invariants) {
  const InvariantCase cases[] = {
      {"three cells", kThree},          {"ditch with a rising far side", test::ditchSlope},
      {"rolling", test::rollingSlope},  {"steep face above a ditch", test::steepSlope},
      {"forty cells", test::longSlope},
  };
  for (const InvariantCase& c : cases) {
    for (double d : {.5, 1.0, 2.0, 4.0, 6.0}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(d);
      Simulation sim = test::makeSimulation(c.slope, {d, 200});
      RandomGenerator random;
      RunObserver none;
      runSimulation(sim, random, none);
      const int n = sim.slope.cellCount;
      EXPECT_EQ(total(sim.stops.count) + static_cast<int>(sim.cellStats[static_cast<size_t>(n)].exitCount), 200);
      EXPECT_EQ(total(sim.analysis.speedHistogram), static_cast<int>(sim.analysis.passCount));
      EXPECT_EQ(total(sim.analysis.heightHistogram), static_cast<int>(sim.analysis.passCount));
      EXPECT_LE(static_cast<int>(sim.analysis.passCount), 200);
      for (int i = 1; i < n; ++i)
        EXPECT_LE(sim.cellStats[static_cast<size_t>(i + 1)].exitCount, sim.cellStats[static_cast<size_t>(i)].exitCount);
    }
  }
}

}  // namespace
}  // namespace rs
