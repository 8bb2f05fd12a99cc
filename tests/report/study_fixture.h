#pragma once
// A small study database written in the test, in the tables and columns a study writes, with values
// chosen so that the report's figures and tables can be checked by eye and by program.
//
// Slope FIXTURE.DAT: two cells (0,100)-(100,40)-(200,0), analysis position 150, start zone 100..105.
// Case 1: a 2 ft sphere; run 0 done, run 1 stopped by error 11 at rock 7. Case 2: a 1 ft by 2 ft cylinder.
// At the analysis position of case 1 ten rocks passed with the speeds of kCase1Speeds; its stored
// percentiles are the values of kSpeedP / kHeightP / kEnergyP (distinct, four significant digits).
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_digest.h"
#include "report_tools.h"
#include "studydb/database.h"

namespace rs::test {

inline const std::vector<double> kCase1Speeds = {10.2, 10.4, 10.6, 11.0, 20.5, 21.0, 30.0, 31.0, 32.0, 33.0};
inline const double kSpeedP[6] = {12.34, 23.45, 25.67, 28.91, 30.12, 33.04};
inline const double kHeightP[6] = {1.234, 2.345, 3.456, 4.567, 5.678, 6.789};
inline const double kEnergyP[6] = {1234, 2345, 3456, 4567, 5678, 6789};

inline const char* kStartedUtc = "2026-11-30T08:15:00Z";

inline const char* kStudyToml = R"(title = "Fixture study, cuts 1 and 2"
slopes = ["FIXTURE.DAT"]
rocks = 10
runs = 2
seed = 100
start_velocity = [1, -1]
collectors = [50, 500]
collector_spacing = 50
trajectories = 2
[[rock]]
shape = "sphere"
diameter = 2
)";

inline const char* kSlopeFile =
    "2,150,100,105\r\n1,1,.85,.3,0,100,100,40\r\n2,.5,.8,.25,100,40,200,0\r\n\"FIXTURE CUT\"\r\n";

