// The flight of a rock and its contact, step by step, through what the engine reports at every flight
// step.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/impact.h"
#include "engine_fixtures.h"

namespace rs {
namespace {

using test::RecordingObserver;

long double L(float f) { return f; }
float F(long double v) { return static_cast<float>(v); }

// The example: a rock released at (0, 100) with vx 1 and vy -1 over a cell from (0, 50)
// to (100, 0), cellGradient 0.5.
class FlightExample : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = test::makeSimulation({100, 100, 100, {{0, .85f, .35f, 0, 50, 100, 0}}}, {1, 1, 1, -1});
    RecordingObserver observer(sim);
    RandomGenerator random;
    runSimulation(sim, random, observer);
    traces = observer.flightSteps(1);
  }

  // The step times as the engine forms them: flightTime = flightTime + 0.1, each sum rounded to single.
  static float stepTime(int k) {
    float t = 0;
    for (int i = 0; i < k; ++i) t = F(L(t) + L(.1f));
    return t;
  }
  static float yAt(float t) { return F(L(-1.0f) * L(t) - 16 * (L(t) * L(t)) + 100); }
  static long double surfaceAt(float x) { return 50 - (L(x) - 0) * L(.5f); }

  Simulation sim;
  std::vector<test::Event> traces;
};

// Given the release, we should see 17 steps above the surface line and the impact at the 18th (t = 1.8).
TEST_F(FlightExample, StepsUntilTheSurface) {
  ASSERT_GE(traces.size(), 19u);
  EXPECT_FLOAT_EQ(traces[0].state.x.value(), 0.1f);
  EXPECT_EQ(traces[0].state.y.value(), yAt(stepTime(1)));
  EXPECT_NEAR(traces[0].state.y.value(), 99.74, 1e-5);
  for (int k = 1; k <= 18; ++k) {
    SCOPED_TRACE(k);
    const test::Event& e = traces[static_cast<size_t>(k - 1)];
    EXPECT_EQ(e.state.flightTime.value(), stepTime(k));
    EXPECT_EQ(e.state.x.value(), F(L(1.0f) * L(stepTime(k)) + 0));
    EXPECT_EQ(e.state.y.value(), yAt(stepTime(k)));
    EXPECT_EQ(e.state.cellIndex, 1);
    const bool above = L(e.state.y.value()) > surfaceAt(e.state.x.value());
    EXPECT_EQ(above, k < 18);
  }
  EXPECT_NEAR(traces[16].state.y.value(), 52.06, 1e-4);  // t = 1.7, above 49.15
  EXPECT_NEAR(static_cast<double>(surfaceAt(traces[16].state.x.value())), 49.15, 1e-5);
  EXPECT_NEAR(traces[17].state.y.value(), 46.36, 1e-4);  // t = 1.8, below 49.1
  EXPECT_NEAR(static_cast<double>(surfaceAt(traces[17].state.x.value())), 49.1, 1e-5);
}

