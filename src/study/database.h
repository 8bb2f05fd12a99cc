#pragma once
// What a study writes into its database and reads back from it: the cases with their collectors and cells,
// each run's rows, the summaries of complete cases, merges of shards and CSV exports. The tables themselves
// are described once, in studydb/schema.h; docs/study.md documents every column.
//
// Every run's rows are written in one transaction (in write-ahead-log mode), so the database holds whole
// runs only. The content of every table but study and timings is a function of the study alone: run and
// case numbers come from the study's order, never from the order in which runs finish.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/case_run.h"
#include "study/summary.h"
#include "studydb/database.h"
#include "studydb/schema.h"

namespace rs::study {

using studydb::DatabaseError;

// The percentile method a study recorded (key "percentiles"; nearest rank for a database that has none, as
// every study before the key was). A DatabaseError for a name this version does not know.
studydb::PercentileMethod storedPercentiles(const std::map<std::string, std::string>& info);

// One run's crossings and path points while it runs, in a scratch file beside the study database (no journal,
// nothing synced), so that no worker holds a long run's rows and the writer appends them with one copy each.
// The file goes when this does.
class RunRowsFile final : public RunRowsStore {
 public:
  // Makes `file` (which must not exist).
  RunRowsFile(std::filesystem::path file, int64_t runId, int64_t caseId);
  ~RunRowsFile() override;
  RunRowsFile(const RunRowsFile&) = delete;
  RunRowsFile& operator=(const RunRowsFile&) = delete;

  // Moves the record's passes and paths here (the record keeps their storage, empty).
  void add(RunRecord& record);
  // Completes the file for the writer: nothing more is added.
  void finish();
  const std::filesystem::path& file() const { return file_; }

  // The scratch file of a run beside study database `db`; removeLeftOver removes those a killed study left.
  static std::filesystem::path nameFor(const std::filesystem::path& db, int64_t runId);
  static void removeLeftOver(const std::filesystem::path& db);

 private:
  struct Open;
  std::filesystem::path file_;
  std::unique_ptr<Open> open_;  // until finish()
};

class StudyDatabase {
 public:
  // Creates a new database with the tables (the file must not exist).
  static StudyDatabase create(const std::filesystem::path& file);
  // Opens an existing study database of this schema version, to add to.
  static StudyDatabase open(const std::filesystem::path& file);
  // The same to read only (the inputs of merge): the file and its times are left as they are.
  static StudyDatabase openReadOnly(const std::filesystem::path& file);
  // To read only, also a database of an earlier version (through an upgraded copy, studydb/upgrade.h): export.
  static StudyDatabase openForReading(const std::filesystem::path& file);
  // Checks every value a crafted or damaged file could hold out of range (studydb/validate.h): a
  // DatabaseError naming the first.
  void checkValues() const;

  StudyDatabase(StudyDatabase&&) noexcept;
  StudyDatabase& operator=(StudyDatabase&&) noexcept;
  ~StudyDatabase();

  // study(key, value): replaces the given keys.
  void setStudyInfo(const std::map<std::string, std::string>& info);
  std::map<std::string, std::string> studyInfo();

  // The cases with their collectors (on and off the slope) and cells, in one transaction.
  void writeCases(const std::vector<CaseSetup>& cases);

  // Sets the connection up for writing many runs, one transaction each, as cheaply as a database that holds
  // whole runs only after the program is killed allows: the write-ahead log without waiting for the disk (a
  // killed process leaves its writes with the system, and a transaction it did not finish is not in the
  // log's committed part; only a crash of the system itself could lose the last runs).
  void prepareForRuns();

  // One run's rows (runs, analysis, passes, stops, paths, timings) in one transaction: those its record
  // holds and those in its RunRowsFile, copied whole, before them.
  void writeRun(const RunRecord& run);
  // The same for runs that come one after another: they wait in one open transaction (several whole runs
  // a commit, which costs less than a commit each) until commitRuns, or until maxBatchedRuns wait; a run
  // with a scratch file is a transaction of its own. A summary written meanwhile joins them.
  void addRun(const RunRecord& run);
  void commitRuns();
  static constexpr int maxBatchedRuns = 64;
  // The rows of several runs and, when given, a case's summaries, in one transaction.
  void writeRuns(const std::vector<RunRecord>& runs, const CaseSummary* summary);

  // The run_ids already recorded.
  std::set<int64_t> recordedRuns();

  // collector_summary and runout of one case, in one transaction.
  void writeCaseSummary(const CaseSummary& summary);

  // After runs were added: computes collector_summary and runout from the database for every case whose `runsPerCase`
  // runs are all recorded and that has no summary yet (and removes them for the cases not complete), in one
  // transaction. The values are read case by case within `budget`.
  void writeSummaries(int64_t runsPerCase, ValueBudget* budget = nullptr);

  // Copies the rows of every case table (cases, collectors, cells, ...) of `other` (into a database that
  // has none).
  void copyCasesFrom(const std::filesystem::path& other);

  // Copies the rows of every run table of `other` but passes and paths into this database in one transaction: the case
  // tables must be the same, and no run may be in both. `label` names the other database in messages. `other` is only
  // read.
  void mergeRunsFrom(const std::filesystem::path& other, const std::string& label);
  // Then the runs' passes and paths from those databases, in the order of the runs (the rows of a study
  // run in one go lie in that order): run by run, each database attached while its runs come in turn.
  void mergeRunRowsFrom(const std::vector<std::filesystem::path>& others);

  // Writes each table as DIR/<table>.csv (a header line, then the rows in key order).
  // With `byteOrderMark` each file starts with the UTF-8 byte order mark, by which spreadsheets that guess
  // a CSV file's encoding take it as UTF-8.
  void exportCsv(const std::filesystem::path& dir, bool byteOrderMark = false);
  // Writes the database as one workbook `file` (studydb/xlsx.h): under a temporary name beside it, renamed
  // over it once complete.
  void exportXlsx(const std::filesystem::path& file, int64_t rowsPerSheet);

  sqlite3* handle() { return db_.handle(); }
  studydb::Database& database() { return db_; }

 private:
  struct Inserts;
  explicit StudyDatabase(studydb::Database db);
  void insertRun(const RunRecord& run);
  void insertCaseSummary(const CaseSummary& summary);
  void insertDesign(int64_t caseId, const DesignSummary& design);

  studydb::Database db_;
  std::unique_ptr<Inserts> inserts_;             // made at the first run written
  std::unique_ptr<studydb::Transaction> batch_;  // of the runs added and not committed yet
  int batched_ = 0;
};

// The tables whose content a study fixes (every table but study and timings), for comparisons.
inline const std::vector<std::string> studyContentTables = studydb::contentTables();

}  // namespace rs::study
