// The study's subcommands: their arguments and options, and the calls they make once the line is parsed.
#include "study/program.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <vector>

#include "platform/interrupts.h"
#include "study/commands.h"
#include "studydb/xlsx.h"

namespace rs::study {

namespace {

// --shard K/N, checked as the line is parsed.
CLI::Validator shardCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        Shard s;
        return parseShard(text, s) ? "" : "must be K/N with 1 <= K <= N, not " + text;
      },
      "K/N", "");
}

}  // namespace

const char* const programDescription =
    "rocksim_study: runs a study of slopes, rocks and runs into an SQLite database, and reports it as PDF";

const char* const programFooter =
    "Examples:\n"
    "  rocksim_study run CORRIDOR.toml --db corridor.sqlite --jobs 8\n"
    "  rocksim_study run CORRIDOR.toml --db part1.sqlite --shard 1/3     (and 2/3, 3/3 elsewhere)\n"
    "  rocksim_study merge corridor.sqlite part1.sqlite part2.sqlite part3.sqlite\n"
    "  rocksim_study report corridor.sqlite --pdf corridor.pdf --units si\n"
    "  rocksim_study print PRINTER.PRN --pdf printed.pdf\n"
    "  rocksim_study slope CUT.toml --dat CUT.DAT\n"
    "  rocksim_study calibrate CALIBRATE.toml --jobs 8\n"
    "  rocksim_study rock GRID.toml --run 12 --rock 40\n"
    "\n"
    "Files: run reads the study file and the slope files it names (relative to the study file, names\n"
    "matched without regard to case) and writes the database given with --db; merge, export, report and\n"
    "print read their inputs and write only the outputs named. None of them reads DISSAT.DAT or\n"
    "ROCKSIZE.DAT or writes PRINTER.PRN. Give a subcommand --help for its options.\n"
    "\n"
    "Exit status: 0 when everything asked was done (runs that met a run-time error count as done: they\n"
    "are recorded), 2 for a usage or study-file error (nothing written), 1 for any other failure.";

CommandRunner defineRun(CLI::App& c) {
  struct Options {
    RunCommand run;
    std::string db, shard;
  };
  auto o = std::make_shared<Options>();
  c.add_option("STUDY", o->run.studyFile, "the study file (TOML)")->required();
  c.add_option("--db", o->db, "the database to write")->required();
  c.add_option("--jobs", o->run.jobs, "runs at a time (default: every core)")->check(CLI::Range(1, 4096));
  c.add_option("--shard", o->shard, "only the runs i with i mod N = K - 1")->check(shardCheck());
  c.add_flag("--overwrite", o->run.overwrite, "replace an existing database");
  c.add_flag("--resume", o->run.resume, "add the runs an existing database lacks");
  c.add_flag("--quiet", o->run.quiet, "no progress on standard error");
  return [o](const CommandContext& ctx) {
    RunCommand run = o->run;
    if (!o->shard.empty()) parseShard(o->shard, run.shard);
    run.db = o->db;
    run.commandLine = ctx.commandLine;
    return runStudy(run, ctx.err, catchInterrupts(), ctx.errIsTerminal);
  };
}

CommandRunner defineMerge(CLI::App& c) {
  struct Options {
    std::string out;
    std::vector<std::string> in;
  };
  auto o = std::make_shared<Options>();
  c.add_option("OUT", o->out, "the database to make")->required();
  c.add_option("IN", o->in, "the shards' databases")->required();
  return [o](const CommandContext& ctx) {
    const std::vector<std::filesystem::path> inputs(o->in.begin(), o->in.end());
    return mergeStudies(o->out, inputs, ctx.commandLine, ctx.err);
  };
}

