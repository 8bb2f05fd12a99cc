// rocksim_study: many slopes, rocks and runs on every core, into one SQLite database, and its reports.
//
//   rocksim_study run STUDY.toml --db OUT.sqlite [--jobs N] [--shard K/N] [--overwrite] [--resume] [--quiet]
//   rocksim_study merge OUT.sqlite IN1.sqlite IN2.sqlite ...
//   rocksim_study export DB.sqlite --csv DIR
//   rocksim_study upgrade OLD.sqlite --out NEW.sqlite
//   rocksim_study slope SECTION.toml --dat OUT.DAT [--name NAME] [--list]
//   rocksim_study calibrate FILE.toml [--jobs N]
//   rocksim_study rock STUDY.toml --run RUN_ID --rock K
//   rocksim_study report DB.sqlite --pdf OUT.pdf [--units us|si] [--case N ...] [--svg DIR] [--png DIR] [--paper P]
//   rocksim_study print PRINTER.PRN --pdf OUT.pdf [--paper a4|letter]
//   rocksim_study view DB.sqlite [DB2.sqlite ...] [--port N] [--bind ADDR] [--open]
//
// The exit statuses are those of platform/exit_status.h.
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <iostream>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/exit_status.h"
#include "report/commands.h"
#include "study/commands.h"
#include "study/program.h"
#include "view/view_server.h"

int main(int argc, char** argv) {
  namespace st = rs::study;
  const rs::Subcommand subcommands[] = {
      {"run", "run a study file into a database", st::defineRun},
      {"merge", "make one database from the databases of a study's shards", st::defineMerge},
      {"export", "write a database as CSV files or a spreadsheet workbook", st::defineExport},
      {"upgrade", "copy a database of an earlier version into this version's", st::defineUpgrade},
      {"slope", "write a slope made by a [[section]] table as a slope data file", st::defineSlope},
      {"calibrate", "search cell coefficients that reproduce observed stopping distances", st::defineCalibrate},
      {"rock", "run one rock of a study drawn per rock alone, and write its rows as JSON", st::defineRock},
      {"report", "write a study's database as a PDF report with its figures", rs::defineReport},
      {"print", "lay out a printed report (PRINTER.PRN) as the line printer did, as a PDF", rs::definePrint},
      {"view", "serve a page to look at studies in a web browser", rs::view::defineView},
  };
  CLI::App app{st::programDescription, "rocksim_study"};
  app.require_subcommand(1);
  app.footer(st::programFooter);
  app.set_version_flag("--version", st::programVersion(), "print the program's version and exit");
  std::vector<std::pair<CLI::App*, rs::CommandRunner>> runners;
  for (const rs::Subcommand& s : subcommands) {
    CLI::App* command = app.add_subcommand(s.name, s.description);
    runners.emplace_back(command, s.define(*command));
  }
  if (const auto status = rs::cli::parse(app, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr))
    return *status;
  const rs::CommandContext context{st::quotedCommandLine(argc, argv), std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  for (const auto& [command, run] : runners)
    if (command->parsed()) return run(context);
  return rs::exitUsage;
}
