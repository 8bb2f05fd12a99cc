// rocksim_study: many slopes, rocks and runs on every core, into one SQLite database.
//
//   rocksim_study run STUDY.toml --db OUT.sqlite [--jobs N] [--shard K/N] [--overwrite] [--resume] [--quiet]
//   rocksim_study merge OUT.sqlite IN1.sqlite IN2.sqlite ...
//   rocksim_study export DB.sqlite --csv DIR
//   rocksim_study slope SECTION.toml --dat OUT.DAT [--name NAME] [--list]
//   rocksim_study report DB.sqlite --pdf OUT.pdf [--units us|si] [--case N ...] [--svg DIR] [--png DIR] [--paper P]
//   rocksim_study print PRINTER.PRN --pdf OUT.pdf [--paper a4|letter]
//
// Exit status 0 when all was done (runs stopped by a run-time error are recorded and count as done), 2 for a
// usage or study-file error (nothing written), 1 for any other failure, an interruption included.
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "report/commands.h"
#include "study/commands.h"
#include "view/view_server.h"

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Ctrl+C (or a batch system's SIGTERM): finish the runs in progress no further, keep the whole ones. A second
// signal ends the program at once; the database still holds whole runs only.
extern "C" void onInterrupt(int) { interrupted.store(true); }

void catchInterrupts() {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// The command line as typed, each argument quoted when it holds anything but plain characters.
std::string commandLine(int argc, char** argv) {
  std::string s;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (i) s += ' ';
    if (!a.empty() && a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_./=:,+%@") ==
                          std::string::npos) {
      s += a;
    } else {
      s += '\'';
      for (char c : a) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
      s += '\'';
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  namespace st = rs::study;
  CLI::App app{"rocksim_study: runs a study of slopes, rocks and runs into an SQLite database, and reports it as PDF"};
  app.require_subcommand(1);
  app.footer(
      "Examples:\n"
      "  rocksim_study run CORRIDOR.toml --db corridor.sqlite --jobs 8\n"
      "  rocksim_study run CORRIDOR.toml --db part1.sqlite --shard 1/3     (and 2/3, 3/3 elsewhere)\n"
      "  rocksim_study merge corridor.sqlite part1.sqlite part2.sqlite part3.sqlite\n"
      "  rocksim_study report corridor.sqlite --pdf corridor.pdf --units si\n"
      "  rocksim_study print PRINTER.PRN --pdf printed.pdf\n"
      "  rocksim_study slope CUT.toml --dat CUT.DAT\n"
      "\n"
      "Files: run reads the study file and the slope files it names (relative to the study file, names\n"
      "matched without regard to case) and writes the database given with --db; merge, export, report and\n"
      "print read their inputs and write only the outputs named. None of them reads DISSAT.DAT or\n"
      "ROCKSIZE.DAT or writes PRINTER.PRN. Give a subcommand --help for its options.\n"
      "\n"
      "Exit status: 0 when everything asked was done (runs that met a run-time error count as done: they\n"
      "are recorded), 2 for a usage or study-file error (nothing written), 1 for any other failure.");
  app.set_version_flag("--version", st::programVersion(), "print the program's version and exit");

  st::RunCommand run;
  std::string db, shard;
  CLI::App* runCmd = app.add_subcommand("run", "run a study file into a database");
  runCmd->add_option("STUDY", run.studyFile, "the study file (TOML)")->required();
  runCmd->add_option("--db", db, "the database to write")->required();
  runCmd->add_option("--jobs", run.jobs, "runs at a time (default: every core)")->check(CLI::Range(1, 4096));
  runCmd->add_option("--shard", shard, "only the runs i with i mod N = K - 1");
  runCmd->add_flag("--overwrite", run.overwrite, "replace an existing database");
  runCmd->add_flag("--resume", run.resume, "add the runs an existing database lacks");
  runCmd->add_flag("--quiet", run.quiet, "no progress on standard error");

  std::string mergeOut;
  std::vector<std::string> mergeIn;
  CLI::App* mergeCmd = app.add_subcommand("merge", "make one database from the databases of a study's shards");
  mergeCmd->add_option("OUT", mergeOut, "the database to make")->required();
  mergeCmd->add_option("IN", mergeIn, "the shards' databases")->required();

  std::string exportDb, csvDir;
  CLI::App* exportCmd = app.add_subcommand("export", "write every table of a database as CSV");
  exportCmd->add_option("DB", exportDb, "the database")->required();
  exportCmd->add_option("--csv", csvDir, "the folder for the CSV files")->required();

  std::string sectionFile, datOut, sectionName;
  bool listSlopes = false;
  CLI::App* slopeCmd = app.add_subcommand("slope", "write a slope made by a [[section]] table as a slope data file");
  slopeCmd->add_option("SECTION", sectionFile, "the file of [[section]] (and [[material]]) tables")->required();
  slopeCmd->add_option("--dat", datOut, "the slope data file to write");
  slopeCmd->add_option("--name", sectionName, "the slope to write, when the section makes several");
  slopeCmd->add_flag("--list", listSlopes, "list the slopes the file makes instead");

  rs::ReportCommands reports;
  rs::addReportCommands(app, reports);
  rs::view::ViewCommand view;
  CLI::App* viewCmd = rs::view::addViewCommand(app, view);

  try {
    app.parse(argc, argv);
    if (!shard.empty() && !st::parseShard(shard, run.shard))
      throw CLI::ValidationError("--shard", "must be K/N with 1 <= K <= N, not " + shard);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "rocksim_study: " << e.what() << "\nRun with --help for the options.\n";
    return st::exitUsage;
  }

  if (const std::optional<int> status = rs::runReportCommands(reports, std::cout, std::cerr)) return *status;
  const std::string line = commandLine(argc, argv);
  if (*runCmd) {
    run.db = db;
    run.commandLine = line;
    catchInterrupts();
    return st::runStudy(run, std::cerr, interrupted, isatty(STDERR_FILENO) == 1);
  }
  if (*viewCmd) {
    catchInterrupts();
    return rs::view::serveStudies(view, std::cout, std::cerr, interrupted);
  }
  if (*slopeCmd) {
    if (datOut.empty() && !listSlopes) {
      std::cerr << "rocksim_study: slope needs --dat OUT.DAT or --list\n";
      return st::exitUsage;
    }
    return st::writeSectionSlope(sectionFile, datOut, sectionName, listSlopes, std::cout, std::cerr);
  }
  if (*mergeCmd) {
    std::vector<std::filesystem::path> inputs(mergeIn.begin(), mergeIn.end());
    return st::mergeStudies(mergeOut, inputs, line, std::cerr);
  }
  return st::exportStudy(exportDb, csvDir, std::cerr);
}
