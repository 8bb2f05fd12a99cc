// The study database with SQLite's C interface: one prepared statement per row kind, one transaction per run.
#include "study/database.h"

#include "platform/output_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>

#include "study/percentiles.h"
#include "study/study_file.h"

namespace rs::study {

namespace fs = std::filesystem;

const std::vector<std::string> studyContentTables = {
    "cases", "collectors", "runs", "analysis", "passes", "stops", "paths", "collector_summary", "runout"};

namespace {

constexpr const char* schemaVersion = "1";

// The summary columns of one quantity: q_p50 .. q_p99, q_max.
std::string summaryColumns(const std::string& q) {
  std::string s;
  for (int p : summaryPercentiles) s += ", " + q + "_p" + std::to_string(p) + " REAL";
  return s + ", " + q + "_max REAL";
}

std::string schemaSql() {
  return "CREATE TABLE study(key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
         "CREATE TABLE cases(case_id INTEGER PRIMARY KEY, slope TEXT NOT NULL, location TEXT, shape TEXT NOT NULL,"
         " diameter_ft REAL NOT NULL, length_ft REAL, thickness_ft REAL, density_pcf INTEGER NOT NULL, weight_lb INTEGER,"
         " analysis_x_ft INTEGER, radius_ft REAL, mass_slug REAL, inertia_slug_ft2 REAL, first_x_ft INTEGER,"
         " last_x_ft INTEGER, setup_error_code INTEGER, slope_digest TEXT);\n"
         "CREATE TABLE collectors(case_id INTEGER NOT NULL REFERENCES cases, collector_x_ft REAL NOT NULL,"
         " surface_y_ft REAL NOT NULL, is_analysis INTEGER NOT NULL, PRIMARY KEY(case_id, collector_x_ft)) WITHOUT ROWID;\n"
         "CREATE TABLE runs(run_id INTEGER PRIMARY KEY, case_id INTEGER NOT NULL REFERENCES cases, run_index INTEGER NOT NULL,"
         " seed INTEGER NOT NULL, rocks INTEGER NOT NULL, status TEXT NOT NULL CHECK(status IN ('done', 'error')),"
         " error_code INTEGER, error_message TEXT, error_rock INTEGER, rocks_released INTEGER NOT NULL);\n"
         "CREATE INDEX runs_by_case ON runs(case_id, run_index);\n"
         "CREATE TABLE analysis(run_id INTEGER PRIMARY KEY REFERENCES runs, pass_count INTEGER, speed_max INTEGER,"
         " speed_min INTEGER, average_speed REAL, speed_deviation REAL, height_max INTEGER, average_height INTEGER,"
         " kinetic_energy_max REAL, capture_error INTEGER, spin_at_speed_max REAL);\n"
         "CREATE TABLE passes(run_id INTEGER NOT NULL REFERENCES runs, rock INTEGER NOT NULL, collector_x_ft REAL NOT NULL,"
         " speed_fps REAL NOT NULL, bounce_height_ft REAL NOT NULL, spin_rad_s REAL NOT NULL, kinetic_energy_ftlb REAL NOT NULL,"
         " PRIMARY KEY(run_id, rock, collector_x_ft)) WITHOUT ROWID;\n"
         "CREATE TABLE stops(run_id INTEGER NOT NULL REFERENCES runs, rock INTEGER NOT NULL,"
         " outcome TEXT NOT NULL CHECK(outcome IN ('stopped', 'left')), x_ft REAL NOT NULL, PRIMARY KEY(run_id, rock)) WITHOUT ROWID;\n"
         "CREATE TABLE paths(run_id INTEGER NOT NULL REFERENCES runs, rock INTEGER NOT NULL, seq INTEGER NOT NULL,"
         " x_ft REAL NOT NULL, y_ft REAL NOT NULL, PRIMARY KEY(run_id, rock, seq)) WITHOUT ROWID;\n"
         "CREATE TABLE collector_summary(case_id INTEGER NOT NULL REFERENCES cases, collector_x_ft REAL NOT NULL,"
         " rocks INTEGER NOT NULL, passes INTEGER NOT NULL" +
         summaryColumns("speed") + summaryColumns("height") + summaryColumns("energy") +
         ", PRIMARY KEY(case_id, collector_x_ft)) WITHOUT ROWID;\n"
         "CREATE TABLE runout(case_id INTEGER NOT NULL REFERENCES cases, x_ft INTEGER NOT NULL, fraction_beyond REAL,"
         " PRIMARY KEY(case_id, x_ft)) WITHOUT ROWID;\n"
         "CREATE TABLE timings(run_id INTEGER PRIMARY KEY REFERENCES runs, cpu_s REAL NOT NULL);\n";
}

// The key columns of each table, for ordered reads.
const std::map<std::string, std::string>& tableOrder() {
  static const std::map<std::string, std::string> order = {
      {"study", "key"},
      {"cases", "case_id"},
      {"collectors", "case_id, collector_x_ft"},
      {"runs", "run_id"},
      {"analysis", "run_id"},
      {"passes", "run_id, rock, collector_x_ft"},
      {"stops", "run_id, rock"},
      {"paths", "run_id, rock, seq"},
      {"collector_summary", "case_id, collector_x_ft"},
      {"runout", "case_id, x_ft"},
      {"timings", "run_id"},
  };
  return order;
}

// A prepared statement, reset after each use.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK)
      throw DatabaseError(std::string("SQL error: ") + sqlite3_errmsg(db) + " in: " + sql);
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, int64_t v) { return check(sqlite3_bind_int64(s_, i, v)); }
  Statement& bind(int i, int v) { return bind(i, static_cast<int64_t>(v)); }
  Statement& bind(int i, double v) { return check(sqlite3_bind_double(s_, i, v)); }
  Statement& bind(int i, const std::string& v) {
    return check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  Statement& bindNull(int i) { return check(sqlite3_bind_null(s_, i)); }
  // A text that outlives the statement's use (a literal).
  Statement& bindStatic(int i, const char* v) { return check(sqlite3_bind_text(s_, i, v, -1, SQLITE_STATIC)); }
  template <class T>
  Statement& bind(int i, const std::optional<T>& v) {
    return v ? bind(i, *v) : bindNull(i);
  }

  // One step; true while a row is there.
  bool step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DatabaseError(std::string("SQL error: ") + sqlite3_errmsg(db_));
  }
  // Runs a statement that returns no rows, then resets it for the next binding.
  void run() {
    step();
    reset();
  }
  void reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }

  int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
  double real(int col) const { return sqlite3_column_double(s_, col); }
  bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
  std::string text(int col) const {
    const unsigned char* t = sqlite3_column_text(s_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s_, col)))
             : std::string();
  }
  int columns() const { return sqlite3_column_count(s_); }
  int type(int col) const { return sqlite3_column_type(s_, col); }
  std::string name(int col) const { return sqlite3_column_name(s_, col); }

 private:
  Statement& check(int rc) {
    if (rc != SQLITE_OK) throw DatabaseError(std::string("SQL error: ") + sqlite3_errmsg(db_));
    return *this;
  }
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    exec("COMMIT");
    db_ = nullptr;
  }

 private:
  void exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
      const std::string m = msg ? msg : "unknown error";
      sqlite3_free(msg);
      throw DatabaseError("SQL error: " + m);
    }
  }
  sqlite3* db_;
};

