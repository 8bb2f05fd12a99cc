#pragma once
// The shipped six-cell cut slope examples/DITCH.DAT (190 ft long, 125 ft high, a ditch with a rising far
// side), set up for a run of spheres, as both benchmarks roll them.
#include <string>

#include "engine/run.h"
#include "engine/simulation.h"
#include "files/slope_file.h"

namespace bench {

inline constexpr const char* kSlopeFile = "DITCH.DAT";

inline rs::Simulation loadSlope(double diameter, int rocksPerRun) {
  rs::Simulation sim;
  rs::setRunDefaults(sim);
  rs::SlopeFileReader reader(std::string(ROCKSIM_SOURCE_DIR) + "/examples/" + kSlopeFile);
  reader.readHeader(sim);
  sim.settings.rockCount = rocksPerRun;
  rs::computeRockProperties(sim.rock, diameter);
  rs::computeStartYStep(sim);
  reader.readCells(sim);
  rs::slopeComplete(sim);
  return sim;
}

}  // namespace bench
