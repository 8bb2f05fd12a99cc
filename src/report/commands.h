#pragma once
// The report commands of rocksim_study:
//
//   rocksim_study report DB.sqlite --pdf OUT.pdf [--units us|si] [--case N ...] [--svg DIR] [--png DIR]
//                        [--paper a4|letter]
//   rocksim_study print PRINTER.PRN --pdf OUT.pdf [--paper a4|letter]
//
// The paper is the locale's (LC_ALL, LC_PAPER, LANG) unless --paper says. Exit status 0 when the PDF (and
// the figure files) were written, 2 for a usage error (a case the database does not hold among them), 1 for
// any other failure (an input that is not a study database or a printed report, an output not written).
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/subcommand.h"

namespace rs {

// The subcommands for rocksim_study's table of subcommands.
CommandRunner defineReport(CLI::App& command);
CommandRunner definePrint(CLI::App& command);

}  // namespace rs
