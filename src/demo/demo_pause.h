#pragma once
// The demonstration's pause: six seconds in which Q ends the program.
#include "platform/machine.h"

namespace rs {

inline constexpr double demonstrationPauseSeconds = 6;

// Waits six seconds. A "Q" or "q" meanwhile leaves for the 80 x 25 text screen in light grey on black,
// border 0, cleared, and ends the program (ProgramExit, status 0); every other key is taken and ignored.
void demonstrationPause(Machine& m);

}  // namespace rs
