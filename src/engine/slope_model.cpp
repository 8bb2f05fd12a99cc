// The slope and rock model: its derived values and the set-up operations on a Simulation.
#include <algorithm>

#include "engine/simulation.h"

namespace rs {

// Index 0 passes although it holds no cell, while N + 1 is refused although the array has that
// element: only its beginX is meant to be read, through beginXOf.
const SlopeCell& SlopeProfile::cell(int i) const {
  if (i < 0 || i > static_cast<int>(cellCount) || i >= static_cast<int>(cells.size())) raise(err::SubscriptOutOfRange);
  return cells[static_cast<size_t>(i)];
}

SlopeCell& SlopeProfile::cell(int i) { return const_cast<SlopeCell&>(static_cast<const SlopeProfile&>(*this).cell(i)); }

int SlopeProfile::beginXOf(int i) const {
  if (i < 0 || i > static_cast<int>(cellCount) + 1 || i >= static_cast<int>(cells.size()))
    raise(err::SubscriptOutOfRange);
  return cells[static_cast<size_t>(i)].beginX;
}

// Sets these six values and nothing else, so stores left from an earlier run need clearRunStores.
void setRunDefaults(Simulation& sim) {
  sim.analysis.speedMin = 1000;
  sim.settings.startVX = 1;
  sim.settings.startVY = -1;
  sim.rock.density = 165;
  sim.settings.rockCount = 100;
  sim.rock.shape = shapeSphere;
}

// A sphere of diameter 2 at density 165 gets radius 1, mass 165 / 7.64 = 21.6 and inertia 21.6 /
// 2.5 = 8.64.
void computeRockProperties(RockSpec& rock, Single diameter, Single thickness, int cylinderLength) {
  const Ext density = static_cast<int>(rock.density);
  switch (static_cast<int>(rock.shape)) {
    case shapeDisk:
      rock.radius = diameter * sgl(0.5);
      rock.thickness = thickness;
      rock.mass = density * sq(rock.radius) * rock.thickness / sgl(10.19);
      rock.inertia = sq(rock.radius) * rock.mass / 2;
      break;
    case shapeCylinder: {
      rock.cylinderRadius = diameter * sgl(0.5);
      rock.cylinderLength = cylinderLength;
      const Ext length = static_cast<int>(rock.cylinderLength);
      // For a cylinder the radius is half the length, not half the diameter; cylinderRadius keeps
      // the latter. A length of 0 therefore makes cellLoaded fail with error 11.
      rock.radius = length / 2;
      rock.mass = density * sq(rock.cylinderRadius) * length / sgl(10.19);
      rock.inertia = sq(rock.cylinderRadius) * rock.mass / 4 + sq(length) * rock.mass / 12;
      break;
    }
    case shapeSphere:
      rock.radius = diameter * sgl(0.5);
      rock.mass = density * cube(rock.radius) / sgl(7.64);
      rock.inertia = sq(rock.radius) * rock.mass / sgl(2.5);
      break;
    default: break;  // no size questions, nothing computed
  }
}

Ext rockWeight(const RockSpec& rock) { return intf(rock.mass * 32); }

void createCellArrays(Simulation& sim) {
  const int n = sim.slope.cellCount;
  if (n < 0) raise(err::SubscriptOutOfRange);
  // Checked before anything is allocated: a cellCount of 32767 ends in error 6 with the old arrays
  // intact.
  const int beginXTop = checkInt16(n + 1);  // the array of beginX runs to N + 1
  sim.slope.cells.assign(static_cast<size_t>(beginXTop) + 1, SlopeCell{});
  sim.cellStats.assign(static_cast<size_t>(n) + 1, CellStats{});
}

void computeStartYStep(Simulation& sim) {
  const int span = checkInt16(static_cast<int>(sim.slope.startYHigh) - static_cast<int>(sim.slope.startYLow));
  sim.settings.startYStep = dv(span, static_cast<int>(sim.settings.rockCount));
}

void cellLoaded(Simulation& sim, int i, const SlopeCell& loaded) {
  SlopeCell& c = sim.slope.cell(i);
  c = loaded;
  c.roughnessAngle = atn(dv(c.roughness, sim.rock.radius));
  const int analysisX = sim.slope.analysisX;
  // The interval is open at its start, so a position on the boundary of two adjoining cells
  // belongs to the one that ends there: with cells 0..50 and 50..100, 50 falls in the first. It
  // also guarantees a width above 0 for the division below.
  if (c.beginX < analysisX && analysisX <= c.endX) {
    const Single r = Ext(checkInt16(analysisX - c.beginX)) / Ext(checkInt16(c.endX - c.beginX));
    const Ext drop = checkInt16(c.beginY - c.endY);
    sim.derived.analysisSurfaceY = Ext(static_cast<int>(c.beginY)) - r * drop;
    // Rounds the extended expression again instead of the stored single, which has already been
    // rounded once. Falling from 100 to 85 with r = 0.5 gives 92.5, and cint takes the half to the
    // even 92.
    sim.derived.analysisSurfaceYInt = cint(Ext(static_cast<int>(c.beginY)) - r * drop);
  }
}

// Needs the last cell loaded. With a cellCount of 0 it reads element 0, whose endX of 0 leads to
// error 11 at columnScale.
void slopeComplete(Simulation& sim) {
  const int lastEndX = sim.slope.cell(sim.slope.cellCount).endX;
  // An endX of 250 gives 26 intervals and a table of 28 entries, 0..27.
  sim.derived.stopIntervalCount = cint(Ext(lastEndX) / 10 + 1);
  sim.derived.columnScale = dv(60, lastEndX);
  const int top = checkInt16(static_cast<int>(sim.derived.stopIntervalCount) + 1);
  if (top < 0) raise(err::SubscriptOutOfRange);
  sim.stops.count.assign(static_cast<size_t>(top) + 1, Int16());
}

// Assigning a fresh AnalysisStats also puts speedMin back to 1000. The vectors are filled rather
// than replaced, so their sizes from the set-up stay valid.
void clearRunStores(Simulation& sim) {
  sim.rockState = RockState{};
  sim.analysis = AnalysisStats{};
  std::fill(sim.cellStats.begin(), sim.cellStats.end(), CellStats{});
  sim.path = PathProfile{};
  std::fill(sim.stops.count.begin(), sim.stops.count.end(), Int16());
}

}  // namespace rs
