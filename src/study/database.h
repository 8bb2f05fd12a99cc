#pragma once
// The study database (SQLite). Tables, US units in the column names:
//
//   study(key, value)                 the study file's text, the program version, the command line, ...
//   cases(case_id, slope, location, shape, diameter_ft, length_ft, thickness_ft, density_pcf, weight_lb,
//         analysis_x_ft, radius_ft, mass_slug, inertia_slug_ft2, first_x_ft, last_x_ft, setup_error_code,
//         slope_digest)
//   collectors(case_id, collector_x_ft, surface_y_ft, is_analysis)
//   runs(run_id, case_id, run_index, seed, rocks, status, error_code, error_message, error_rock,
//        rocks_released)                                   status 'done' or 'error'
//   analysis(run_id, pass_count, speed_max, speed_min, average_speed, speed_deviation, height_max,
//            average_height, kinetic_energy_max, capture_error, spin_at_speed_max)
//   passes(run_id, rock, collector_x_ft, speed_fps, bounce_height_ft, spin_rad_s, kinetic_energy_ftlb)
//   stops(run_id, rock, outcome, x_ft)                     outcome 'stopped' or 'left'
//   paths(run_id, rock, seq, x_ft, y_ft)
//   collector_summary(case_id, collector_x_ft, rocks, passes, speed_p50 .. speed_max, height_p50 ..
//                     height_max, energy_p50 .. energy_max)   percentiles p50 p90 p95 p98 p99
//   runout(case_id, x_ft, fraction_beyond)
//   timings(run_id, cpu_s)
//
// Every run's rows are written in one transaction (in write-ahead-log mode), so the database holds whole runs
// only. The content of
// every table but study and timings is a function of the study alone: run and case numbers come from the
// study's order, never from the order in which runs finish.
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

struct sqlite3;
struct sqlite3_stmt;

namespace rs::study {

// A failure of the database (SQLite's message, with the file).
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StudyDatabase {
 public:
  // Creates a new database with the tables (the file must not exist).
  static StudyDatabase create(const std::filesystem::path& file);
  // Opens an existing study database (read and write); its tables must be there.
  static StudyDatabase open(const std::filesystem::path& file);

  StudyDatabase(StudyDatabase&&) noexcept;
  StudyDatabase& operator=(StudyDatabase&&) noexcept;
  ~StudyDatabase();

  // study(key, value): replaces the given keys.
  void setStudyInfo(const std::map<std::string, std::string>& info);
  std::map<std::string, std::string> studyInfo();

  // The cases and their collectors, in one transaction.
  void writeCases(const std::vector<CaseSetup>& cases);

  // One run's rows (runs, analysis, passes, stops, paths, timings) in one transaction.
  void writeRun(const RunRecord& run);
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

  // Copies the cases and collectors of `other` (into a database that has none).
  void copyCasesFrom(const std::filesystem::path& other);

  // Copies every run of `other` into this database in one transaction: the cases must be the same, and no
  // run may be in both. `label` names the other database in messages.
  void mergeRunsFrom(const std::filesystem::path& other, const std::string& label);

  // Writes each table as DIR/<table>.csv (a header line, then the rows in key order).
  void exportCsv(const std::filesystem::path& dir);

  sqlite3* handle() { return db_; }

 private:
  explicit StudyDatabase(sqlite3* db, std::string file) : db_(db), file_(std::move(file)) {}
  void exec(const std::string& sql);
  void insertRun(const RunRecord& run);
  void insertCaseSummary(const CaseSummary& summary);
  [[noreturn]] void fail(const std::string& what);

  sqlite3* db_ = nullptr;
  std::string file_;
};

// The tables whose content a study fixes (every table but study and timings), for comparisons.
extern const std::vector<std::string> studyContentTables;

}  // namespace rs::study
