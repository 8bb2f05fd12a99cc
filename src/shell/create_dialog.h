#pragma once
// Making a new slope data file (choice 3 of the main menu): a warning screen, a header screen with the file
// name, the location and the four header values, one screen per cell, then the writing of the file, with
// the bad-file-name screen after every failure of the writing.
#include <string>

#include "platform/machine.h"

namespace rs {

// How the dialog left.
enum class CreateOutcome {
  Declined,  // N on the warning screen: nothing was asked or written; the caller keeps its state
  Written,   // the file was written: the caller clears all program state before the menu
};

// Runs the dialog on the text screen and returns to the caller (the main menu). Entries are kept in the
// dialog until the file is written. Errors raised before the writing starts (a header value outside
// -32768..32767 is 6, a negative number of cells is 9, a cell value beyond the single range is 6) leave the
// dialog as RunError for the caller's handling; errors while writing are handled here. The name is typed
// into `slopeFileName` (the program's, which the caller's error screen shows), as typed.
CreateOutcome runCreateDialog(Machine& m, std::string& slopeFileName);

}  // namespace rs