// The contact: step back to 1.7, the fine search stops at 1.76 (at 1.75 the rock is still above), the contact
// is placed at 1.755 on the surface line, vy = -1 - 32 × 1.755 = -57.16; the rebound follows from there.
TEST_F(FlightExample, ContactAndRebound) {
  float t = F(L(stepTime(18)) - L(.1f));
  EXPECT_EQ(t, stepTime(17));
  float before = t;
  for (;;) {
    t = F(L(t) + L(.01f));
    const float y = F(L(-1.0f) * L(t) - 16 * (L(t) * L(t)) + 100);
    const float x = F(L(1.0f) * L(t) + 0);
    if (L(y) <= surfaceAt(x)) break;
    before = t;
  }
  EXPECT_NEAR(before, 1.75, 1e-5);
  EXPECT_NEAR(yAt(before), 49.25, 1e-4);
  EXPECT_NEAR(t, 1.76, 1e-5);
  EXPECT_NEAR(yAt(t), 48.68, 5e-3);
  const float contactTime = F(L(t) - L(.005f));
  const float contactX = F(L(1.0f) * L(contactTime) + 0);
  const float contactY = F(surfaceAt(contactX));
  const float contactVY = F(L(-1.0f) - 32 * L(contactTime));
  EXPECT_NEAR(contactTime, 1.755, 1e-5);
  EXPECT_NEAR(contactY, 50 - 1.755 / 2, 1e-5);
  EXPECT_NEAR(contactVY, -57.16, 1e-3);

  // The first step after the contact: a bounce (the flight was far longer than the radius), so the new
  // segment starts at the contact, with the rebound computed from the contact's velocity and the
  // program's first random number.
  const test::Event& next = traces[18];
  EXPECT_EQ(next.state.launchX.value(), contactX);
  EXPECT_EQ(next.state.launchY.value(), contactY);
  EXPECT_EQ(next.state.flightTime.value(), .1f);
  RandomGenerator random;
  const ReboundValues r = computeRebound(Single::fromFloat(1), Single::fromFloat(contactVY), Single(Ext(1) / Ext(.5f)),
                                         sim.rockState.cellAngle.value() == 0 ? Single() : Single(std::atan(.5L)),
                                         sim.slope.cell(1), sim.rock, random);
  EXPECT_EQ(next.state.vx.value(), r.vx.value());
  EXPECT_EQ(next.state.vy.value(), r.vy.value());
  EXPECT_EQ(next.state.spin.value(), r.spin.value());
  EXPECT_NEAR(r.impactSpeed.value(), std::sqrt(57.16 * 57.16 + 1), 1e-3);
}

// A cell end crossed 0.4 ft below endY is a cell exit; 0.6 ft below it is an impact on the cell the rock
// leaves. The rock is released at (0, 16) with vx 10 over a level cell at 0 ending at X = 10, so that it
// reaches the end at t = 1 with exitY = 16 + vy - 16 = vy.
struct CellEndCase {
  float vy;
  bool exits;
};

class CellEnd : public ::testing::TestWithParam<CellEndCase> {};

TEST_P(CellEnd, ToleranceOfHalfAFoot) {
  const CellEndCase c = GetParam();
  Simulation sim = test::makeSimulation({15, 16, 16, {{0, .85f, .35f, 0, 0, 10, 0}, {0, .85f, .35f, 10, 0, 20, -40}}},
                                        {1, 1, 10, c.vy});
  RandomGenerator random;
  RecordingObserver observer(sim, &random);
  runSimulation(sim, random, observer);
  const std::vector<test::Event> traces = observer.flightSteps(1);
  // The pass that crosses X = 10 draws nothing; the trace before it is the ninth step, still in cell 1.
  ASSERT_GE(traces.size(), 11u);
  EXPECT_EQ(traces[8].state.cellIndex, 1);
  EXPECT_NEAR(traces[8].state.flightTime.value(), .9, 1e-6);
  size_t first2 = 0;
  while (first2 < traces.size() && traces[first2].state.cellIndex == 1) ++first2;
  ASSERT_LT(first2, traces.size());
  const test::Event& next = traces[first2];
  RandomGenerator oneDraw;
  oneDraw.next();
  if (c.exits) {
    // Straight on into cell 2 from (10, exitY) with vy advanced to the end; no contact, no random number.
    EXPECT_EQ(first2, 9u);
    EXPECT_EQ(next.randomState, RandomGenerator::startSeed);
    EXPECT_EQ(static_cast<int>(sim.cellStats[1].exitCount), 1);
    EXPECT_EQ(static_cast<int>(sim.cellStats[1].exitHeightSum), 0);  // CINT(-0.4)
    EXPECT_EQ(next.state.launchX.value(), 10.0f);
    EXPECT_EQ(next.state.launchY.value(), F(L(c.vy) * 1 - 16 * 1 + 16));
    EXPECT_EQ(next.state.vy.value(), F(L(c.vy) - 32));
    EXPECT_EQ(static_cast<int>(sim.cellStats[1].exitSpeedMax),
              static_cast<int>(std::lrint(std::sqrt(std::pow(c.vy - 32.0, 2) + 100))));
  } else {
    // An impact on cell 1's line (one contact, one random number, drawing nothing), found from the step
    // before the end; the rebound then carries the rock over the end, from a launch point on the line.
    EXPECT_EQ(first2, 9u);
    EXPECT_EQ(next.randomState, oneDraw.state());
    EXPECT_EQ(static_cast<int>(sim.cellStats[1].exitCount), 1);
    EXPECT_EQ(next.state.launchX.value(), 10.0f);
    EXPECT_GT(next.state.launchY.value(), 0.0f);  // above the line after the bounce, not 0.6 below it
    EXPECT_NE(next.state.vy.value(), F(L(c.vy) - 32));
  }
}

