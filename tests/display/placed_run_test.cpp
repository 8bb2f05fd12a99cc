// The run screen's drawing of a run, placed with a scale of one pixel per foot: where each flight step
// puts the rock on the screen, the frames and the trace points in order, the impact flash, the edge limit
// and the offsets of the frame above the rock's position, in both placements.
#include <gtest/gtest.h>

#include <cmath>

#include "placement_fixture.h"

namespace rs {
namespace {

using test::Call;
using test::PlacementRecording;

// The flight example: a rock released at (0, 100) with vx 1 and vy -1 over a cell from (0, 50) to (100, 0),
// cellGradient 0.5, followed through its trace points.
class FlightExample : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = test::makeSimulation({100, 100, 100, {{0, .85f, .35f, 0, 50, 100, 0}}}, {1, 1, 1, -1});
    RunOptions options;
    options.screen = test::unitScale();
    PlacementRecording display(sim);
    RandomGenerator random;
    test::runShown(sim, random, display, options);
    traces = display.traces(1);
  }

  Simulation sim;
  std::vector<test::Event> traces;
};

// The screen position follows the transform while the rock is above the surface, and keeps the
// last position above it at the impact, where the trace point is drawn.
TEST_F(FlightExample, ScreenPositionAndTrace) {
  const test::Event& aboveStep = traces[16];
  EXPECT_EQ(static_cast<int>(aboveStep.state.screenX), static_cast<int>(std::nearbyint((1.7 * 1 + 12) * 1)));
  EXPECT_EQ(static_cast<int>(aboveStep.state.screenY),
            static_cast<int>(std::lrint((100 - aboveStep.state.y.value()) + 10)));
  EXPECT_EQ(aboveStep.state.spriteYOffset.value(), 7.0f);
  EXPECT_EQ(aboveStep.x, aboveStep.state.screenX);
  EXPECT_EQ(aboveStep.y, aboveStep.state.screenY - 7);
  const test::Event& impactStep = traces[17];
  EXPECT_EQ(impactStep.state.screenX, aboveStep.state.screenX);
  EXPECT_EQ(impactStep.state.screenY, aboveStep.state.screenY);
  // frame cycles 1, 2, 3, 4, 1, ...
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(traces[k].state.frame.value(), static_cast<float>(k % 4 + 1));
}

// Without a screen scale only the progress reaches the display: nothing is drawn.
TEST(PlacedRun, WithoutAScaleNothingIsDrawn) {
  Simulation sim = test::makeSimulation({50, 0, 0, {{0, .85f, .35f, 0, 0, 100, 0}}}, {1, 12});
  RandomGenerator random;
  PlacementRecording display(sim);
  test::runShown(sim, random, display);
  ASSERT_FALSE(display.events.empty());
  for (const test::Event& e : display.events) EXPECT_EQ(e.call, Call::RockStarted);
}

// The frame count goes on from rock to rock.
TEST(PlacedRun, FrameCountGoesOnFromRockToRock) {
  Simulation sim = test::makeSimulation({100, 100, 120, {{0, .85f, .35f, 0, 50, 100, 0}}}, {1, 100, 1, -1});
  RunOptions options;
  options.screen = test::unitScale();
  RandomGenerator random;
  PlacementRecording display(sim);
  test::runShown(sim, random, display, options);
  const std::vector<test::Event> first = display.traces(1), second = display.traces(2);
  EXPECT_EQ(second[0].state.frame.value(), std::fmod(first.back().state.frame.value(), 4.0f) + 1);
}

// With animation, each step above the surface shows a frame and then its trace point; the impact found in
// flight flashes the frame one row lower, then the trace point at the last position above the surface.
TEST(Display, AnimatedStepsAndImpactFlash) {
  Simulation sim = test::makeSimulation({100, 100, 100, {{0, .85f, .35f, 0, 50, 100, 0}}});
  sim.settings.animate = true;
  RunOptions options;
  options.screen = test::unitScale();
  RandomGenerator random;
  PlacementRecording display(sim);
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
  PlacementRecording display(sim);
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
    PlacementRecording display(sim);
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

}  // namespace
}  // namespace rs
