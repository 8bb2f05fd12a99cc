#include "report/study_data.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <toml++/toml.h>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "engine/simulation.h"
#include "files/file_digest.h"
#include "files/slope_file.h"
#include "platform/errors.h"
#include "platform/toml_nesting.h"
#include "report/report_error.h"

namespace fs = std::filesystem;

namespace rs {

namespace {

// The tables every study database holds, with the columns the report reads.
struct TableColumns {
  const char* table;
  std::vector<const char*> columns;
};
const std::vector<TableColumns> kRequired = {
    {"study", {"key", "value"}},
    {"cases",
     {"case_id", "slope", "location", "shape", "diameter_ft", "length_ft", "thickness_ft", "density_pcf", "weight_lb",
      "analysis_x_ft"}},
    {"runs",
     {"run_id", "case_id", "run_index", "seed", "rocks", "status", "error_code", "error_message", "error_rock"}},
    {"passes", {"run_id", "rock", "collector_x_ft", "speed_fps", "bounce_height_ft", "kinetic_energy_ftlb"}},
    {"paths", {"run_id", "rock", "seq", "x_ft", "y_ft"}},
    {"collector_summary", {"case_id", "collector_x_ft", "rocks", "passes"}},
    {"runout", {"case_id", "x_ft", "fraction_beyond"}},
};

class Database {
 public:
  explicit Database(const std::string& path) : path_(path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) throw ReportError(path + ": no such file");
    if (fs::is_directory(path, ec)) throw ReportError(path + " is a folder, not a study database");
    if (fs::file_size(path, ec) == 0) throw ReportError(path + " is empty: not a study database");
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    db_.reset(db);
    if (rc != SQLITE_OK) fail("cannot open it");
  }

  [[noreturn]] void fail(const std::string& what) const {
    std::string why = db_ ? sqlite3_errmsg(db_.get()) : "out of memory";
    throw ReportError(path_ + " is not a readable study database: " + what + " (" + why + ")");
  }

  class Statement {
   public:
    Statement(const Database& db, const std::string& sql) : db_(db) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db.db_.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) db.fail("query failed");
      stmt_.reset(stmt);
    }
    Statement& bind(int i, int64_t v) {
      sqlite3_bind_int64(stmt_.get(), i, v);
      return *this;
    }
    Statement& bind(int i, double v) {
      sqlite3_bind_double(stmt_.get(), i, v);
      return *this;
    }
    bool step() {
      const int rc = sqlite3_step(stmt_.get());
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      db_.fail("reading failed");
    }
    bool isNull(int i) { return sqlite3_column_type(stmt_.get(), i) == SQLITE_NULL; }
    int64_t integer(int i) { return sqlite3_column_int64(stmt_.get(), i); }
    double real(int i) { return sqlite3_column_double(stmt_.get(), i); }
    std::optional<double> optReal(int i) { return isNull(i) ? std::nullopt : std::optional<double>(real(i)); }
    std::optional<int64_t> optInteger(int i) { return isNull(i) ? std::nullopt : std::optional<int64_t>(integer(i)); }
    std::string text(int i) {
      const unsigned char* t = sqlite3_column_text(stmt_.get(), i);
      return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t));
    }

   private:
    struct Finalizer {
      void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    const Database& db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
  };

  Statement query(const std::string& sql) const { return Statement(*this, sql); }

  std::set<std::string> columnsOf(const std::string& table) const {
    std::set<std::string> names;
    // The table name comes from the fixed list above, never from outside.
    Statement s = query("PRAGMA table_info(\"" + table + "\")");
    while (s.step()) names.insert(s.text(1));
    return names;
  }

  const std::string& path() const { return path_; }

 private:
  struct Closer {
    void operator()(sqlite3* d) const { sqlite3_close(d); }
  };
  std::string path_;
  std::unique_ptr<sqlite3, Closer> db_;
};

void checkTables(const Database& db) {
  for (const TableColumns& t : kRequired) {
    const std::set<std::string> have = db.columnsOf(t.table);
    if (have.empty()) throw ReportError(db.path() + " is not a study database: it has no table " + t.table);
    for (const char* c : t.columns)
      if (have.count(c) == 0)
        throw ReportError(db.path() + " is not a study database: table " + t.table + " has no column " + c);
  }
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The study file's own values, from its text as the study table keeps it.
void readStudyFile(const std::string& text, StudyInfo& info) {
  if (tomlNestingDepth(text) > maxTomlNesting) return;
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error&) {
    return;
  }
  if (auto title = doc["title"].value<std::string>()) info.title = *title;
  if (auto seed = doc["seed"].value<int64_t>()) info.seed = *seed;
  if (const toml::array* v = doc["start_velocity"].as_array(); v != nullptr && v->size() == 2) {
    info.startVxFps = (*v)[0].value<double>();
    info.startVyFps = (*v)[1].value<double>();
  }
  if (const toml::array* c = doc["collectors"].as_array()) {
    for (const toml::node& n : *c)
      if (auto x = n.value<double>()) info.namedCollectorsFt.push_back(*x);
  } else if (auto x = doc["collectors"].value<double>()) {
    info.namedCollectorsFt.push_back(*x);
  }
}