// Inserts `rows` into `table` (with its column list), many rows per statement: one statement step per row is
// most of the cost of a row. `bind(q, first, row)` binds one row's `columns` values from parameter `first`.
template <class Row, class Bind>
void insertRows(sqlite3* db, const std::string& table, int columns, const std::vector<Row>& rows, Bind bind) {
  constexpr size_t perStatement = 64;  // 64 rows of up to 7 values: below SQLite's limit of parameters
  auto sql = [&](size_t n) {
    std::string one = "(?";
    for (int c = 1; c < columns; ++c) one += ", ?";
    one += ")";
    std::string text = "INSERT INTO " + table + " VALUES" + one;
    for (size_t i = 1; i < n; ++i) text += ", " + one;
    return text;
  };
  size_t i = 0;
  if (rows.size() >= perStatement) {
    Statement many(db, sql(perStatement));
    for (; i + perStatement <= rows.size(); i += perStatement) {
      for (size_t k = 0; k < perStatement; ++k) bind(many, static_cast<int>(k) * columns + 1, rows[i + k]);
      many.run();
    }
  }
  if (i < rows.size()) {
    Statement rest(db, sql(rows.size() - i));
    for (size_t k = 0; i + k < rows.size(); ++k) bind(rest, static_cast<int>(k) * columns + 1, rows[i + k]);
    rest.run();
  }
}

