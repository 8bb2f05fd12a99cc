#pragma once
// Ctrl+C (or a batch system's SIGTERM) for commands that run until they are told to stop: the first signal
// sets a flag the command watches (it then ends what it is doing cleanly); a second one ends the program
// at once.
#include <atomic>

namespace rs {

// Installs the handlers (again after a first signal was caught) and returns the flag they set.
std::atomic<bool>& catchInterrupts();

}  // namespace rs