bool looksLikeStudyFile(const std::string& text) {
  if (text.find("slopes") == std::string::npos || tomlNestingDepth(text) > maxTomlNesting) return false;
  try {
    toml::table doc = toml::parse(text);
    return doc.contains("slopes");
  } catch (const toml::parse_error&) {
    return false;
  }
}

StudyInfo readInfo(const Database& db) {
  StudyInfo info;
  Database::Statement s = db.query("SELECT key, value FROM study ORDER BY key");
  std::string studyText;
  while (s.step()) {
    const std::string key = lower(s.text(0));
    const std::string value = s.text(1);
    if (key == "title") info.title = value;
    if (key.find("version") != std::string::npos) info.version = value;
    if (key.find("command") != std::string::npos) info.commandLine = value;
    if (key.find("date") != std::string::npos || key.find("started") != std::string::npos ||
        key.find("created") != std::string::npos)
      info.date = value;
    if (key == "study_file") info.studyFile = value;
    if (key == "study_text")
      studyText = value;
    else if (studyText.empty() && looksLikeStudyFile(value))
      studyText = value;
  }
  const std::string storedTitle = info.title;
  if (!studyText.empty()) readStudyFile(studyText, info);
  if (!storedTitle.empty()) info.title = storedTitle;
  if (info.date.empty()) {
    // The database's own time: when its last run was written.
    struct stat st {};
    if (stat(db.path().c_str(), &st) == 0) {
      const std::time_t t = st.st_mtime;
      std::tm tm{};
      gmtime_r(&t, &tm);
      char buf[64];
      std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC (the database last written)", &tm);
      info.date = buf;
    }
  }
  return info;
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The slope file of a case. The study names it relative to the study file's folder: looked for there (as
// the study file was named when it ran), beside the database, and in the current folder. When the study
// recorded the file's digest, a file that differs from the one it ran is not drawn.
ReportSlope readSlope(const std::string& slope, const std::string& digest, const std::string& studyFile,
                      const std::string& databasePath) {
  ReportSlope out;
  std::vector<fs::path> candidates;
  if (fs::path(slope).is_absolute()) {
    candidates.push_back(slope);
  } else {
    if (!studyFile.empty()) candidates.push_back(fs::path(studyFile).parent_path() / slope);
    candidates.push_back(fs::path(databasePath).parent_path() / slope);
    candidates.push_back(fs::path(databasePath).parent_path() / fs::path(slope).filename());
    candidates.push_back(slope);
  }
  std::error_code ec;
  const auto found =
      std::find_if(candidates.begin(), candidates.end(), [&](const fs::path& p) { return fs::is_regular_file(p, ec); });
  if (found == candidates.end()) {
    out.problem = "slope file " + slope + " not found";
    return out;
  }
  if (!digest.empty() && fileDigest(fileBytes(*found)) != digest) {
    out.problem = "slope file " + found->string() + " is not the one the study ran (its contents have changed)";
    return out;
  }
  try {
    Simulation sim;
    setRunDefaults(sim);
    // The cells' roughness angles need a rock radius; the drawing uses none of them.
    computeRockProperties(sim.rock, Single(1.0f));
    SlopeFileReader reader(found->string());
    reader.readHeader(sim);
    reader.readCells(sim);
    out.startYLowFt = static_cast<int>(sim.slope.startYLow);
    out.startYHighFt = static_cast<int>(sim.slope.startYHigh);
    for (int i = 1; i <= sim.slope.cellCount; ++i) {
      const SlopeCell& c = sim.slope.cell(i);
      out.cells.push_back(
          {static_cast<double>(static_cast<int>(c.beginX)), static_cast<double>(static_cast<int>(c.beginY)),
           static_cast<double>(static_cast<int>(c.endX)), static_cast<double>(static_cast<int>(c.endY))});
    }
  } catch (const RunError& e) {
    out.cells.clear();
    out.problem = "slope file " + found->string() + ": " + e.what();
  }
  return out;
}

Percentiles readPercentiles(Database::Statement& s, int first) {
  Percentiles p;
  for (int i = 0; i < 6; ++i) p.value[i] = s.optReal(first + i);
  return p;
}

std::string percentileColumns(const std::string& quantity) {
  std::string cols;
  for (int rank : percentileRanks) cols += ", " + quantity + "_p" + std::to_string(rank);
  return cols + ", " + quantity + "_max";
}

void readCase(const Database& db, ReportCase& c) {
  {
    Database::Statement s = db.query(
        "SELECT run_id, run_index, seed, rocks, status, error_code, error_message, error_rock FROM runs "
        "WHERE case_id = ? ORDER BY run_index");
    s.bind(1, c.caseId);
    while (s.step())
      c.runs.push_back({s.integer(0), s.integer(1), s.integer(2), s.integer(3), s.text(4), s.optInteger(5), s.text(6),
                        s.optInteger(7)});
  }
  {
    Database::Statement s =
        db.query("SELECT collector_x_ft, rocks, passes" + percentileColumns("speed") + percentileColumns("height") +
                 percentileColumns("energy") + " FROM collector_summary WHERE case_id = ? ORDER BY collector_x_ft");
    s.bind(1, c.caseId);
    while (s.step()) {
      CollectorSummary sum;
      sum.xFt = s.real(0);
      sum.rocks = s.integer(1);
      sum.passes = s.integer(2);
      sum.speed = readPercentiles(s, 3);
      sum.height = readPercentiles(s, 9);
      sum.energy = readPercentiles(s, 15);
      c.collectors.push_back(sum);
    }
  }
  {
    Database::Statement s = db.query("SELECT x_ft, fraction_beyond FROM runout WHERE case_id = ? ORDER BY x_ft");
    s.bind(1, c.caseId);
    while (s.step()) c.runout.push_back({s.real(0), s.real(1)});
  }
  {
    Database::Statement s = db.query(
        "SELECT p.run_id, p.rock, p.x_ft, p.y_ft FROM paths p JOIN runs r ON r.run_id = p.run_id "
        "WHERE r.case_id = ? ORDER BY r.run_index, p.rock, p.seq");
    s.bind(1, c.caseId);
    int64_t lastRun = -1;
    while (s.step()) {
      const int64_t run = s.integer(0);
      const int64_t rock = s.integer(1);
      if (c.paths.empty() || run != lastRun || c.paths.back().rock != rock) c.paths.push_back({rock, {}});
      lastRun = run;
      c.paths.back().points.emplace_back(s.real(2), s.real(3));
    }
  }
}

void readPasses(const Database& db, const StudyInfo& info, ReportCase& c) {
  for (double x : detailCollectors(info, c)) {
    std::vector<ReportPass>& passes = c.passesAt[x];
    Database::Statement s = db.query(
        "SELECT p.speed_fps, p.bounce_height_ft, p.kinetic_energy_ftlb FROM passes p "
        "JOIN runs r ON r.run_id = p.run_id WHERE r.case_id = ? AND p.collector_x_ft BETWEEN ? AND ?");
    s.bind(1, c.caseId).bind(2, x - 1e-6).bind(3, x + 1e-6);
    while (s.step()) passes.push_back({s.real(0), s.real(1), s.real(2)});
  }
}

}  // namespace

