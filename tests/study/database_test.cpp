// The study database: rows as written, the summaries over a case's runs, merging shards, CSV export.
#include "study/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "study_fixture.h"
#include "studydb/percentiles.h"

namespace rs::study {
namespace {

using rs::test::ScratchFolder;

// Every row of a query, each as "a|b|c" (NULL as "∅").
std::vector<std::string> rows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string line;
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      if (c) line += "|";
      if (sqlite3_column_type(s, c) == SQLITE_NULL) {
        line += "∅";
      } else if (sqlite3_column_type(s, c) == SQLITE_FLOAT) {
        std::ostringstream o;
        o << sqlite3_column_double(s, c);
        line += o.str();
      } else {
        line += reinterpret_cast<const char*>(sqlite3_column_text(s, c));
      }
    }
    out.push_back(line);
  }
  sqlite3_finalize(s);
  return out;
}

std::vector<std::string> table(StudyDatabase& db, const std::string& name, const std::string& order) {
  return rows(db.handle(), "SELECT * FROM " + name + " ORDER BY " + order);
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("THREE.DAT", rs::test::threeCellSlope);
    folder.write("LEVEL.DAT", rs::test::levelSlope);
    study = parseStudy(
        "slopes = [\"THREE.DAT\", \"LEVEL.DAT\"]\nrocks = 4\nruns = 2\ncollectors = [30]\n"
        "[[rock]]\nshape = \"sphere\"\ndiameter = 2\n",
        folder / "s.toml");
    for (const Case& c : expandCases(study)) setups.push_back(setUpCase(c, study));
  }

  // A run of case `caseId` with the given speeds at x = 30 for rocks 1.., stops at the given x (negative:
  // left the slope).
  RunRecord record(int64_t runId, int64_t caseId, int64_t runIndex, std::vector<double> speeds,
                   std::vector<double> stops) {
    RunRecord r;
    r.task = RunTask{runId, caseId - 1, runIndex, runSeed(study.seed, runIndex)};
    r.caseId = caseId;
    r.rocks = 4;
    r.rocksReleased = 4;
    AnalysisFigures a;
    a.passCount = static_cast<int64_t>(speeds.size());
    a.speedMax = 10;
    a.speedMin = 3;
    a.averageSpeed = 6.5;
    r.analysis = a;
    for (size_t i = 0; i < speeds.size(); ++i)
      r.passes.push_back(PassRow{static_cast<int64_t>(i) + 1, 30, speeds[i], speeds[i] / 10, 1, speeds[i] * 100,
                                 speeds[i] * 90, speeds[i] * 10});
    for (size_t i = 0; i < stops.size(); ++i)
      r.stops.push_back(StopRow{static_cast<int64_t>(i) + 1, stops[i] < 0, stops[i] < 0 ? 150 : stops[i], {}});
    r.paths = {PathPoint{1, 0, 0.5, 100.25}, PathPoint{1, 1, 0.75, 99.5}};
    r.cpuSeconds = 0.25;
    return r;
  }

  StudyDatabase fresh(const std::string& name) {
    StudyDatabase db = StudyDatabase::create(folder / name);
    db.writeCases(setups);
    return db;
  }

  ScratchFolder folder;
  StudySpec study;
  std::vector<CaseSetup> setups;
};

TEST_F(DatabaseTest, CasesAndCollectorsDescribeTheSetUpSlopeAndRock) {
  StudyDatabase db = fresh("a.sqlite");
  // LEVEL.DAT sorts first: case 1.
  EXPECT_EQ(table(db, "cases", "case_id").at(0).substr(0, 60).find("1|LEVEL.DAT|LEVEL|sphere|2|∅|∅|165|691|10|1|"), 0u)
      << table(db, "cases", "case_id").at(0);
  // The collector at 30 lies beyond the level slope's end (20): only its analysis position is measured
  // there, and the one off the slope is recorded as such.
  EXPECT_EQ(table(db, "collectors", "case_id, collector_x_ft"),
            (std::vector<std::string>{"1|10|0|1|0|∅|plain", "2|30|72.5|0|1|∅|plain", "2|120|43.3333|1|0|∅|plain"}));
  EXPECT_EQ(table(db, "collectors_off_slope", "case_id"), std::vector<std::string>{"1|30|∅|plain"});
  // The cells as the run set them up, so that a report needs no slope file.
  const auto cells = table(db, "cells", "case_id, cell");
  ASSERT_EQ(cells.size(), 4u);  // LEVEL.DAT's one cell, THREE.DAT's three
  EXPECT_EQ(cells[0].substr(0, 2), "1|");
  EXPECT_EQ(rows(db.handle(), "SELECT min(begin_x_ft), max(end_x_ft) FROM cells WHERE case_id = 2"),
            std::vector<std::string>{"0|150"});
}

