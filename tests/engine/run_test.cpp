// The run driver: rocks in order, the quit key, release points, the generator, the errors of a run.
#include <gtest/gtest.h>

#include "support/run_error.h"

#include "engine_fixtures.h"

namespace rs {
namespace {

using test::Call;
using test::RecordingObserver;

using test::errorCode;

// A level cell on which every rock set down at the defaults stops after one rolling step at X = 0.5.
const test::SlopeSpec levelStop{50, 0, 0, {{0, .85f, .35f, 0, 0, 100, 0}}};

// The rock loop ends after the last rock: a run of 32767 rocks finishes (K is not advanced past it), each rock
// drawing its one random number.
TEST(RunDriver, LargestRunFinishes) {
  Simulation sim = test::makeSimulation(levelStop, {1, 32767});
  RandomGenerator random;
  RunObserver none;
  runSimulation(sim, random, none);
  EXPECT_EQ(static_cast<int>(sim.stops.count[0]), 32767);
  EXPECT_EQ(static_cast<int>(sim.settings.rocksToRoll), 32767);
  RandomGenerator expected;
  for (int i = 0; i < 32767; ++i) expected.next();
  EXPECT_EQ(random.state(), expected.state());
}

// Progress: before each rock the quit key is looked at once, then rockCount - K and K are shown.
TEST(RunDriver, ProgressAndQuitKey) {
  Simulation sim = test::makeSimulation(levelStop, {1, 12});
  RandomGenerator random;
  RecordingObserver display(sim);
  runSimulation(sim, random, display);
  std::vector<std::pair<int, int>> progress;
  for (const test::Event& e : display.events)
    if (e.call == Call::RockStarted) progress.emplace_back(e.x, e.y);
  ASSERT_EQ(progress.size(), 12u);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(progress[static_cast<size_t>(k - 1)], std::make_pair(12 - k, k));
  EXPECT_EQ(display.quitLooks, 12);

  // A q seen when rock 11 is about to start ends the run there: QuitKeyPressed, which is a ProgramExit.
  Simulation quit = test::makeSimulation(levelStop, {1, 20});
  RecordingObserver quitting(quit);
  quitting.quitBeforeRock = 11;
  EXPECT_THROW(runSimulation(quit, random, quitting), QuitKeyPressed);
  EXPECT_EQ(static_cast<int>(quit.stops.count[0]), 10);
  try {
    runSimulation(quit, random, quitting);
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

// Release heights: startYLow + K × startYStep, from 100 to 120 over 100 rocks (100.2, ..., 110, ..., 120);
// every rock starts at beginX(1) with the start velocities and spin startVX / radius.
TEST(RunDriver, ReleasePoints) {
  Simulation sim = test::makeSimulation({100, 100, 120, {{0, .85f, .35f, 0, 50, 100, 0}}}, {1, 100, 1, -1});
  RandomGenerator random;
  RecordingObserver display(sim);
  runSimulation(sim, random, display);
  const struct {
    int k;
    float y;
  } cases[] = {{1, 100.2f}, {50, 110.0f}, {100, 120.0f}};
  for (const auto& c : cases) {
    const std::vector<test::Event> t = display.flightSteps(c.k);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].state.launchY.value(), c.y) << c.k;
    EXPECT_EQ(t[0].state.launchX.value(), 0.0f);
    EXPECT_EQ(t[0].state.vx.value(), 1.0f);
    EXPECT_EQ(t[0].state.vy.value(), -1.0f);
    EXPECT_EQ(t[0].state.spin.value(), 2.0f);
    EXPECT_FALSE(t[0].state.analysisDone);
  }
}

// The generator is the program's: a second run with it continues the sequence and gives other figures; a new
// generator repeats the first run exactly.
TEST(RunDriver, GeneratorGoesOnAcrossRuns) {
  const test::SlopeSpec rough{
      120,
      105,
      110,
      {{.5f, .85f, .35f, 0, 100, 20, 80}, {.5f, .85f, .35f, 20, 80, 60, 50}, {1.5f, .8f, .3f, 60, 50, 150, 40}}};
  Simulation sim = test::makeSimulation(rough, {2, 50});
  RandomGenerator random;
  RunObserver none;
  runSimulation(sim, random, none);
  const AnalysisStats firstRun = sim.analysis;
  const uint32_t afterFirst = random.state();
  clearRunStores(sim);
  runSimulation(sim, random, none);
  EXPECT_NE(random.state(), afterFirst);
  EXPECT_FALSE(sim.analysis.speedSum.value() == firstRun.speedSum.value() &&
               sim.analysis.heightSum == firstRun.heightSum && sim.analysis.passCount == firstRun.passCount);
  clearRunStores(sim);
  RandomGenerator fresh;
  runSimulation(sim, fresh, none);
  EXPECT_EQ(sim.analysis.speedSum.value(), firstRun.speedSum.value());
  EXPECT_EQ(sim.analysis.speedSqSum.value(), firstRun.speedSqSum.value());
  EXPECT_EQ(sim.analysis.heightSum, firstRun.heightSum);
  EXPECT_EQ(fresh.state(), afterFirst);
}

// x and y are not reset when a rock enters the next cell: the first sample there is taken where the last
// step left the rock, beyond the old cell's end. On a slope whose last cell ends just after, that sample
// falls outside the path profile's columns (error 9).
TEST(RunErrors, FirstSampleInTheNextCell) {
  Simulation sim =
      test::makeSimulation({11, 3, 3, {{0, .85f, .35f, 0, 0, 10, 0}, {0, .85f, .35f, 10, 0, 11, 20}}}, {1, 1, 30, 0});
  RandomGenerator random;
  RunObserver none;
  EXPECT_EQ(errorCode([&] { runSimulation(sim, random, none); }), err::SubscriptOutOfRange);
  EXPECT_EQ(sim.rockState.x.value(), 12.0f);
  EXPECT_EQ(static_cast<int>(sim.rockState.cellIndex), 2);
}

// A rock going left of X = 0 leaves the path profile (column -1): error 9.
TEST(RunErrors, LeftOfTheSlope) {
  Simulation sim = test::makeSimulation({50, 100, 100, {{0, .85f, .35f, 0, 50, 100, 0}}}, {1, 1, -1, 0});
  RandomGenerator random;
  RunObserver none;
  EXPECT_EQ(errorCode([&] { runSimulation(sim, random, none); }), err::SubscriptOutOfRange);
}

}  // namespace
}  // namespace rs
