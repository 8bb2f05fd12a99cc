#pragma once
// The engine's state for one run and the operations on it. One Simulation holds every record of
// a run: the slope, the rock, the run settings, the derived values, the rock in motion and the stores. A
// fresh Simulation is the cleared state a program starts from (every number 0, strings empty, arrays released),
// except AnalysisStats.speedMin, which starts at its run value 1000.
//
// The order of a run's set-up: setRunDefaults; the slope file header (SlopeProfile fields, then
// createCellArrays); the rock (rock.shape and rock.density, then computeRockProperties); computeStartYStep;
// cellLoaded for cells 1..N in order; the location; slopeComplete; then runSimulation (engine/run.h).
#include <vector>

#include "engine/model.h"
#include "engine/rock_state.h"
#include "engine/stores.h"

namespace rs {

struct Simulation {
  SlopeProfile slope;
  RockSpec rock;
  RunSettings settings;
  DerivedSlopeValues derived;
  RockState rockState;
  AnalysisStats analysis;
  std::vector<CellStats> cellStats;  // indices 0..cellCount; index 0 holds no cell
  PathProfile path;
  StopCounts stops;
};

// The run defaults: speedMin 1000, startVX 1, startVY -1, density 165, rockCount 100,
// shape 3 (sphere). (gravity and halfGravity are the constants of engine/model.h.)
void setRunDefaults(Simulation& sim);

// Rock properties, from rock.shape and rock.density and the entered dimensions:
// the diameter D in feet (all shapes), the disk's thickness, the cylinder's length in whole feet. Sets
// radius, mass and inertia (and thickness, cylinderRadius, cylinderLength). A shape other than 1, 2 or 3
// computes nothing.
void computeRockProperties(RockSpec& rock, Single diameter, Single thickness = Single(), int cylinderLength = 0);

// INT(mass × 32): the rock's weight in pounds as the programs show it, a formula value (the floor of the
// extended product). A big rock weighs more than any 32-bit integer holds (a 300 ft sphere at 165 lb/ft³
// weighs 2332460800 lb), and a mass near the single's limit more than any 64-bit one.
Ext rockWeight(const RockSpec& rock);

// Creates the per-cell arrays for slope.cellCount: slope.cells with indices
// 0..cellCount + 1 and cellStats with indices 0..cellCount, all 0. Error 9 for a negative cellCount.
void createCellArrays(Simulation& sim);

// startYStep = (startYHigh - startYLow) / rockCount. Error 11 when
// rockCount is 0 (error 6 first when the integer difference leaves 16 bits).
void computeStartYStep(Simulation& sim);

// Cell loaded: stores `cell` as cell i (1..cellCount), derives its
// roughnessAngle from the current rock radius and, when beginX < analysisX <= endX, the analysis elevations.
// Error 11 when the radius is 0.
void cellLoaded(Simulation& sim, int i, const SlopeCell& cell);

// Slope complete: stopIntervalCount, columnScale and the stopping-place table
// with entries 0..stopIntervalCount + 1. Error 11 when endX(N) is 0.
void slopeComplete(Simulation& sim);

// Clears the rock in motion and the stores for another run over the same slope, rock and settings: all
// stores 0 (speedMin 1000), their sizes kept. The random generator, held outside, is not touched.
void clearRunStores(Simulation& sim);

}  // namespace rs