TEST_F(DatabaseTest, ARunIsWrittenWholeWithNullsWhereNothingWasMeasured) {
  StudyDatabase db = fresh("a.sqlite");
  RunRecord ok = record(1, 1, 0, {5, 7}, {12.5, -1});
  db.writeRun(ok);
  RunRecord none = record(2, 1, 1, {}, {});
  none.analysis = AnalysisFigures{};  // no rock passed: only pass_count
  none.error = true;
  none.errorCode = 11;
  none.errorMessage = "Division by zero";
  none.errorRock = 3;
  none.rocksReleased = 3;
  none.paths.clear();
  db.writeRun(none);
  RunRecord failed = record(3, 2, 0, {}, {});
  failed.analysis.reset();
  failed.captureError = 6;
  failed.analysisBelowSurface = 2;
  failed.paths.clear();
  db.writeRun(failed);

  EXPECT_EQ(table(db, "runs", "run_id"),
            (std::vector<std::string>{"1|1|0|327680|4|done|∅|∅|∅|4|0|1|2|1|2",
                                      "2|1|1|327681|4|error|11|Division by zero|3|3|0|∅|0|∅|0",
                                      "3|2|0|327680|4|done|∅|∅|∅|4|2|∅|0|∅|0"}));
  EXPECT_EQ(table(db, "analysis", "run_id"),
            (std::vector<std::string>{"1|2|10|3|6.5|∅|∅|∅|∅|∅|∅", "2|0|∅|∅|∅|∅|∅|∅|∅|∅|∅", "3|∅|∅|∅|∅|∅|∅|∅|∅|6|∅"}));
  EXPECT_EQ(table(db, "passes", "run_id, rock"),
            (std::vector<std::string>{"1|1|1|30|5|0.5|1|500|450|50", "1|1|2|30|7|0.7|1|700|630|70"}));
  EXPECT_EQ(table(db, "stops", "run_id, rock"), (std::vector<std::string>{"1|1|1|stopped|12.5|∅", "1|1|2|left|150|∅"}));
  EXPECT_EQ(table(db, "paths", "run_id, rock, seq"),
            (std::vector<std::string>{"1|1|1|0|0.5|100.25", "1|1|1|1|0.75|99.5"}));
  EXPECT_EQ(db.recordedRuns(), (std::set<int64_t>{1, 2, 3}));
}

// A run that cannot be written whole leaves nothing of itself.
TEST_F(DatabaseTest, ARunThatFailsHalfWayLeavesNoRows) {
  StudyDatabase db = fresh("a.sqlite");
  db.writeRun(record(1, 1, 0, {5}, {3}));
  RunRecord clash = record(2, 1, 1, {5, 6}, {3, 4});
  clash.passes.back().speed = std::nan("");  // stored as NULL, which passes refuses: after runs and analysis
  EXPECT_THROW(db.writeRun(clash), DatabaseError);
  EXPECT_EQ(db.recordedRuns(), std::set<int64_t>{1});
  EXPECT_EQ(rows(db.handle(), "SELECT count(*) FROM passes WHERE run_id = 2"), std::vector<std::string>{"0"});
  EXPECT_EQ(rows(db.handle(), "SELECT count(*) FROM timings"), std::vector<std::string>{"1"});
}

