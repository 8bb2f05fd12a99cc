#pragma once
// The shipped six-cell cut slope examples/DITCH.DAT (190 ft long, 125 ft high, a ditch with a rising far
// side), the ditch scenario of the tests, set up for a run of spheres, as both benchmarks roll them.
#include <string>

#include "engine/run.h"
#include "engine/run_setup.h"
#include "engine/simulation.h"
#include "files/slope_file.h"
#include "support/slopes.h"

namespace bench {

inline constexpr const char* kSlopeFile = "DITCH.DAT";

inline rs::Simulation loadSlope(double diameter, int rocksPerRun, bool animate = false) {
  rs::Simulation sim;
  rs::SlopeFileReader reader(rs::test::exampleSlopePath(kSlopeFile));
  rs::SlopeFileSource source(reader);
  rs::RunChoice choice;
  choice.rock.diameter = diameter;
  choice.rockCount = static_cast<rs::Int16>(rocksPerRun);
  choice.animate = animate;
  rs::setUpRun(sim, source, choice);
  return sim;
}

}  // namespace bench
