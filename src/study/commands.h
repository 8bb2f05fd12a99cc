#pragma once
// The study's commands of rocksim_study, each returning the program's exit status (platform/exit_status.h):
// 0 when all was done, 2 for a usage or study-file error (nothing written), 1 for any other failure.
//
//   rocksim_study run STUDY.toml --db OUT.sqlite [--jobs N] [--shard K/N] [--overwrite] [--resume] [--quiet]
//   rocksim_study merge OUT.sqlite IN1.sqlite IN2.sqlite ...
//   rocksim_study export DB.sqlite --csv DIR
//   rocksim_study slope SECTION.toml --dat OUT.DAT [--name NAME]
#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "study/cases.h"

namespace rs::study {

using rs::exitDone;
using rs::exitFailure;
using rs::exitUsage;

struct RunCommand {
  std::filesystem::path studyFile;
  std::filesystem::path db;
  int jobs = 0;            // 0: every core
  Shard shard;             // {1, 1}: the whole study
  bool overwrite = false;  // replace an existing database
  bool resume = false;     // add the runs an existing database lacks
  bool quiet = false;
  std::string commandLine;  // kept in the study table
  // The percentile method of collector_summary in place of the study file's (the Python module's study()).
  std::optional<studydb::PercentileMethod> percentiles;
};

// "K/N" with 1 <= K <= N; false when the text is not that.
bool parseShard(const std::string& text, Shard& shard);

// Runs a study into its database. `stop` (set by Ctrl+C) ends it after the runs in progress: the database
// then holds whole runs only, and --resume runs the rest. `progressIsTerminal` chooses the bar.
int runStudy(const RunCommand& cmd, std::ostream& err, std::atomic<bool>& stop, bool progressIsTerminal);

// Makes `out` (which must not exist) from the databases of one study's shards.
int mergeStudies(const std::filesystem::path& out, const std::vector<std::filesystem::path>& inputs,
                 const std::string& commandLine, std::ostream& err);

// Makes `out` (which must not exist) a copy of `old`, a study database of an earlier schema version, in
// this version's schema (studydb/upgrade.h), so that merge and --resume take it. `old` is only read.
int upgradeStudy(const std::filesystem::path& old, const std::filesystem::path& out, std::ostream& err);

// What `export` writes: each table as CSV in a folder, the whole database as one workbook, or both.
struct ExportCommand {
  std::filesystem::path db;
  std::filesystem::path csvDir;    // empty: no CSV
  std::filesystem::path xlsxFile;  // empty: no workbook
  bool byteOrderMark = false;      // CSV files start with the UTF-8 byte order mark
  int64_t rowsPerSheet = 1048576;  // the workbook's rows per sheet, its header included
};
int exportStudy(const ExportCommand& cmd, std::ostream& err);

// A run's (or a merge's) hold on its database, from before it is made or opened to the end: DB.lock beside it,
// locked and holding the process id, removed when the run ends. A DatabaseError "DB is in use by process N"
// when another run holds it.
class DatabaseLock {
 public:
  explicit DatabaseLock(const std::filesystem::path& db);
  ~DatabaseLock();
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

 private:
  void release(bool remove);
  std::string name_;
  int fd_ = -1;
};

// Writes one slope of a file of [[section]] tables as a slope data file: the only one, or the one named
// `name` (the section's name with the values that set it apart). `list` writes every slope's name, its notes
// and its toe and catchment edge to `out` instead. The notes of the slope written go to `err`.
int writeSectionSlope(const std::filesystem::path& sectionFile, const std::filesystem::path& dat,
                      const std::string& name, bool list, std::ostream& out, std::ostream& err);

// Searches the coefficients of a calibration file (a study file with a [calibrate] table) against its
// observed stopping distances, and writes the report to `out`.
int calibrateStudy(const std::filesystem::path& file, int jobs, std::ostream& out, std::ostream& err);

// Runs rock `rock` of run `runId` of a study drawn per rock alone, and writes its rows (draws, cell_draws,
// stops, passes, paths) as one JSON object to `out`: the rows the study's database holds for it.
int runOneRockOf(const std::filesystem::path& studyFile, int64_t runId, int64_t rock, std::ostream& out,
                 std::ostream& err);

// "rocksim_study VERSION": --version, and the version written into every database.
std::string programVersion();

}  // namespace rs::study
