#pragma once
// The results of a run as the user reads them: the result pages in their fixed order, the results menu,
// the printed report and the printer-not-ready screen; and the demonstration's timed result cycle.
//
// The pages read the run's records and never change them, so they can be shown and printed any number of
// times with the same figures.
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/printer.h"
#include "results/results_input.h"

namespace rs {

// The interactive program's results, called after the run's end-of-run prompt: the result pages, each
// ended by a key, then the results menu (view again, print, main menu). Returns when the user chooses the
// main menu, or after the "NO ROCKS PAST ANALYSIS POINT" page and its key; the caller then clears the
// program state.
//
// Errors: until the first report is printed, a run-time error on a page leaves this function (the
// caller's error screen deals with it). From the start of the first printed report on, every error, of the
// printer or not, leads to the printer-not-ready screen, whose space bar prints the report again from its
// first page. The report goes to the machine's printer (PRINTER.PRN in the current directory, unless the
// machine was given another file).
void showResults(Machine& m, const ResultsInput& in);

// The demonstration's result cycle: the same pages, each followed by `demoPause` (the six-second pause,
// whose Q ends the program) and a cleared screen; the cell page writes an empty cell with the cell
// number formatted and breaks every row; the stopping-place page, with an empty row under its heading,
// only when some rock stopped within the counted intervals; no notes, no menu, no printing. With no rock
// past the analysis position: the message, the pause, and back.
void showDemoResults(Machine& m, const ResultsInput& in, const std::function<void()>& demoPause);

}  // namespace rs
