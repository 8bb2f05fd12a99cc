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
#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace rs {

struct ReportCommands {
  CLI::App* report = nullptr;
  CLI::App* print = nullptr;
  std::string input;  // DB.sqlite or PRINTER.PRN
  std::string pdf;
  std::string units = "us";
  std::vector<int64_t> cases;
  std::string svgDir, pngDir;
  std::string paper;  // empty: the locale's
};

// Adds the two subcommands to the program's command line.
void addReportCommands(CLI::App& app, ReportCommands& commands);

// After the command line is parsed: runs `report` or `print` when one was chosen and returns the exit
// status; nothing when neither was. Errors go to `err` as "rocksim_study: MESSAGE".
std::optional<int> runReportCommands(const ReportCommands& commands, std::ostream& out, std::ostream& err);

}  // namespace rs
