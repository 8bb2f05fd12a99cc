// The hop test, rolling steps and the stop test, on smooth slopes (roughness 0) where the path can
// be followed by reasoning.
#include <gtest/gtest.h>

#include "engine_fixtures.h"

namespace rs {
namespace {

using test::RecordingObserver;

struct Recorded {
  Simulation sim;
  std::vector<test::Event> traces;
};

Recorded roll(const test::SlopeSpec& slope, const test::RunSpec& run) {
  Recorded r{test::makeSimulation(slope, run), {}};
  RandomGenerator random;
  RecordingObserver observer(r.sim, &random);
  runSimulation(r.sim, random, observer);
  r.traces = observer.flightSteps(1);
  return r;
}

// The launch points of the segments, in order, with the first trace of each.
std::vector<test::Event> segments(const std::vector<test::Event>& traces) {
  std::vector<test::Event> out;
  for (const test::Event& e : traces)
    if (out.empty() || e.state.launchX.value() != out.back().state.launchX.value() ||
        e.state.cellIndex != out.back().state.cellIndex)
      out.push_back(e);
  return out;
}

// A sphere of radius 2 set down on a level cell at 5 ft/s flies only 0.005 s before each contact, far less
// than its radius: every contact is a rolling step, and the launch point moves on by one radius, 0, 2, 4. The
// step from 4 would pass the analysis position 5: the rock is measured there with crossing time 0 (height
// 0 above the surface, the segment's own velocity) and rolls on from 5 to 7.
TEST(RollingStep, MeasuredAtTheAnalysisPosition) {
  const Recorded r = roll({5, 0, 0, {{0, .95f, .3f, 0, 0, 20, 0}}}, {4, 1, 5, 0});
  const std::vector<test::Event> segs = segments(r.traces);
  ASSERT_GE(segs.size(), 5u);
  EXPECT_EQ(segs[0].state.launchX.value(), 0.0f);
  EXPECT_EQ(segs[1].state.launchX.value(), 2.0f);
  EXPECT_EQ(segs[2].state.launchX.value(), 4.0f);
  EXPECT_EQ(segs[3].state.launchX.value(), 7.0f);
  EXPECT_EQ(segs[3].state.launchY.value(), 0.0f);
  EXPECT_EQ(static_cast<int>(segs[2].analysis.passCount), 0);
  EXPECT_EQ(static_cast<int>(segs[3].analysis.passCount), 1);
  const AnalysisStats& a = r.sim.analysis;
  EXPECT_EQ(static_cast<int>(a.passCount), 1);
  EXPECT_EQ(static_cast<int>(a.heightSum), 0);
  EXPECT_EQ(static_cast<int>(a.heightHistogram[0]), 1);
  const long double vx = segs[2].state.vx.value(), vy = segs[2].state.vy.value();
  const int speedA = static_cast<int>(std::lrint(std::sqrt(static_cast<double>(vx * vx + vy * vy))));
  EXPECT_EQ(static_cast<int>(a.speedMax), speedA);
  EXPECT_EQ(static_cast<int>(a.speedHistogram[static_cast<size_t>(speedA)]), 1);
  EXPECT_EQ(a.spinAtSpeedMax.value(), segs[2].state.spin.value());
}

// The same rock on a cell ending at X = 9: from the launch point 8 the step would pass the end, so the rock
// leaves the cell at its end point with the segment's velocity; the exit is recorded with height 0; no rebound
// is computed and no random number drawn.
TEST(RollingStep, OverTheCellEnd) {
  const Recorded r = roll({15, 0, 0, {{0, .95f, .3f, 0, 0, 9, 0}, {0, .95f, .3f, 9, 0, 20, 0}}}, {4, 1, 5, 0});
  const std::vector<test::Event> segs = segments(r.traces);
  size_t i = 0;
  while (i < segs.size() && segs[i].state.cellIndex == 1) ++i;
  ASSERT_LT(i, segs.size());
  ASSERT_GE(i, 1u);
  const test::Event& last1 = segs[i - 1];
  const test::Event& first2 = segs[i];
  EXPECT_EQ(last1.state.launchX.value(), 8.0f);
  EXPECT_EQ(first2.state.launchX.value(), 9.0f);
  EXPECT_EQ(first2.state.launchY.value(), 0.0f);
  EXPECT_EQ(first2.state.vx.value(), last1.state.vx.value());
  EXPECT_EQ(first2.state.vy.value(), last1.state.vy.value());
  EXPECT_EQ(first2.state.spin.value(), last1.state.spin.value());
  EXPECT_EQ(first2.randomState, last1.randomState);
  const CellStats& c = r.sim.cellStats[1];
  EXPECT_EQ(static_cast<int>(c.exitCount), 1);
  EXPECT_EQ(static_cast<int>(c.exitHeightSum), 0);
  const long double vx = last1.state.vx.value(), vy = last1.state.vy.value();
  EXPECT_EQ(static_cast<int>(c.exitSpeedMax),
            static_cast<int>(std::lrint(std::sqrt(static_cast<double>(vx * vx + vy * vy)))));
}

// A rock that flies into a steep rising cell head-on rebounds with vx < 0 and stops at the contact point,
// although its impact speed is above 30 ft/s: released at (0, 3) at 30 ft/s over a level cell to X = 10, it
// leaves that cell in the air and meets the face rising from (10, 0) to (11, 20) just after X = 10. (The
// first sample in the face's cell is taken where the last step left the rock, X = 12: a slope ending at 11
// would put that sample in graph column 65, outside the path profile; this one goes on to X = 40.)
TEST(StopTest, HeadOnIntoARisingCell) {
  const Recorded r =
      roll({30, 3, 3, {{0, .85f, .35f, 0, 0, 10, 0}, {0, .85f, .35f, 10, 0, 11, 20}, {0, .85f, .35f, 11, 20, 40, 20}}},
           {1, 1, 30, 0});
  EXPECT_EQ(static_cast<int>(r.sim.cellStats[1].exitCount), 1);
  EXPECT_LT(r.sim.rockState.vx.value(), 0.0f);
  EXPECT_GT(r.sim.rockState.launchX.value(), 10.0f);
  EXPECT_LT(r.sim.rockState.launchX.value(), 11.0f);
  EXPECT_EQ(static_cast<int>(r.sim.stops.count[1]), 1);
  EXPECT_EQ(static_cast<int>(r.sim.analysis.passCount), 0);
}

// A rock set down on a level cell at its defaults (vx 1, vy -1) meets the surface after 0.005 s at 1.5 ft/s:
// a rolling step to X = 0.5 (one radius), then the stop test stops it there (impact speed below 3).
TEST(StopTest, SlowRockStopsAfterOneRadius) {
  const Recorded r = roll({50, 0, 0, {{0, .85f, .35f, 0, 0, 100, 0}}}, {1, 1, 1, -1});
  EXPECT_EQ(r.sim.rockState.launchX.value(), 0.5f);
  EXPECT_EQ(static_cast<int>(r.sim.stops.count[0]), 1);
  RandomGenerator oneDraw;
  oneDraw.next();
  ASSERT_EQ(r.traces.size(), 1u);  // the one step, at the impact
}

}  // namespace
}  // namespace rs