INSTANTIATE_TEST_SUITE_P(ExitOrImpact, CellEnd, ::testing::Values(CellEndCase{-.4f, true}, CellEndCase{-.6f, false}));

// A rock flying off a level cell: leaving the last cell in the air ends the rock without a stopping place, its
// exit still recorded for the last cell. Released at (0, 100) with vx 20 and vy 0 over (0, 0)-(20, 0): it
// crosses the analysis position X = 10 at t = 0.5 (y = 96, vy = -16) and the cell's end at t = 1 (y = 84,
// vy = -32). No contact, so no random number.
TEST(WholeRun, FlightOffALevelCell) {
  Simulation sim = test::makeSimulation({10, 100, 100, {{.5f, .85f, .35f, 0, 0, 20, 0}}}, {2, 3, 20, 0});
  RandomGenerator random;
  RunObserver none;
  runSimulation(sim, random, none);
  const AnalysisStats& a = sim.analysis;
  EXPECT_EQ(static_cast<int>(a.passCount), 3);
  EXPECT_EQ(static_cast<int>(a.speedMax), 26);  // CINT(SQR(16^2 + 20^2)) = CINT(25.61)
  EXPECT_EQ(static_cast<int>(a.speedMin), 26);
  EXPECT_EQ(static_cast<int>(a.heightMax), 96);
  EXPECT_EQ(static_cast<int>(a.heightSum), 288);
  EXPECT_EQ(a.speedSum.value(), 78.0f);
  EXPECT_EQ(a.speedSqSum.value(), 3 * 676.0f);
  EXPECT_EQ(a.spinAtSpeedMax.value(), 20.0f);  // startVX / radius, the rock never touched the slope
  EXPECT_EQ(static_cast<int>(a.heightHistogram[96]), 3);
  EXPECT_EQ(static_cast<int>(a.speedHistogram[26]), 3);
  const CellStats& cell = sim.cellStats[1];
  EXPECT_EQ(static_cast<int>(cell.exitCount), 3);
  EXPECT_EQ(static_cast<int>(cell.exitSpeedMax), 38);  // CINT(SQR(32^2 + 20^2)) = CINT(37.74)
  EXPECT_EQ(static_cast<int>(cell.exitHeightMax), 84);
  EXPECT_EQ(static_cast<int>(cell.exitHeightSum), 252);
  EXPECT_EQ(cell.exitSpeedSum.value(), 114.0f);
  EXPECT_EQ(cell.exitSpeedSqSum.value(), 3 * 1444.0f);
  for (Int16 n : sim.stops.count) EXPECT_EQ(static_cast<int>(n), 0);
  // The path profile: samples at t = 0, 0.1, ..., 0.9, x = 20 t in column INT(3 x) = 6k, with the height
  // CINT(100 - 16 t^2) and the speed CINT(SQR((32 t)^2 + 400)).
  const int heights[] = {100, 100, 99, 99, 97, 96, 94, 92, 90, 87};
  const int speeds[] = {20, 20, 21, 22, 24, 26, 28, 30, 32, 35};
  for (int c = 0; c < pathColumnCount; ++c) {
    SCOPED_TRACE(c);
    const bool sampled = c % 6 == 0 && c <= 54;
    EXPECT_EQ(static_cast<int>(sim.path.heightMax[static_cast<size_t>(c)]), sampled ? heights[c / 6] : 0);
    EXPECT_EQ(static_cast<int>(sim.path.speedMax[static_cast<size_t>(c)]), sampled ? speeds[c / 6] : 0);
  }
  EXPECT_EQ(random.state(), RandomGenerator::startSeed);
}

}  // namespace
}  // namespace rs