// Runs added one after another are committed together, each whole: none is in the file before the commit, a
// run that fails half-way leaves the others, and runs never committed are not in the file at all.
TEST_F(DatabaseTest, RunsAddedTogetherAreCommittedTogetherEachWhole) {
  const std::filesystem::path file = folder / "a.sqlite";
  auto committed = [&] {
    sqlite3* h = nullptr;
    sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> got = rows(h, "SELECT run_id, passes_rowid, passes_rows FROM runs ORDER BY run_id");
    sqlite3_close(h);
    return got;
  };
  {
    StudyDatabase db = fresh("a.sqlite");
    db.addRun(record(1, 1, 0, {5, 6}, {3, 4}));
    RunRecord clash = record(2, 1, 1, {5, 6}, {3, 4});
    clash.passes.back().speed = std::nan("");  // refused after the run's first rows
    EXPECT_THROW(db.addRun(clash), DatabaseError);
    db.addRun(record(3, 2, 0, {7}, {9}));
    EXPECT_EQ(committed(), std::vector<std::string>{});
    db.commitRuns();
    EXPECT_EQ(committed(), (std::vector<std::string>{"1|1|2", "3|3|1"}));
    db.addRun(record(4, 2, 1, {8}, {9}));
  }
  EXPECT_EQ(committed(), (std::vector<std::string>{"1|1|2", "3|3|1"}));
}

TEST(NearestRank, IsTheValueAtRankCeilingOfPTimesNOver100) {
  struct Case {
    int64_t p, n, rank;
  };
  const Case cases[] = {{50, 1, 1},     {99, 1, 1},   {50, 2, 1},   {50, 3, 2},
                        {90, 10, 9},    {95, 10, 10}, {98, 50, 49}, {99, 100, 99},
                        {99, 101, 100}, {1, 10, 1},   {100, 7, 7},  {99, 3'000'000'000, 2'970'000'000}};
  for (const Case& c : cases) EXPECT_EQ(studydb::nearestRankIndex(c.p, c.n), c.rank) << c.p << "% of " << c.n;
  EXPECT_EQ(studydb::nearestRank({}, 50), std::nullopt);
  EXPECT_EQ(studydb::nearestRank({1, 2, 3, 4}, 50), 2.0);
}

TEST_F(DatabaseTest, SummariesCoverEveryRockOfACompleteCaseOnly) {
  StudyDatabase db = fresh("a.sqlite");
  // Case 2 (THREE.DAT, 0..150 ft): eight rocks over its two runs; speeds 1..7 at x = 30 (one rock missed it).
  db.writeRun(record(3, 2, 0, {4, 1, 7, 2}, {10, 10.5, 149.5, -1}));
  db.writeRun(record(4, 2, 1, {6, 3, 5}, {0.5, 40, -1, -1}));
  // Case 1 has one of its two runs: no summary.
  db.writeRun(record(1, 1, 0, {5}, {3}));
  db.writeSummaries(2);

  const auto summary = table(db, "collector_summary", "case_id, collector_x_ft");
  ASSERT_EQ(summary.size(), 2u);  // x = 30 and the analysis position 120 of case 2
  // n = 7 sorted 1..7: p50 rank 4, p90 rank 7 (6.3 up), p95, p98, p99 rank 7, max 7.
  EXPECT_EQ(summary[0], "2|30|8|7|4|7|7|7|7|7|0.4|0.7|0.7|0.7|0.7|0.7|400|700|700|700|700|700");
  EXPECT_EQ(summary[1], "2|120|8|0|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅");

  // Runout: 8 ended rocks, 3 left; beyond 0: all 8; beyond 10: 10.5, 40, 149.5 and the 3 that left = 6.
  const auto runout = table(db, "runout", "case_id, x_ft");
  ASSERT_EQ(runout.size(), 151u);
  EXPECT_EQ(runout[0], "2|0|1");
  EXPECT_EQ(runout[10], "2|10|0.75");
  EXPECT_EQ(runout[11], "2|11|0.625");
  EXPECT_EQ(runout[149], "2|149|0.5");
  EXPECT_EQ(runout[150], "2|150|0.375");
}

