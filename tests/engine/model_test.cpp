// The model: rock properties, cell loaded, slope complete, and the set-up values.
#include <gtest/gtest.h>

#include "engine/simulation.h"
#include "engine_fixtures.h"

namespace rs {
namespace {

struct RockCase {
  const char* name;
  int shape;
  float diameter, thickness;
  int length;
  float radius, mass, inertia;  // expected: the radius exact, mass and inertia as worked out by hand
  long double weight;
};

// Given the entered sizes of each shape at 165 lb/ft³, we should get the radius, mass, inertia and weight worked
// out by hand for each.
TEST(RockProperties, WorkedExamples) {
  const RockCase cases[] = {
      {"sphere 2 ft", shapeSphere, 2, 0, 0, 1, 21.597f, 8.639f, 691},
      {"disk 2 ft x 0.5 ft", shapeDisk, 2, .5f, 0, 1, 8.096f, 4.048f, 259},
      {"cylinder 2 ft x 4 ft", shapeCylinder, 2, 0, 4, 2, 64.769f, 102.55f, 2072},
  };
  for (const RockCase& c : cases) {
    SCOPED_TRACE(c.name);
    RockSpec rock;
    rock.shape = c.shape;
    rock.density = 165;
    computeRockProperties(rock, Single::fromFloat(c.diameter), Single::fromFloat(c.thickness), c.length);
    EXPECT_EQ(rock.radius.value(), c.radius);
    EXPECT_NEAR(rock.mass.value(), c.mass, 0.0006);
    EXPECT_NEAR(rock.inertia.value(), c.inertia, 0.006);
    EXPECT_EQ(rockWeight(rock), c.weight);
  }
}

// Weights past 32 bits and past 64 bits: INT(mass × 32) exactly, a whole number that never wraps.
TEST(RockProperties, WeightOfBigRocksIsExact) {
  struct Case {
    const char* name;
    int shape, density;
    float diameter;
    int length;
    long double weight;
  } const cases[] = {
      {"sphere 300 ft at 165", shapeSphere, 165, 300, 0, 2332460800.0L},
      {"cylinder 50 ft x 50 ft at 32767", shapeCylinder, 32767, 50, 50, 3215603712.0L},
      {"sphere 2E+05 ft at 32767", shapeSphere, 32767, 2e5f, 0, 137243979274069737472.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RockSpec rock;
    rock.shape = c.shape;
    rock.density = c.density;
    computeRockProperties(rock, Single::fromFloat(c.diameter), Single(), c.length);
    EXPECT_EQ(rockWeight(rock), c.weight);
  }
}

// The formulas as written, each rounded to single when stored: mass = (density × r·r·r) / 7.64 and so on.
TEST(RockProperties, StoredAsSinglesFromExtendedFormulas) {
  RockSpec sphere;
  sphere.shape = shapeSphere;
  sphere.density = 165;
  computeRockProperties(sphere, Single(2));
  EXPECT_EQ(sphere.mass.value(), static_cast<float>(165.0L / static_cast<long double>(7.64f)));
  EXPECT_EQ(sphere.inertia.value(), static_cast<float>(static_cast<long double>(sphere.mass.value()) / 2.5L));

  RockSpec cylinder;
  cylinder.shape = shapeCylinder;
  cylinder.density = 165;
  computeRockProperties(cylinder, Single(2), Single(), 4);
  EXPECT_EQ(cylinder.cylinderRadius.value(), 1.0f);
  EXPECT_EQ(static_cast<int>(cylinder.cylinderLength), 4);
  const long double m = cylinder.mass.value();
  EXPECT_EQ(cylinder.inertia.value(), static_cast<float>(m / 4 + 16 * m / 12));
}

// A shape without size questions (0, 4..255) computes nothing: the radius stays 0.
TEST(RockProperties, OtherShapeComputesNothing) {
  RockSpec rock;
  rock.shape = 4;
  rock.density = 165;
  computeRockProperties(rock, Single(2), Single(1), 3);
  EXPECT_EQ(rock.radius.value(), 0.0f);
  EXPECT_EQ(rock.mass.value(), 0.0f);
}

test::SlopeSpec oneCell(int analysisX, int bx, int by, int ex, int ey) {
  return {analysisX, 0, 0, {{.5f, .85f, .35f, bx, by, ex, ey}}};
}

struct ElevationCase {
  const char* name;
  test::SlopeSpec slope;
  float surfaceY;
  int surfaceYInt;
};

// Given the analysis position on, at the end of, or outside the cells, we should get the surface elevation
// there or the start value 0.
TEST(CellLoaded, AnalysisElevation) {
  const ElevationCase cases[] = {
      {"rising cell (100,10)-(110,20) at 105", oneCell(105, 100, 10, 110, 20), 15, 15},
      {"descending cell (0,50)-(100,0) at 25", oneCell(25, 0, 50, 100, 0), 37.5f, 38},  // CINT(37.5) = 38 (even)
      {"at the cell's endX takes its endY", oneCell(100, 0, 50, 100, 7), 7, 7},
      {"at beginX(1): no cell qualifies", oneCell(0, 0, 50, 100, 0), 0, 0},
      {"beyond endX(N): no cell qualifies", oneCell(120, 0, 50, 100, 0), 0, 0},
      {"a later qualifying cell overwrites",
       {50, 0, 0, {{0, .8f, .3f, 0, 100, 100, 0}, {0, .8f, .3f, 40, 10, 60, 20}}},
       15,
       15},
      {"halves go to the even neighbour", oneCell(1, 0, 0, 4, 10), 2.5f, 2},
  };
  for (const ElevationCase& c : cases) {
    SCOPED_TRACE(c.name);
    Simulation sim = test::makeSimulation(c.slope);
    EXPECT_EQ(sim.derived.analysisSurfaceY.value(), c.surfaceY);
    EXPECT_EQ(static_cast<int>(sim.derived.analysisSurfaceYInt), c.surfaceYInt);
  }
}

// roughnessAngle = ATN(roughness / radius) with the radius current when the cell is loaded; 0 for a smooth cell.
TEST(CellLoaded, RoughnessAngle) {
  Simulation sim = test::makeSimulation({50, 0, 0, {{.5f, .85f, .35f, 0, 10, 100, 0}, {0, .85f, .35f, 100, 0, 110, 0}}},
                                        {2});  // radius 1
  EXPECT_EQ(sim.slope.cell(1).roughnessAngle.value(), static_cast<float>(std::atan(static_cast<long double>(.5f))));
  EXPECT_EQ(sim.slope.cell(2).roughnessAngle.value(), 0.0f);
}

// A radius of 0 (a shape without size questions) divides by zero when the cells are loaded.
TEST(CellLoaded, RadiusZeroIsDivisionByZero) {
  Simulation sim;
  setRunDefaults(sim);
  sim.slope.cellCount = 1;
  createCellArrays(sim);
  SlopeCell cell;
  cell.roughness = Single(0);
  cell.endX = 10;
  try {
    cellLoaded(sim, 1, cell);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::DivisionByZero);
  }
}

// endX(N) = 95 gives stopIntervalCount CINT(10.5) = 10 and a stopping-place table 0..11; columnScale 60 / 95.
TEST(SlopeComplete, StopIntervalsAndColumnScale) {
  Simulation sim = test::makeSimulation(oneCell(50, 0, 50, 95, 0));
  EXPECT_EQ(static_cast<int>(sim.derived.stopIntervalCount), 10);
  EXPECT_EQ(sim.stops.count.size(), 12u);
  EXPECT_EQ(sim.derived.columnScale.value(), 60.0f / 95.0f);
  EXPECT_EQ(sim.cellStats.size(), 2u);
  EXPECT_EQ(sim.slope.cells.size(), 3u);  // beginX runs to N + 1
  EXPECT_EQ(sim.slope.beginXOf(2), 0);
}

TEST(SlopeComplete, LastEndXZeroIsDivisionByZero) {
  Simulation sim;
  setRunDefaults(sim);
  sim.slope.cellCount = 0;  // passes the reader; fails here
  createCellArrays(sim);
  try {
    slopeComplete(sim);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::DivisionByZero);
  }
}

int errorOf(void (*f)(Simulation&), Simulation& sim) {
  try {
    f(sim);
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

TEST(CreateCellArrays, NegativeCellCountIsSubscriptError) {
  Simulation sim;
  sim.slope.cellCount = -1;
  EXPECT_EQ(errorOf(createCellArrays, sim), err::SubscriptOutOfRange);
  // Reading: the array of beginX runs to N + 1, which leaves 16 bits for N = 32767.
  sim.slope.cellCount = 32767;
  EXPECT_EQ(errorOf(createCellArrays, sim), err::Overflow);
}

// startYStep = (startYHigh - startYLow) / rockCount: with 100 and 120 and 100 rocks, 0.2, so that rock 1 starts
// at 100.2, rock 50 at 110 and rock 100 at 120.
TEST(StartYStep, ReleaseHeights) {
  Simulation sim;
  setRunDefaults(sim);
  sim.slope.startYLow = 100;
  sim.slope.startYHigh = 120;
  computeStartYStep(sim);
  EXPECT_EQ(sim.settings.startYStep.value(), 0.2f);
  auto launchY = [&](int k) { return Single(Ext(100) + Ext(k) * sim.settings.startYStep).value(); };
  EXPECT_EQ(launchY(1), 100.2f);
  EXPECT_EQ(launchY(50), 110.0f);
  EXPECT_EQ(launchY(100), 120.0f);

  sim.slope.startYLow = 120;  // descending heights
  sim.slope.startYHigh = 100;
  computeStartYStep(sim);
  EXPECT_EQ(sim.settings.startYStep.value(), -0.2f);

  sim.settings.rockCount = 0;
  EXPECT_EQ(errorOf(computeStartYStep, sim), err::DivisionByZero);
}

TEST(SetRunDefaults, Values) {
  Simulation sim;
  setRunDefaults(sim);
  EXPECT_EQ(static_cast<int>(sim.analysis.speedMin), 1000);
  EXPECT_EQ(sim.settings.startVX.value(), 1.0f);
  EXPECT_EQ(sim.settings.startVY.value(), -1.0f);
  EXPECT_EQ(static_cast<int>(sim.rock.density), 165);
  EXPECT_EQ(static_cast<int>(sim.settings.rockCount), 100);
  EXPECT_EQ(static_cast<int>(sim.rock.shape), shapeSphere);
}

// The cell accessors check their bounds: cells 0..N, beginX 0..N + 1.
TEST(SlopeProfile, IndexesAreChecked) {
  Simulation sim = test::makeSimulation(oneCell(50, 0, 50, 95, 0));
  EXPECT_NO_THROW(sim.slope.cell(0));
  EXPECT_NO_THROW(sim.slope.cell(1));
  EXPECT_THROW(sim.slope.cell(2), RunError);
  EXPECT_THROW(sim.slope.cell(-1), RunError);
  EXPECT_THROW(sim.slope.beginXOf(3), RunError);
}

}  // namespace
}  // namespace rs
