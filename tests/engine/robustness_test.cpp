// Whole runs whose figures leave the 16-bit range or whose indexes leave their stores: each ends with the
// numbered error at the rock that caused it, the store left at its last good value, never wrapped; and runs
// that reach the limits exactly finish.
#include <gtest/gtest.h>

#include <numeric>

#include "engine_fixtures.h"

namespace rs {
namespace {

using test::CellSpec;
using test::makeSimulation;
using test::RunSpec;
using test::SlopeSpec;

struct RunOutcome {
  int code = 0;  // 0 when the run finished
  int rock = 0;  // the rock in motion when it ended
};

RunOutcome run(Simulation& sim) {
  RandomGenerator random;
  RunObserver display;
  try {
    runSimulation(sim, random, display);
  } catch (const RunError& e) {
    return {e.code(), sim.rockState.rockIndex};
  }
  return {0, sim.rockState.rockIndex};
}

// One level cell 10 ft long at Y 0. Rocks released at `height` with vx 20 and vy 0 fly over it in 0.5 s and
// leave the slope without touching it: at the analysis position X 5 (t = 0.25) they are height - 1 ft up,
// at the cell's end height - 4 ft.
Simulation overLevelCell(int height, int rockCount, int analysisX = 5, float vx = 20, float vy = 0) {
  SlopeSpec slope{analysisX, height, height, {CellSpec{0, .85f, .35f, 0, 0, 10, 0}}};
  return makeSimulation(slope, RunSpec{1, rockCount, vx, vy});
}

TEST(SixteenBitSums, HeightSumStopsAtTheRockThatWouldPassIt) {
  // 99 ft per rock: 330 rocks make 32670, the 331st would make 32769.
  Simulation sim = overLevelCell(100, 400);
  const RunOutcome r = run(sim);
  EXPECT_EQ(r.code, err::Overflow);
  EXPECT_EQ(r.rock, 331);
  EXPECT_EQ(static_cast<int>(sim.analysis.heightSum), 330 * 99);
  EXPECT_EQ(static_cast<int>(sim.analysis.heightHistogram[99]), 330);  // the failed rock is not counted
}

TEST(SixteenBitSums, ExitHeightSumStopsAtTheRockThatWouldPassIt) {
  // Nothing measured (the analysis position lies beyond the slope); 96 ft per exit: 341 exits make 32736.
  Simulation sim = overLevelCell(100, 400, 20);
  const RunOutcome r = run(sim);
  EXPECT_EQ(r.code, err::Overflow);
  EXPECT_EQ(r.rock, 342);
  EXPECT_EQ(static_cast<int>(sim.cellStats[1].exitHeightSum), 341 * 96);
  EXPECT_EQ(static_cast<int>(sim.cellStats[1].exitHeightMax), 96);
  EXPECT_EQ(static_cast<int>(sim.analysis.passCount), 0);
}

TEST(SixteenBitSums, CountsReach32767) {
  // 32767 rocks over the analysis position, 0 ft up: every count and sum of the run ends at its limit or
  // below, and the run finishes.
  SlopeSpec slope{5, 0, 0, {CellSpec{0, .85f, .35f, 0, 0, 10, 0}}};
  Simulation sim = makeSimulation(slope, RunSpec{1, 32767, 20, 0});
  const RunOutcome r = run(sim);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rock, 32767);
  EXPECT_EQ(static_cast<int>(sim.analysis.passCount), 32767);
  const auto sum = [](const auto& store) {
    return std::accumulate(store.begin(), store.end(), 0, [](int s, const Int16& c) { return s + c; });
  };
  EXPECT_EQ(sum(sim.analysis.heightHistogram), 32767);
  EXPECT_EQ(sum(sim.analysis.speedHistogram), 32767);
  const int exits = sim.cellStats[1].exitCount;
  EXPECT_EQ(exits + sum(sim.stops.count), 32767);
}

// Indexes outside the stores: error 9 at the first rock.
struct IndexCase {
  const char* name;
  SlopeSpec slope;
  RunSpec run;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class StoreIndexes : public ::testing::TestWithParam<IndexCase> {};

TEST_P(StoreIndexes, AreSubscriptErrors) {
  Simulation sim = makeSimulation(GetParam().slope, GetParam().run);
  const RunOutcome r = run(sim);
  EXPECT_EQ(r.code, err::SubscriptOutOfRange);
  EXPECT_EQ(r.rock, 1);
}

const CellSpec level{0, .85f, .35f, 0, 0, 10, 0};

INSTANTIATE_TEST_SUITE_P(
    Runs, StoreIndexes,
    ::testing::Values(
        // 110 ft up at the analysis position: height class 109 of 0..100.
        IndexCase{"HeightClassAbove100", {5, 110, 110, {level}}, {1, 1, 20, 0}},
        // 160 ft/s at the analysis position: speed class 160 of 0..150.
        IndexCase{"SpeedClassAbove150", {5, 0, 0, {CellSpec{0, .85f, .35f, 0, 0, 100, 0}}}, {1, 1, 160, 0}},
        // A slope that starts left of X 0: the first sample falls in graph column -1.
        IndexCase{"ColumnLeftOfZero", {50, 60, 60, {CellSpec{0, .85f, .35f, -20, 50, 100, 0}}}, {1, 1, 1, -1}},
        // The last cell ends at X 100 (60 columns to 100 ft), an earlier one runs on to X 300: column 63
        // is reached at X 105.
        IndexCase{"ColumnPast62",
                  {50, 110, 110, {CellSpec{0, .85f, .35f, 0, 100, 300, 0}, CellSpec{0, .85f, .35f, 300, 0, 100, 0}}},
                  {1, 1, 1, -1}}),
    [](const ::testing::TestParamInfo<IndexCase>& param) { return std::string(param.param.name); });

TEST(StoreIndexes, AStopPastTheStoppingPlaceTable) {
  // The last cell ends at X 1000, so the stopping-place table has entries 0..102 (to X 1030) while the
  // graph columns reach X 1050. A wall at X 1030 throws the rock back: it stops there, in interval 103.
  SlopeSpec slope{100,
                  510,
                  510,
                  {CellSpec{0, .85f, .35f, 0, 500, 1030, 0}, CellSpec{0, .85f, .35f, 1030, 0, 1040, 2000},
                   CellSpec{0, .85f, .35f, 1040, 2000, 1000, 2000}}};
  Simulation sim = makeSimulation(slope, RunSpec{1, 1, 1, -1});
  ASSERT_EQ(sim.stops.count.size(), 103u);
  const RunOutcome r = run(sim);
  EXPECT_EQ(r.code, err::SubscriptOutOfRange);
  EXPECT_GE(Ext(sim.rockState.launchX), 1030);
  EXPECT_LE(static_cast<int>(sim.rockState.column), 62);  // the last sample was still inside the columns
}

// Cell ends whose differences leave 16 bits: error 6 where the difference is taken, not a wrapped gradient.
TEST(SixteenBitDifferences, OfACellsEndsAreOverflows) {
  // Entering the cell: beginY - endY = 65535 (the analysis position lies beyond it).
  SlopeSpec steep{200, 32767, 32767, {CellSpec{0, .85f, .35f, 0, 32767, 100, -32768}}};
  Simulation sim = makeSimulation(steep, RunSpec{1, 1, 1, -1});
  EXPECT_EQ(run(sim).code, err::Overflow);

  // Loading a cell that holds the analysis position: endX - beginX = 65535.
  Simulation wide;
  wide.slope.cellCount = 1;
  wide.slope.analysisX = 0;
  createCellArrays(wide);
  wide.rock.shape = shapeSphere;
  computeRockProperties(wide.rock, Single(1));
  SlopeCell cell;
  cell.beginX = -32768;
  cell.endX = 32767;
  try {
    cellLoaded(wide, 1, cell);
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::Overflow);
  }
}

}  // namespace
}  // namespace rs