TEST_F(DatabaseTest, MergingShardsGivesTheWholeDatabase) {
  std::vector<RunRecord> runs = {record(1, 1, 0, {5}, {3}), record(2, 1, 1, {6, 2}, {4, -1}), record(3, 2, 0, {1}, {7}),
                                 record(4, 2, 1, {}, {9})};
  StudyDatabase whole = fresh("whole.sqlite");
  for (const RunRecord& r : runs) whole.writeRun(r);
  whole.writeSummaries(2);
  {
    StudyDatabase a = fresh("a.sqlite"), b = fresh("b.sqlite");
    a.writeRun(runs[0]);
    a.writeRun(runs[2]);
    b.writeRun(runs[3]);
    b.writeRun(runs[1]);
  }
  StudyDatabase merged = StudyDatabase::create(folder / "merged.sqlite");
  merged.copyCasesFrom(folder / "a.sqlite");
  merged.mergeRunsFrom(folder / "a.sqlite", "a");
  merged.mergeRunsFrom(folder / "b.sqlite", "b");
  merged.mergeRunRowsFrom({folder / "a.sqlite", folder / "b.sqlite"});
  merged.writeSummaries(2);
  for (const std::string& t : studyContentTables)
    EXPECT_EQ(table(merged, t, studydb::table(t).key), table(whole, t, studydb::table(t).key)) << t;

  // A run in two inputs, or another study's cases, is refused and adds nothing.
  EXPECT_THROW(merged.mergeRunsFrom(folder / "b.sqlite", "b"), DatabaseError);
  EXPECT_EQ(merged.recordedRuns().size(), 4u);
  {
    StudyDatabase other = StudyDatabase::create(folder / "other.sqlite");
    std::vector<CaseSetup> one(setups.begin(), setups.begin() + 1);
    other.writeCases(one);
  }
  StudyDatabase merged2 = StudyDatabase::create(folder / "merged2.sqlite");
  merged2.copyCasesFrom(folder / "a.sqlite");
  try {
    merged2.mergeRunsFrom(folder / "other.sqlite", "other.sqlite");
    ADD_FAILURE() << "merged another study";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("other.sqlite: its cases differ"), std::string::npos) << e.what();
  }
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(DatabaseTest, ExportWritesEveryTableAsCsvWithExactReals) {
  StudyDatabase db = fresh("a.sqlite");
  RunRecord r = record(1, 1, 0, {0.1 + 0.2}, {3});
  r.error = true;
  r.errorCode = 5;
  r.errorMessage = "Illegal function call, \"quoted\"";
  r.errorRock = 1;
  db.writeRun(r);
  db.exportCsv(folder / "csv");
  for (const studydb::Table& t : studydb::tables())
    EXPECT_TRUE(std::filesystem::exists(folder / "csv" / (t.name + ".csv"))) << t.name;
  EXPECT_EQ(slurp(folder / "csv/runs.csv"),
            "run_id,case_id,run_index,seed,rocks,status,error_code,error_message,error_rock,rocks_released,"
            "analysis_below_surface,passes_rowid,passes_rows,paths_rowid,paths_rows\r\n"
            "1,1,0,327680,4,error,5,\"Illegal function call, \"\"quoted\"\"\",1,4,0,1,1,1,2\r\n");
  EXPECT_EQ(slurp(folder / "csv/passes.csv"),
            "run_id,case_id,rock,collector_x_ft,speed_fps,bounce_height_ft,spin_rad_s,kinetic_energy_ftlb,"
            "translational_energy_ftlb,rotational_energy_ftlb\r\n"
            "1,1,1,30,0.30000000000000004,0.030000000000000006,1,30.000000000000004,27.000000000000004,"
            "3.0000000000000004\r\n");
}

TEST_F(DatabaseTest, ExportWithAByteOrderMarkIsTheSameCsvAfterIt) {
  StudyDatabase db = fresh("a.sqlite");
  db.writeRun(record(1, 1, 0, {0.5}, {3}));
  db.exportCsv(folder / "plain");
  db.exportCsv(folder / "marked", true);
  for (const studydb::Table& t : studydb::tables()) {
    SCOPED_TRACE(t.name);
    const std::string plain = slurp(folder / "plain" / (t.name + ".csv"));
    EXPECT_EQ(slurp(folder / "marked" / (t.name + ".csv")), "\xEF\xBB\xBF" + plain);
    EXPECT_NE(plain.substr(0, 3), "\xEF\xBB\xBF");
  }
}

TEST_F(DatabaseTest, OpeningRefusesWhatIsNotAStudyDatabase) {
  EXPECT_THROW(StudyDatabase::open(folder / "none.sqlite"), DatabaseError);
  folder.write("junk.sqlite", "not a database at all, just text that is long enough to look like a header...");
  EXPECT_THROW(StudyDatabase::open(folder / "junk.sqlite"), DatabaseError);
  fresh("a.sqlite");
  EXPECT_THROW(StudyDatabase::create(folder / "a.sqlite"), DatabaseError);
  EXPECT_NO_THROW(StudyDatabase::open(folder / "a.sqlite"));
}

}  // namespace
}  // namespace rs::study
