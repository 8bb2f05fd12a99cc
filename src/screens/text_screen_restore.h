#pragma once
// The screen both programs leave behind when they end.
#include "platform/machine.h"

namespace rs {

// Light grey on black, border 0, on the 80-column text screen, cleared.
void restoreTextScreen(Machine& m);

}  // namespace rs
