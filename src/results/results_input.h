#pragma once
// The records of a finished run, as the result pages, the report and the results flow read them.
#include <string>
#include <vector>

#include "engine/model.h"
#include "engine/simulation.h"
#include "engine/stores.h"

namespace rs {

// The records of a finished run that the pages read.
struct ResultsInput {
  const SlopeProfile& slope;
  const RockSpec& rock;
  const RunSettings& settings;
  const DerivedSlopeValues& derived;
  const AnalysisStats& analysis;
  const std::vector<CellStats>& cellStats;  // indices 0..cellCount; index 0 holds no cell
  const PathProfile& path;
  const StopCounts& stops;
  const std::string& slopeFileName;  // the slope data file's name as the run used it
};

// The records of a simulation (which must outlive the returned value).
inline ResultsInput resultsInputOf(const Simulation& sim, const std::string& slopeFileName) {
  return ResultsInput{sim.slope,     sim.rock, sim.settings, sim.derived,  sim.analysis,
                      sim.cellStats, sim.path, sim.stops,    slopeFileName};
}

}  // namespace rs
