#pragma once
// The error recovery screen of a run: what went wrong, in which file and at which step, and the way on.
#include <string>

#include "platform/errors.h"
#include "platform/machine.h"

namespace rs {

// Leaves any graphics screen, shows the problem screen for `error` and waits for R or D (either case).
// Returns on R: the caller clears the program state and shows the main menu. D ends the program with the
// text screen restored.
void errorRecoveryScreen(Machine& m, const std::string& slopeFileName, const RunError& error);

}  // namespace rs
