#pragma once
// Everything a run of the interactive program works on, as one value. Returning to the main menu replaces it
// with a fresh ProgramState: every number 0, every string empty, the arrays released and the slope file
// closed. The random generator and the display settings chosen at start-up are kept outside it.
#include <optional>
#include <string>

#include "engine/simulation.h"
#include "files/display_settings.h"
#include "files/slope_file.h"

namespace rs {

struct ProgramState {
  // The slope, rock, run settings, derived values, the rock in motion and the stores of a run.
  Simulation sim;
  // The slope data file's name as the run uses it (in capitals); item 12 of DISSAT.DAT until a name is typed.
  std::string slopeFileName;
  // The display settings as read back from DISSAT.DAT at the menu.
  DisplaySettings display;
  // The slope data file, open from the header until the location has been read.
  std::optional<SlopeFileReader> slopeFile;
};

}  // namespace rs