int64_t ReportCase::rocks() const {
  int64_t n = 0;
  for (const ReportRun& r : runs) n += r.rocks;
  return n;
}

std::vector<double> detailCollectors(const StudyInfo& info, const ReportCase& c) {
  std::vector<double> xs;
  double firstX = -INFINITY;
  double lastX = INFINITY;
  if (!c.slopeShape.cells.empty()) {
    firstX = c.slopeShape.cells.front().beginXFt;
    lastX = c.slopeShape.cells.back().endXFt;
  }
  for (double x : info.namedCollectorsFt)
    if (x >= firstX && x <= lastX) xs.push_back(x);
  xs.push_back(c.analysisXFt);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  return xs;
}

StudyData loadStudy(const std::string& databasePath, const std::vector<int64_t>& caseIds) {
  Database db(databasePath);
  checkTables(db);
  StudyData data;
  data.databasePath = databasePath;
  data.info = readInfo(db);
  const bool hasDigest = db.columnsOf("cases").count("slope_digest") != 0;
  Database::Statement s = db.query(
      "SELECT case_id, slope, location, shape, diameter_ft, length_ft, thickness_ft, density_pcf, weight_lb, "
      "analysis_x_ft" +
      std::string(hasDigest ? ", slope_digest" : "") + " FROM cases ORDER BY case_id");
  std::vector<ReportCase> all;
  while (s.step()) {
    ReportCase c;
    c.caseId = s.integer(0);
    c.slope = s.text(1);
    c.location = s.text(2);
    c.shape = s.text(3);
    c.diameterFt = s.optReal(4);
    c.lengthFt = s.optReal(5);
    c.thicknessFt = s.optReal(6);
    c.densityPcf = s.real(7);
    c.weightLb = s.real(8);
    c.analysisXFt = s.real(9);
    if (hasDigest) c.slopeDigest = s.text(10);
    all.push_back(std::move(c));
  }
  if (all.empty()) throw ReportError(databasePath + " holds no cases: nothing to report");
  if (caseIds.empty()) {
    data.cases = std::move(all);
  } else {
    for (int64_t id : caseIds) {
      auto it = std::find_if(all.begin(), all.end(), [&](const ReportCase& c) { return c.caseId == id; });
      if (it == all.end()) throw ReportUsageError(databasePath + " has no case " + std::to_string(id));
      data.cases.push_back(*it);
    }
  }
  for (ReportCase& c : data.cases) {
    c.slopeShape = readSlope(c.slope, c.slopeDigest, data.info.studyFile, databasePath);
    readCase(db, c);
    readPasses(db, data.info, c);
  }
  return data;
}

}  // namespace rs