CommandRunner defineExport(CLI::App& c) {
  struct Options {
    std::string db, csv, xlsx;
    bool bom = false;
    int64_t sheetRows = studydb::xlsxMaxRows;
  };
  auto o = std::make_shared<Options>();
  c.add_option("DB", o->db, "the database")->required();
  CLI::Option* csv = c.add_option("--csv", o->csv, "the folder for the CSV files, one per table")->type_name("DIR");
  CLI::Option* xlsx =
      c.add_option("--xlsx", o->xlsx, "the workbook to write: the design summary, then a sheet per table and view")
          ->type_name("FILE");
  c.add_flag("--bom", o->bom, "start each CSV file with the UTF-8 byte order mark (for spreadsheets that guess)")
      ->needs(csv);
  c.add_option("--sheet-rows", o->sheetRows,
               "rows a sheet holds, its header included (default and most: 1048576, Excel's limit); a table with "
               "more goes on over sheets NAME (2), NAME (3), ...")
      ->type_name("N")
      ->check(CLI::Range(int64_t{2}, studydb::xlsxMaxRows))
      ->needs(xlsx);
  return [o](const CommandContext& ctx) {
    ExportCommand cmd;
    cmd.db = o->db;
    cmd.csvDir = o->csv;
    cmd.xlsxFile = o->xlsx;
    cmd.byteOrderMark = o->bom;
    cmd.rowsPerSheet = o->sheetRows;
    return exportStudy(cmd, ctx.err);
  };
}

CommandRunner defineUpgrade(CLI::App& c) {
  struct Options {
    std::string old, out;
  };
  auto o = std::make_shared<Options>();
  c.add_option("OLD", o->old, "the database of an earlier version (only read)")->required();
  c.add_option("--out", o->out, "the database of this version to make (it must not exist)")
      ->required()
      ->type_name("NEW");
  return [o](const CommandContext& ctx) { return upgradeStudy(o->old, o->out, ctx.err); };
}

CommandRunner defineSlope(CLI::App& c) {
  struct Options {
    std::string section, dat, name;
    bool list = false;
  };
  auto o = std::make_shared<Options>();
  c.add_option("SECTION", o->section, "the file of [[section]] (and [[material]]) tables")->required();
  c.add_option("--dat", o->dat, "the slope data file to write");
  c.add_option("--name", o->name, "the slope to write, when the section makes several");
  c.add_flag("--list", o->list, "list the slopes the file makes instead");
  return [o](const CommandContext& ctx) {
    if (o->dat.empty() && !o->list) {
      ctx.err << "rocksim_study: slope needs --dat OUT.DAT or --list\n";
      return exitUsage;
    }
    return writeSectionSlope(o->section, o->dat, o->name, o->list, ctx.out, ctx.err);
  };
}

CommandRunner defineCalibrate(CLI::App& c) {
  struct Options {
    std::string file;
    int jobs = 0;
  };
  auto o = std::make_shared<Options>();
  c.add_option("FILE", o->file, "a study file with a [calibrate] table")->required();
  c.add_option("--jobs", o->jobs, "sets at a time (default: every core)")->check(CLI::Range(1, 4096));
  return [o](const CommandContext& ctx) { return calibrateStudy(o->file, o->jobs, ctx.out, ctx.err); };
}

CommandRunner defineRock(CLI::App& c) {
  struct Options {
    std::string file;
    int64_t run = 0, rock = 0;
  };
  auto o = std::make_shared<Options>();
  c.add_option("STUDY", o->file, "the study file")->required();
  c.add_option("--run", o->run, "the run_id")->required();
  c.add_option("--rock", o->rock, "the rock, 1..rocks")->required();
  return [o](const CommandContext& ctx) { return runOneRockOf(o->file, o->run, o->rock, ctx.out, ctx.err); };
}

std::string quotedCommandLine(int argc, char** argv) {
  std::string s;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (i) s += ' ';
    if (!a.empty() && a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_./=:,+%@") ==
                          std::string::npos) {
      s += a;
    } else {
      s += '\'';
      for (char ch : a) s += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      s += '\'';
    }
  }
  return s;
}

}  // namespace rs::study