sqlite3* openFile(const fs::path& file, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string m = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw DatabaseError(file.string() + ": " + m);
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_extended_result_codes(db, 0);
  return db;
}

// The CSV form of one field: NULL empty, reals in their shortest exact form, text quoted when it must be.
std::string csvField(const Statement& q, int col) {
  switch (q.type(col)) {
    case SQLITE_NULL: return "";
    case SQLITE_INTEGER: return std::to_string(q.integer(col));
    case SQLITE_FLOAT: {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, q.real(col));
      return std::string(buf, r.ptr);
    }
    default: {
      const std::string t = q.text(col);
      if (t.find_first_of(",\"\r\n") == std::string::npos && (t.empty() || (t.front() != ' ' && t.back() != ' ')))
        return t;
      std::string quoted = "\"";
      for (char c : t) {
        if (c == '"') quoted += '"';
        quoted += c;
      }
      return quoted + "\"";
    }
  }
}

}  // namespace

StudyDatabase StudyDatabase::create(const fs::path& file) {
  std::error_code ec;
  // An empty file is a new database (the temporary file of an output); anything else is not made again.
  if (fs::exists(file, ec) && (fs::file_size(file, ec) != 0 || ec))
    throw DatabaseError(file.string() + ": already exists");
  StudyDatabase d(openFile(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX), file.string());
  d.exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL;");
  Transaction t(d.db_);
  d.exec(schemaSql());
  d.setStudyInfo({{"schema", schemaVersion}});
  t.commit();
  return d;
}

StudyDatabase StudyDatabase::open(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw DatabaseError(file.string() + ": no such database");
  StudyDatabase d(openFile(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX), file.string());
  d.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  std::map<std::string, std::string> info;
  try {
    info = d.studyInfo();
  } catch (const DatabaseError&) {
    throw DatabaseError(file.string() + ": not a study database");
  }
  if (info["schema"] != schemaVersion) throw DatabaseError(file.string() + ": not a study database of this version");
  return d;
}

StudyDatabase::StudyDatabase(StudyDatabase&& o) noexcept : db_(o.db_), file_(std::move(o.file_)) { o.db_ = nullptr; }

