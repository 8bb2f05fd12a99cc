#pragma once
// The text form of rocksim_batch: a heading with the slope, the rock and the settings, then one block per
// run with the summary page's figures, the cell data table and the rocks stopped per 10 ft interval.
#include <ostream>
#include <string>

#include "engine/shapes.h"

#include "engine/simulation.h"

namespace rs::batch {

void writeHeading(std::ostream& out, const Simulation& sim, const std::string& fileName);
// Run number k (from 1).
void writeRun(std::ostream& out, const Simulation& sim, long long k);
// The names of the rock shapes are rs::shapeName (engine/shapes.h), the one table of them.
using rs::shapeName;

}  // namespace rs::batch
