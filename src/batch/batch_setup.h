#pragma once
// The set-up of a batch run from its options, in the order of the interactive program's run set-up.
#include <optional>
#include <string>

#include "batch/batch_options.h"
#include "engine/simulation.h"

namespace rs::batch {

// The slope file found (its name matched without regard to case) and opened, then the one set-up of a run
// without screens (engine/run_setup.h) with the rock and start values of the options. Throws RunError as
// the interactive program's set-up does.
void setUpSimulation(const BatchOptions& options, Simulation& sim);

// A warning when the start zone reaches below the first cell's surface at its beginning, where the rocks
// are released: those rocks start under the slope. Empty when the zone lies above it.
std::optional<std::string> startZoneWarning(const Simulation& sim);

}  // namespace rs::batch