class SqlWriter {
 public:
  explicit SqlWriter(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot make " + path);
  }
  ~SqlWriter() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string why = err != nullptr ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(why + " in " + sql);
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

inline std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Writes the fixture study into `dir`: FIXTURE.DAT (for comparisons only: the report draws the slope from
// the database) and study.sqlite, made with the schema a study writes. Returns the database's path.
inline std::string writeFixtureStudy(const TempDir& dir) {
  writeFile(dir.file("FIXTURE.DAT"), kSlopeFile);
  const std::string path = dir.file("study.sqlite");
  studydb::Database made = studydb::Database::create(path);
  SqlWriter db(path);
  db.exec("PRAGMA foreign_keys=ON;");
  std::string toml = kStudyToml;
  for (std::size_t at; (at = toml.find('\'')) != std::string::npos;) toml.replace(at, 1, "''");
  db.exec("INSERT INTO study(key, value) VALUES ('study_text', '" + toml +
          "'), ('title', 'Fixture study, cuts 1 and 2'), ('study_file', 'fixture.toml'),"
          " ('version', 'rocksim_study 1.0.0'), ('seed', '100'), ('rocks_per_run', '10'),"
          " ('start_velocity_x_fps', '1'), ('start_velocity_y_fps', '-1'), ('started_utc', '" +
          std::string(kStartedUtc) +
          "'),"
          " ('command_line', 'rocksim_study run fixture.toml --db study.sqlite');");
  const std::string digest = "'" + fileDigest(kSlopeFile) + "'";
  db.exec(
      "INSERT INTO cases(case_id, slope, location, shape, diameter_ft, length_ft, thickness_ft, density_pcf,"
      " weight_lb, analysis_x_ft, first_x_ft, last_x_ft, slope_digest, start_y_low_ft, start_y_high_ft) VALUES"
      " (1, 'FIXTURE.DAT', 'FIXTURE CUT', 'sphere', 2, NULL, NULL, 165, 691, 150, 0, 200, " +
      digest + ", 100, 105), (2, 'FIXTURE.DAT', 'FIXTURE CUT', 'cylinder', 1, 2, NULL, 165, 259, 150, 0, 200, " +
      digest + ", 100, 105);");
  for (int c = 1; c <= 2; ++c) {
    const std::string id = std::to_string(c);
    db.exec("INSERT INTO cells VALUES (" + id + ", 1, 1, .85, .3, 0, 100, 100, 40), (" + id +
            ", 2, .5, .8, .25, 100, 40, 200, 0);");
    db.exec("INSERT INTO collectors VALUES (" + id + ", 150, 20, 1, 0, NULL, 'plain')");
  }
  for (int x = 0; x <= 200; x += 50)
    if (x != 150)
      db.exec("INSERT INTO collectors VALUES (1, " + std::to_string(x) + ", " + num((200.0 - x) / 2) + ", 0, " +
              (x == 50 ? "1, 'fence', 'fence'" : "0, NULL, 'plain'") + ")");
  db.exec("INSERT INTO collectors_off_slope VALUES (1, 500, NULL, 'plain')");  // a typo of 50 in the study file
  db.exec("INSERT INTO collectors_off_slope VALUES (1, 400, 'far fence', 'fence')");
  db.exec(
      "INSERT INTO runs VALUES (1, 1, 0, 100, 10, 'done', NULL, NULL, NULL, 10, 0, NULL, 0, NULL, 0),"
      " (2, 1, 1, 101, 10, 'error', 11, 'Division by zero', 7, 7, 0, NULL, 0, NULL, 0),"
      " (3, 2, 0, 100, 10, 'done', NULL, NULL, NULL, 10, 1, NULL, 0, NULL, 0),"
      " (4, 2, 1, 101, 10, 'done', NULL, NULL, NULL, 10, 0, NULL, 0, NULL, 0);");
  db.exec("BEGIN");
  for (std::size_t i = 0; i < kCase1Speeds.size(); ++i) {
    const double v = kCase1Speeds[i];
    const std::string run = i < 6 ? "1" : "2";
    db.exec("INSERT INTO passes VALUES (" + run + ", 1, " + std::to_string(i + 1) + ", 150, " + num(v) + ", " +
            num(v / 10) + ", 0, " + num(v * v * 10) + ", " + num(v * v * 10) + ", 0);");
    db.exec("INSERT INTO passes VALUES (" + run + ", 1, " + std::to_string(i + 1) + ", 50, " + num(v / 2) + ", " +
            num(v / 5) + ", 0, " + num(v * v * 2) + ", " + num(v * v * 2) + ", 0);");
  }
  // Case 1's summaries: the analysis position holds the checked values, the others rise along the slope.
  for (int x = 0; x <= 200; x += 50) {
    std::string row = "1, " + std::to_string(x) + ", 20, " + (x == 150 ? "10" : "12");
    const double k = x == 150 ? 1.0 : (x + 50) / 250.0;
    for (const double* p : {kSpeedP, kHeightP, kEnergyP})
      for (int i = 0; i < 6; ++i) row += ", " + num(x == 150 ? p[i] : p[i] * k);
    db.exec("INSERT INTO collector_summary VALUES (" + row + ");");
  }
  db.exec("INSERT INTO collector_summary (case_id, collector_x_ft, rocks, passes) VALUES (2, 150, 20, 0);");
  for (int x = 0; x <= 200; ++x) {
    db.exec("INSERT INTO runout VALUES (1, " + std::to_string(x) + ", " + num((200.0 - x) / 200.0) + ");");
    db.exec("INSERT INTO runout VALUES (2, " + std::to_string(x) + ", " + num(x < 120 ? 1.0 : 0.0) + ");");
  }
  // Two kept trajectories of run 0: a flight from the start zone and a roll down the surface.
  for (int i = 0; i <= 20; ++i) {
    const double x = i * 10.0;
    db.exec("INSERT INTO paths VALUES (1, 1, 1, " + std::to_string(i) + ", " + num(x) + ", " +
            num(std::max(x <= 100 ? 100 - 0.6 * x : 40 - 0.4 * (x - 100), 102 - 0.004 * x * x)) + ");");
    db.exec("INSERT INTO paths VALUES (1, 1, 2, " + std::to_string(i) + ", " + num(x) + ", " +
            num((x <= 100 ? 100 - 0.6 * x : 40 - 0.4 * (x - 100)) + 1) + ");");
  }
  for (int rock = 1; rock <= 10; ++rock)
    db.exec("INSERT INTO stops VALUES (1, 1, " + std::to_string(rock) + ", 'stopped', " +
            std::to_string(150 + rock * 4) + ", NULL);");
  // Case 1's profile along the slope, 60 columns of 200/60 ft: run 1 rises to the middle, run 2 lies 2 ft and
  // 4 ft/s below it and was not sampled beyond x = 180 (its energy NULL there).
  for (int k = 0; k <= 60; ++k) {
    const double from = k * 200.0 / 60, to = (k + 1) * 200.0 / 60;
    const int h = 10 - std::abs(k - 30) / 3, v = 40 - std::abs(k - 30);
    for (int run = 1; run <= 2; ++run) {
      const bool sampled = k < 60 && (run == 1 || from < 180);
      const int dh = run == 1 ? 0 : 2, dv = run == 1 ? 0 : 4;
      db.exec("INSERT INTO profile VALUES (" + std::to_string(run) + ", 1, " + std::to_string(k) + ", " + num(from) +
              ", " + num(to) + ", " + std::to_string(sampled ? h - dh : 0) + ", " +
              std::to_string(sampled ? v - dv : 0) + ", " + (sampled ? num(100.0 * (v - dv)) : std::string("NULL")) +
              ");");
    }
  }
  db.exec("COMMIT");
  studydb::locateRunRows(made);  // where each run's rows lie, as a study's writer leaves them
  return path;
}

}  // namespace rs::test
