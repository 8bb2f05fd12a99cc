#pragma once
// A run set up in one call, for callers without screens (the batch runner, the benchmark, tests, fuzz
// targets). The steps come in the order the screen programs take them between their dialogs:
//
//   1. the run defaults (setRunDefaults), then the caller's choices of rock, rock count and start velocities;
//   2. the slope's header and the per-cell arrays (SlopeSource::readHeader);
//   3. the rock's properties from its shape, density and dimensions (computeRockProperties);
//   4. startYStep (computeStartYStep);
//   5. the cells, each loaded with the rock's radius, then the location (SlopeSource::readCells);
//   6. the derived values of the complete slope (slopeComplete).
//
// An error of any step (a RunError) leaves the simulation as far as it got.
#include <optional>

#include "engine/simulation.h"

namespace rs {

// Where a slope comes from: a slope data file (files/slope_file.h) or a slope built in code.
class SlopeSource {
 public:
  virtual ~SlopeSource() = default;
  // cellCount, analysisX, startYLow and startYHigh into sim.slope, then createCellArrays.
  virtual void readHeader(Simulation& sim) = 0;
  // cellLoaded for cells 1..cellCount in order, then the location.
  virtual void readCells(Simulation& sim) = 0;
};

struct RockChoice {
  Int16 shape{shapeSphere};      // shapeDisk, shapeCylinder or shapeSphere
  std::optional<Int16> density;  // lb/ft³; the default (165) when not given
  Single diameter;               // ft
  Single thickness;              // ft, disk only
  int cylinderLength = 0;        // whole feet, cylinder only
};

struct RunChoice {
  RockChoice rock;
  std::optional<Int16> rockCount;  // the defaults when not given: 100 rocks, vx 1, vy -1
  std::optional<Single> startVX;
  std::optional<Single> startVY;
  bool animate = false;
};

// Steps 1 to 6 above on `sim`, which is then ready for runSimulation.
void setUpRun(Simulation& sim, SlopeSource& slope, const RunChoice& choice);

}  // namespace rs