// The database is written through a write-ahead log; on closing it goes back to a rollback journal, which
// folds the log into the file and removes it, so that what is left is one self-contained file that can be
// copied, sent or opened read-only like any other.
static void closeStudyFile(sqlite3* db) {
  if (!db) return;
  sqlite3_exec(db, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

StudyDatabase& StudyDatabase::operator=(StudyDatabase&& o) noexcept {
  if (this != &o) {
    closeStudyFile(db_);
    db_ = o.db_;
    file_ = std::move(o.file_);
    o.db_ = nullptr;
  }
  return *this;
}

StudyDatabase::~StudyDatabase() { closeStudyFile(db_); }

void StudyDatabase::exec(const std::string& sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    const std::string m = msg ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    fail(m);
  }
}

void StudyDatabase::fail(const std::string& what) { throw DatabaseError(file_ + ": " + what); }

void StudyDatabase::setStudyInfo(const std::map<std::string, std::string>& info) {
  Statement q(db_, "INSERT OR REPLACE INTO study(key, value) VALUES(?, ?)");
  for (const auto& [k, v] : info) q.bind(1, k).bind(2, v).run();
}

std::map<std::string, std::string> StudyDatabase::studyInfo() {
  std::map<std::string, std::string> info;
  Statement q(db_, "SELECT key, value FROM study");
  while (q.step()) info[q.text(0)] = q.text(1);
  return info;
}

void StudyDatabase::writeCases(const std::vector<CaseSetup>& cases) {
  Transaction t(db_);
  Statement c(
      db_,
      "INSERT INTO cases(case_id, slope, location, shape, diameter_ft, length_ft, thickness_ft, density_pcf,"
      " weight_lb, analysis_x_ft, radius_ft, mass_slug, inertia_slug_ft2, first_x_ft, last_x_ft, setup_error_code,"
      " slope_digest) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  Statement k(db_, "INSERT INTO collectors(case_id, collector_x_ft, surface_y_ft, is_analysis) VALUES(?, ?, ?, ?)");
  for (const CaseSetup& s : cases) {
    const Case& src = s.source;
    const RockChoice& r = src.rock;
    const int shape = r.shape;
    c.bind(1, src.caseId).bind(2, src.slope).bind(4, std::string(shapeName(shape)));
    c.bind(5, static_cast<double>(r.diameter.value()));
    if (shape == shapeCylinder) c.bind(6, static_cast<double>(r.cylinderLength));
    if (shape == shapeDisk) c.bind(7, static_cast<double>(r.thickness.value()));
    c.bind(8, static_cast<int>(r.density.value_or(Int16(165))));
    if (!s.slopeDigest.empty()) c.bind(17, s.slopeDigest);
    if (s.setupError) {
      c.bind(16, *s.setupError);
    } else {
      const Simulation& sim = s.sim;
      c.bind(3, sim.slope.location);
      const Ext weight = rockWeight(sim.rock);  // whole pounds; beyond 64 bits only for absurd rocks
      if (weight >= -9.2e18L && weight <= 9.2e18L)
        c.bind(9, static_cast<int64_t>(weight));
      else
        c.bind(9, static_cast<double>(weight));
      c.bind(10, static_cast<int>(sim.slope.analysisX));
      c.bind(11, static_cast<double>(sim.rock.radius.value()));
      c.bind(12, static_cast<double>(sim.rock.mass.value()));
      c.bind(13, static_cast<double>(sim.rock.inertia.value()));
      c.bind(14, static_cast<int>(sim.slope.cells[1].beginX));
      c.bind(15, static_cast<int>(sim.slope.cells[static_cast<size_t>(static_cast<int>(sim.slope.cellCount))].endX));
    }
    c.run();
    for (const Collector& col : s.collectors)
      k.bind(1, src.caseId)
          .bind(2, col.x)
          .bind(3, static_cast<double>(col.surfaceY))
          .bind(4, col.analysis ? 1 : 0)
          .run();
  }
  t.commit();
}

void StudyDatabase::writeRun(const RunRecord& run) {
  Transaction t(db_);
  {
    Statement q(
        db_,
        "INSERT INTO runs(run_id, case_id, run_index, seed, rocks, status, error_code, error_message, error_rock,"
        " rocks_released) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, run.task.runId)
        .bind(2, run.caseId)
        .bind(3, run.task.runIndex)
        .bind(4, static_cast<int64_t>(run.task.seed));
    q.bind(5, run.rocks).bind(6, std::string(run.error ? "error" : "done"));
    if (run.error) q.bind(7, run.errorCode).bind(8, run.errorMessage);
    q.bind(9, run.errorRock).bind(10, run.rocksReleased);
    q.run();
  }
  if (run.analysis || run.captureError) {
    Statement q(
        db_,
        "INSERT INTO analysis(run_id, pass_count, speed_max, speed_min, average_speed, speed_deviation, height_max,"
        " average_height, kinetic_energy_max, capture_error, spin_at_speed_max) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, run.task.runId);
    if (const auto& a = run.analysis) {
      q.bind(2, a->passCount).bind(3, a->speedMax).bind(4, a->speedMin).bind(5, a->averageSpeed);
      q.bind(6, a->speedDeviation).bind(7, a->heightMax).bind(8, a->averageHeight).bind(9, a->kineticEnergyMax);
      q.bind(11, a->spinAtSpeedMax);
    }
    q.bind(10, run.captureError);
    q.run();
  }
  const int64_t id = run.task.runId;
  insertRows(
      db_, "passes(run_id, rock, collector_x_ft, speed_fps, bounce_height_ft, spin_rad_s, kinetic_energy_ftlb)", 7,
      run.passes, [&](Statement& q, int c, const PassRow& p) {
        q.bind(c, id).bind(c + 1, p.rock).bind(c + 2, p.collectorX).bind(c + 3, p.speed).bind(c + 4, p.bounceHeight);
        q.bind(c + 5, p.spin).bind(c + 6, p.kineticEnergy);
      });
  insertRows(db_, "stops(run_id, rock, outcome, x_ft)", 4, run.stops, [&](Statement& q, int c, const StopRow& e) {
    q.bind(c, id).bind(c + 1, e.rock).bindStatic(c + 2, e.left ? "left" : "stopped").bind(c + 3, e.x);
  });
  insertRows(db_, "paths(run_id, rock, seq, x_ft, y_ft)", 5, run.paths, [&](Statement& q, int c, const PathPoint& p) {
    q.bind(c, id).bind(c + 1, p.rock).bind(c + 2, p.seq).bind(c + 3, p.x).bind(c + 4, p.y);
  });
  Statement(db_, "INSERT INTO timings(run_id, cpu_s) VALUES(?, ?)")
      .bind(1, run.task.runId)
      .bind(2, run.cpuSeconds)
      .run();
  t.commit();
}

std::set<int64_t> StudyDatabase::recordedRuns() {
  std::set<int64_t> ids;
  Statement q(db_, "SELECT run_id FROM runs");
  while (q.step()) ids.insert(q.integer(0));
  return ids;
}

CaseValues::CaseValues(const CaseSetup& setup) {
  for (const Collector& c : setup.collectors) collectors[c.x];
  if (!setup.setupError) {
    const Simulation& sim = setup.sim;
    firstX = static_cast<int>(sim.slope.cells[1].beginX);
    lastX = static_cast<int>(sim.slope.cells[static_cast<size_t>(static_cast<int>(sim.slope.cellCount))].endX);
  }
}

void CaseValues::add(const RunRecord& run) {
  rocks += run.rocksReleased;
  for (const PassRow& p : run.passes) {
    Values& v = collectors[p.collectorX];
    v.speed.push_back(p.speed);
    v.height.push_back(p.bounceHeight);
    v.energy.push_back(p.kineticEnergy);
  }
  for (const StopRow& e : run.stops) {
    if (e.left)
      ++left;
    else
      stoppedAt.push_back(e.x);
  }
}

void StudyDatabase::writeCaseSummary(int64_t caseId, CaseValues& values) {
  Transaction t(db_);
  insertCaseSummary(caseId, values);
  t.commit();
}

void StudyDatabase::insertCaseSummary(int64_t caseId, CaseValues& values) {
  Statement(db_, "DELETE FROM collector_summary WHERE case_id = ?").bind(1, caseId).run();
  Statement(db_, "DELETE FROM runout WHERE case_id = ?").bind(1, caseId).run();
  std::string insertSql = "INSERT INTO collector_summary VALUES(?, ?, ?, ?";
  const int figures = 3 * (static_cast<int>(std::size(summaryPercentiles)) + 1);
  for (int i = 0; i < figures; ++i) insertSql += ", ?";
  Statement insertQ(db_, insertSql + ")");
  for (auto& [x, v] : values.collectors) {
    insertQ.bind(1, caseId).bind(2, x).bind(3, values.rocks).bind(4, static_cast<int64_t>(v.speed.size()));
    int col = 5;
    for (std::vector<double>* list : {&v.speed, &v.height, &v.energy}) {
      std::sort(list->begin(), list->end());
      for (int p : summaryPercentiles) insertQ.bind(col++, nearestRank(*list, p));
      insertQ.bind(col++, list->empty() ? std::optional<double>() : std::optional<double>(list->back()));
    }
    insertQ.run();
  }

  // Runout: the share of the case's ended rocks that stopped beyond each whole foot or left the slope.
  if (!values.firstX || !values.lastX) return;
  Statement runoutQ(db_, "INSERT INTO runout(case_id, x_ft, fraction_beyond) VALUES(?, ?, ?)");
  std::vector<double>& stopped = values.stoppedAt;
  std::sort(stopped.begin(), stopped.end());
  const int64_t ended = values.left + static_cast<int64_t>(stopped.size());
  for (int64_t x = *values.firstX; x <= *values.lastX; ++x) {
    runoutQ.bind(1, caseId).bind(2, x);
    if (ended > 0) {
      const auto beyond = stopped.end() - std::upper_bound(stopped.begin(), stopped.end(), static_cast<double>(x));
      runoutQ.bind(3, static_cast<double>(values.left + beyond) / static_cast<double>(ended));
    }
    runoutQ.run();
  }
}

void StudyDatabase::writeSummaries(int64_t runsPerCase, const std::set<int64_t>& alreadyWritten) {
  Transaction t(db_);
  std::set<int64_t> complete;
  {
    Statement q(db_, "SELECT case_id FROM runs GROUP BY case_id HAVING count(*) = ? ORDER BY case_id");
    q.bind(1, runsPerCase);
    while (q.step()) complete.insert(q.integer(0));
  }
  // The summaries of cases that are not complete go (a resumed or merged study may have had them before).
  {
    Statement cases(db_, "SELECT case_id FROM cases");
    Statement dropSummary(db_, "DELETE FROM collector_summary WHERE case_id = ?");
    Statement dropRunout(db_, "DELETE FROM runout WHERE case_id = ?");
    while (cases.step()) {
      const int64_t id = cases.integer(0);
      if (complete.count(id)) continue;
      dropSummary.bind(1, id).run();
      dropRunout.bind(1, id).run();
    }
  }
  Statement rocksQ(db_, "SELECT sum(rocks_released) FROM runs WHERE case_id = ?");
  Statement collectorsQ(db_, "SELECT collector_x_ft FROM collectors WHERE case_id = ?");
  Statement passesQ(db_,
                    "SELECT p.collector_x_ft, p.speed_fps, p.bounce_height_ft, p.kinetic_energy_ftlb FROM runs r"
                    " JOIN passes p ON p.run_id = r.run_id WHERE r.case_id = ?");
  Statement rangeQ(db_, "SELECT first_x_ft, last_x_ft FROM cases WHERE case_id = ?");
  Statement stopsQ(db_, "SELECT s.outcome, s.x_ft FROM runs r JOIN stops s ON s.run_id = r.run_id WHERE r.case_id = ?");
  for (int64_t caseId : complete) {
    if (alreadyWritten.count(caseId)) continue;
    CaseValues values;
    rocksQ.bind(1, caseId);
    rocksQ.step();
    values.rocks = rocksQ.integer(0);
    rocksQ.reset();
    collectorsQ.bind(1, caseId);
    while (collectorsQ.step()) values.collectors[collectorsQ.real(0)];
    collectorsQ.reset();
    passesQ.bind(1, caseId);
    while (passesQ.step()) {
      CaseValues::Values& v = values.collectors[passesQ.real(0)];
      v.speed.push_back(passesQ.real(1));
      v.height.push_back(passesQ.real(2));
      v.energy.push_back(passesQ.real(3));
    }
    passesQ.reset();
    rangeQ.bind(1, caseId);
    rangeQ.step();
    if (!rangeQ.isNull(0) && !rangeQ.isNull(1)) {
      values.firstX = rangeQ.integer(0);
      values.lastX = rangeQ.integer(1);
    }
    rangeQ.reset();
    stopsQ.bind(1, caseId);
    while (stopsQ.step()) {
      if (stopsQ.text(0) == "left")
        ++values.left;
      else
        values.stoppedAt.push_back(stopsQ.real(1));
    }
    stopsQ.reset();
    insertCaseSummary(caseId, values);
  }
  t.commit();
}

namespace {

// Attaches another database as "src" for the length of a scope.
class Attached {
 public:
  Attached(sqlite3* db, const fs::path& file) : db_(db) {
    Statement a(db, "ATTACH DATABASE ? AS src");
    a.bind(1, file.string()).run();
  }
  ~Attached() { sqlite3_exec(db_, "DETACH DATABASE src", nullptr, nullptr, nullptr); }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace

void StudyDatabase::copyCasesFrom(const fs::path& other) {
  Attached src(db_, other);
  Transaction t(db_);
  exec("INSERT INTO main.cases SELECT * FROM src.cases; INSERT INTO main.collectors SELECT * FROM src.collectors;");
  t.commit();
}

void StudyDatabase::mergeRunsFrom(const fs::path& other, const std::string& label) {
  Attached src(db_, other);
  for (const char* table : {"cases", "collectors"}) {
    const std::string t(table);
    Statement q(db_, "SELECT count(*) FROM (SELECT * FROM main." + t + " EXCEPT SELECT * FROM src." + t +
                         ") UNION ALL SELECT count(*) FROM (SELECT * FROM src." + t + " EXCEPT SELECT * FROM main." +
                         t + ")");
    int64_t differ = 0;
    while (q.step()) differ += q.integer(0);
    if (differ != 0)
      throw DatabaseError(label + ": its " + t + " differ from those of the other databases (another study?)");
  }
  {
    Statement q(db_, "SELECT min(run_id) FROM src.runs WHERE run_id IN (SELECT run_id FROM main.runs)");
    q.step();
    if (!q.isNull(0))
      throw DatabaseError(label + ": run " + std::to_string(q.integer(0)) + " is in another of the databases too");
  }
  Transaction t(db_);
  for (const char* table : {"runs", "analysis", "passes", "stops", "paths", "timings"})
    exec(std::string("INSERT INTO main.") + table + " SELECT * FROM src." + table);
  t.commit();
}

void StudyDatabase::exportCsv(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) throw DatabaseError(dir.string() + ": cannot make the folder");
  for (const auto& [table, order] : tableOrder()) {
    const fs::path file = dir / (table + ".csv");
    try {
      OutputFile out(file.string());
      std::ostream& text = out.stream();
      Statement q(db_, "SELECT * FROM " + table + " ORDER BY " + order);
      for (int c = 0; c < q.columns(); ++c) text << (c ? "," : "") << q.name(c);
      text << "\r\n";
      while (q.step() && out.error() == 0) {
        for (int c = 0; c < q.columns(); ++c) text << (c ? "," : "") << csvField(q, c);
        text << "\r\n";
      }
      out.commit();
    } catch (const FileError& e) {
      throw DatabaseError(e.what());
    }
  }
}

}  // namespace rs::study
