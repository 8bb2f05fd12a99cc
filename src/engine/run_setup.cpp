/*
 * Turns a caller's choices into a simulation ready to run, laying them over the defaults and
 * fitting the rock's derivation between the two halves of the slope reading.
 */
#include "engine/run_setup.h"

namespace rs {

void setUpRun(Simulation& sim, SlopeSource& slope, const RunChoice& choice) {
  setRunDefaults(sim);
  sim.rock.shape = choice.rock.shape;
  if (choice.rock.density) sim.rock.density = *choice.rock.density;
  if (choice.rockCount) sim.settings.rockCount = *choice.rockCount;
  if (choice.startVX) sim.settings.startVX = *choice.startVX;
  if (choice.startVY) sim.settings.startVY = *choice.startVY;
  sim.settings.animate = choice.animate;

  slope.readHeader(sim);
  // Must precede readCells: cellLoaded divides by this radius.
  computeRockProperties(sim.rock, choice.rock.diameter, choice.rock.thickness, choice.rock.cylinderLength);
  computeStartYStep(sim);
  slope.readCells(sim);
  slopeComplete(sim);
}

}  // namespace rs
