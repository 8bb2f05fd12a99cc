// The run driver, and what the run screen is given to draw.
#include <gtest/gtest.h>

#include "support/run_error.h"

#include "engine_fixtures.h"

namespace rs {
namespace {

using test::Call;
using test::RecordingDisplay;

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
  RecordingDisplay display(sim);
  test::runShown(sim, random, display);
  std::vector<std::pair<int, int>> progress;
  for (const test::Event& e : display.events)
    if (e.call == Call::RockStarted) progress.emplace_back(e.x, e.y);
  ASSERT_EQ(progress.size(), 12u);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(progress[static_cast<size_t>(k - 1)], std::make_pair(12 - k, k));
  EXPECT_EQ(display.quitLooks, 12);
  // Without a screen scale nothing is drawn.
  for (const test::Event& e : display.events) EXPECT_EQ(e.call, Call::RockStarted);

  // A q seen when rock 11 is about to start ends the run there: QuitKeyPressed, which is a ProgramExit.
  Simulation quit = test::makeSimulation(levelStop, {1, 20});
  RecordingDisplay quitting(quit);
  quitting.quitBeforeRock = 11;
  EXPECT_THROW(test::runShown(quit, random, quitting), QuitKeyPressed);
  EXPECT_EQ(static_cast<int>(quit.stops.count[0]), 10);
  try {
    test::runShown(quit, random, quitting);
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

// Release heights: startYLow + K × startYStep, from 100 to 120 over 100 rocks (100.2, ..., 110, ..., 120);
// every rock starts at beginX(1) with the start velocities and spin startVX / radius.
TEST(RunDriver, ReleasePoints) {
  Simulation sim = test::makeSimulation({100, 100, 120, {{0, .85f, .35f, 0, 50, 100, 0}}}, {1, 100, 1, -1});
  RunOptions options;
  options.screen = test::unitScale();
  RandomGenerator random;
  RecordingDisplay display(sim);
  test::runShown(sim, random, display, options);
  const struct {
    int k;
    float y;
  } cases[] = {{1, 100.2f}, {50, 110.0f}, {100, 120.0f}};
  for (const auto& c : cases) {
    const std::vector<test::Event> t = display.traces(c.k);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].state.launchY.value(), c.y) << c.k;
    EXPECT_EQ(t[0].state.launchX.value(), 0.0f);
    EXPECT_EQ(t[0].state.vx.value(), 1.0f);
    EXPECT_EQ(t[0].state.vy.value(), -1.0f);
    EXPECT_EQ(t[0].state.spin.value(), 2.0f);
    EXPECT_FALSE(t[0].state.analysisDone);
  }
  // The frame count goes on from rock to rock.
  const std::vector<test::Event> first = display.traces(1), second = display.traces(2);
  EXPECT_EQ(second[0].state.frame.value(), std::fmod(first.back().state.frame.value(), 4.0f) + 1);
}

// The generator is the program's: a second run with it continues the sequence and gives other figures; a new
// generator repeats the first run exactly.
TEST(RunDriver, GeneratorGoesOnAcrossRuns) {
  const test::SlopeSpec rough{120, 105, 110, {{.5f, .85f, .35f, 0, 100, 20, 80}, {.5f, .85f, .35f, 20, 80, 60, 50}, {1.5f, .8f, .3f, 60, 50, 150, 40}}};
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

// With animation, each step above the surface shows a frame and then its trace point; the impact found in
// flight flashes the frame one row lower, then the trace point at the last position above the surface.
TEST(Display, AnimatedStepsAndImpactFlash) {
  Simulation sim = test::makeSimulation({100, 100, 100, {{0, .85f, .35f, 0, 50, 100, 0}}});
  sim.settings.animate = true;
  RunOptions options;
  options.screen = test::unitScale();
  RandomGenerator random;
  RecordingDisplay display(sim);
  test::runShown(sim, random, display, options);
  // events: RockStarted, then (Frame, Trace) × 17, then (Flash, Trace) for the impact at t = 1.8.
  ASSERT_GE(display.events.size(), 37u);
  EXPECT_EQ(display.events[0].call, Call::RockStarted);
  for (size_t k = 0; k < 17; ++k) {
    const test::Event& frame = display.events[1 + 2 * k];
    const test::Event& trace = display.events[2 + 2 * k];
    ASSERT_EQ(frame.call, Call::Frame) << k;
    ASSERT_EQ(trace.call, Call::Trace) << k;
    EXPECT_EQ(frame.place.frame, static_cast<int>(k % 4 + 1));
    EXPECT_EQ(frame.place.frameX, frame.state.screenX);  // edgeXOffset 0
    EXPECT_EQ(frame.place.frameY, frame.state.screenY - 7);
    EXPECT_EQ(trace.x, frame.place.traceX);
    EXPECT_EQ(trace.y, frame.place.traceY);
  }
  const test::Event& flash = display.events[35];
  ASSERT_EQ(flash.call, Call::Flash);
  EXPECT_EQ(flash.place.frameY, flash.place.traceY + 1);
  EXPECT_EQ(display.events[36].call, Call::Trace);
  EXPECT_EQ(display.events[36].x, display.events[34].x);  // the last position above the surface
}

// Near the right edge (fx > 618 × xScale) no frame is placed: only trace points, and at impacts the flash,
// which sounds the tone alone.
TEST(Display, PastTheEdgeOnlyTracePoints) {
  Simulation sim = test::makeSimulation({100, 100, 100, {{0, .85f, .35f, 0, 50, 100, 0}}});
  sim.settings.animate = true;
  RunOptions options;
  options.screen = test::unitScale();
  options.screen->pixelsPerFootX = Single(1000);  // X = 0.61 lies on pixel 622
  RandomGenerator random;
  RecordingDisplay display(sim);
  test::runShown(sim, random, display, options);
  int frames = 0;
  for (const test::Event& e : display.events) {
    if (e.call == Call::Frame) {
      ++frames;
      EXPECT_FALSE(e.place.pastEdge);
      EXPECT_LE(e.place.frameX, 618);
    }
    if (e.call == Call::Flash) {
      EXPECT_TRUE(e.place.pastEdge);
      break;
    }
  }
  EXPECT_EQ(frames, 6);  // x = 0.1 .. 0.6 (pixels 112 .. 612); from 0.7 on beyond 618
}

// spriteYOffset: 7; screenY - 1 when screenY < 8; 9 on a rising cell when screenY > 10. In the demonstration:
// 5, or screenY - 1 when screenY < 6, and on a rising cell the frame (not the trace point) INT(4 × xScale)
// further left and INT(2 × yScale) higher, the impact flash at the flight place.
struct OffsetCase {
  const char* name;
  bool demo;
  bool rising;
  int startYHigh;  // the top of the drawing: screenY = CINT(startYHigh - y + 10)
  int frameDx, frameDy, offset;
};

TEST(Display, SpriteOffsets) {
  const OffsetCase cases[] = {
      {"descending, low on the screen", false, false, 150, 0, 0, 7},
      {"rising, low on the screen", false, true, 150, 0, 0, 9},
      {"high on the screen", false, false, 90, 0, 0, -1},  // screenY - 1
      {"demonstration, descending", true, false, 150, 0, 0, 5},
      {"demonstration, rising", true, true, 150, -4, -3, 5},  // xScale 1, yScale 1.75: INT(4), INT(3.5)
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A rock released at 100 over a cell far below it, so that the first steps are in the air.
    test::SlopeSpec slope{50, 100, c.startYHigh, {{0, .85f, .35f, 0, 0, 100, c.rising ? 10 : -10}}};
    Simulation sim = test::makeSimulation(slope, {1, 1, 1, 0});
    sim.slope.startYLow = 100;
    sim.settings.startYStep = 0;
    sim.settings.animate = true;
    RunOptions options;
    options.screen = test::unitScale();
    options.screen->yScale = c.demo ? Single(1.75) : Single(1);
    options.demonstrationPlacement = c.demo;
    RandomGenerator random;
    RecordingDisplay display(sim);
    test::runShown(sim, random, display, options);
    const test::Event& frame = display.events[1];
    ASSERT_EQ(frame.call, Call::Frame);
    const int sy = frame.state.screenY;
    const int offset = c.offset < 0 ? sy - 1 : c.offset;
    if (c.offset < 0) {
      EXPECT_LT(sy, 8);
    }
    EXPECT_EQ(frame.state.spriteYOffset.value(), static_cast<float>(offset));
    EXPECT_EQ(frame.place.traceY, sy - offset);
    EXPECT_EQ(frame.place.frameY, sy - offset + c.frameDy);
    EXPECT_EQ(frame.place.frameX, frame.state.screenX + c.frameDx);
    for (const test::Event& e : display.events)
      if (e.call == Call::Flash) {
        EXPECT_EQ(e.place.frameY, e.place.traceY + (c.demo ? c.frameDy : 1));
        break;
      }
  }
}

// x and y are not reset when a rock enters the next cell: the first sample there is taken where the last
// step left the rock, beyond the old cell's end. On a slope whose last cell ends just after, that sample
// falls outside the path profile's columns (error 9).
TEST(RunErrors, FirstSampleInTheNextCell) {
  Simulation sim = test::makeSimulation({11, 3, 3, {{0, .85f, .35f, 0, 0, 10, 0}, {0, .85f, .35f, 10, 0, 11, 20}}}, {1, 1, 30, 0});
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
