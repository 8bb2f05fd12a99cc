#include "view/view_api.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <thread>

#include "report/paper.h"
#include "report/report_error.h"
#include "report/study_data.h"
#include "report/study_report.h"
#include "report/units.h"
#include "studydb/csv.h"
#include "studydb/database.h"
#include "studydb/upgrade.h"
#include "view/page_assets.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace rs::view {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding of one segment or query word; '+' is a blank only in the query.
bool decode(std::string_view in, bool plusIsBlank, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      if (i + 2 >= in.size()) return false;
      const int hi = hexValue(in[i + 1]);
      const int lo = hexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      c = ' ';
    }
    if (c == '\0') return false;
    out += c;
  }
  return true;
}

// A whole number of at most 18 digits, nothing else.
bool parseId(const std::string& text, int64_t& id) {
  if (text.empty() || text.size() > 18) return false;
  id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    id = id * 10 + (c - '0');
  }
  return true;
}

Answer notFound() { return {404, "application/json", R"({"error":"not found"})", {}}; }

Answer jsonAnswer(const json& j) {
  return {200, "application/json", j.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

// A figure that may be missing: JSON null when it is.
json optional(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

json percentiles(const Percentiles& p) {
  json a = json::array();
  for (const auto& v : p.value) a.push_back(optional(v));
  return a;
}

// The first column of the first row of `sql`; none when there is no row or it is NULL.
std::optional<int64_t> single(const studydb::Database& db, const char* sql) {
  studydb::Statement s(db, sql);
  if (!s.step()) return std::nullopt;
  return s.optInteger(0);
}

// The progress of a study: the runs in its database of the runs it has (all cases, all runs, its shard).
json progress(const fs::path& db) {
  json out = {{"runsDone", nullptr}, {"runsTotal", nullptr}};
  // The run count and the study keys read the same in every version: no upgraded copy for a poll.
  const studydb::Database conn = studydb::Database::openReadOnly(db, studydb::VersionCheck::anyVersion);
  if (auto done = single(conn, "SELECT count(*) FROM runs")) out["runsDone"] = *done;
  auto cases = single(conn, "SELECT CAST(value AS INTEGER) FROM study WHERE key = 'case_count'");
  auto runs = single(conn, "SELECT CAST(value AS INTEGER) FROM study WHERE key = 'runs_per_case'");
  if (cases && runs) out["runsTotal"] = *cases * *runs;
  return out;
}

bool hasRelation(const studydb::Database& db, const char* name) {
  studydb::Statement s(db, "SELECT 1 FROM sqlite_master WHERE name = ? AND type IN ('table', 'view')");
  s.bindStatic(1, name);
  return s.step();
}

// The rows of a query as {columns, rows}: column names as the database gives them (their units in the
// names), values as numbers, text or null. `caseId`, when given, is bound to the query's one parameter.
json rowsOf(const studydb::Database& db, const std::string& sql, std::optional<int64_t> caseId = std::nullopt) {
  studydb::Statement s(db, sql);
  if (caseId) s.bind(1, *caseId);
  json columns = json::array();
  for (int c = 0; c < s.columns(); ++c) columns.push_back(s.name(c));
  json rows = json::array();
  while (s.step()) {
    json row = json::array();
    for (int c = 0; c < s.columns(); ++c) {
      switch (s.type(c)) {
        case SQLITE_INTEGER: row.push_back(s.integer(c)); break;
        case SQLITE_FLOAT: row.push_back(s.real(c)); break;
        case SQLITE_NULL: row.push_back(nullptr); break;
        default: row.push_back(s.utf8Text(c)); break;
      }
    }
    rows.push_back(std::move(row));
  }
  return {{"columns", columns}, {"rows", rows}};
}

// The design figures a study holds, where its database has them: the design summary of every case.
json designSummary(const fs::path& path) {
  const studydb::Database db = studydb::openForReading(path);
  if (!hasRelation(db, "design_summary")) return nullptr;
  return rowsOf(db, "SELECT * FROM design_summary ORDER BY case_id");
}

// A case's ditch and fence design: the retention curve, the catchment figures and the fence design rows.
void addCaseDesign(const fs::path& path, int64_t caseId, json& j) {
  const studydb::Database db = studydb::openForReading(path);
  if (hasRelation(db, "retention")) {
    json curve = json::array();
    studydb::Statement s(db, "SELECT distance_ft, retained_pct FROM retention WHERE case_id = ? ORDER BY distance_ft");
    s.bind(1, caseId);
    while (s.step()) curve.push_back({s.real(0), s.real(1)});
    j["retention"] = curve;
  }
  if (hasRelation(db, "catchment")) j["catchment"] = rowsOf(db, "SELECT * FROM catchment WHERE case_id = ?", caseId);
  if (hasRelation(db, "fence_design"))
    j["fenceDesign"] = rowsOf(db, "SELECT * FROM fence_design WHERE case_id = ? ORDER BY collector_x_ft", caseId);
}

json studyInfo(const StudyInfo& info) {
  return {{"title", info.title},
          {"version", info.version},
          {"date", info.date},
          {"commandLine", info.commandLine},
          {"studyFile", info.studyFile},
          {"seed", info.seed ? json(*info.seed) : json(nullptr)},
          {"startVxFps", optional(info.startVxFps)},
          {"startVyFps", optional(info.startVyFps)}};
}

json rockOf(const ReportCase& c) {
  return {{"shape", c.shape},
          {"diameterFt", optional(c.diameterFt)},
          {"lengthFt", optional(c.lengthFt)},
          {"thicknessFt", optional(c.thicknessFt)},
          {"densityPcf", c.densityPcf},
          {"weightLb", c.weightLb}};
}

json collectorJson(const CollectorSummary& s) {
  return {{"xFt", s.xFt},
          {"rocks", s.rocks},
          {"passes", s.passes},
          {"speedFps", percentiles(s.speed)},
          {"heightFt", percentiles(s.height)},
          {"energyFtLb", percentiles(s.energy)}};
}

json runsJson(const ReportCase& c) {
  json runs = json::array();
  for (const ReportRun& r : c.runs)
    runs.push_back({{"runIndex", r.runIndex},
                    {"seed", r.seed},
                    {"rocks", r.rocks},
                    {"status", r.status},
                    {"errorCode", r.errorCode ? json(*r.errorCode) : json(nullptr)},
                    {"errorMessage", r.errorMessage},
                    {"errorRock", r.errorRock ? json(*r.errorRock) : json(nullptr)}});
  return runs;
}

// A histogram of values in `bins` equal bins from 0 (or the smallest value, when below) to the largest.
json histogram(const std::vector<double>& values, int bins) {
  json h = {{"low", 0}, {"high", 0}, {"counts", json::array()}};
  if (values.empty()) return h;
  const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
  double low = std::min(0.0, *mn);
  double high = *mx;
  if (!(high > low)) high = low + 1;
  std::vector<int64_t> counts(static_cast<size_t>(bins), 0);
  for (double v : values) {
    auto i = static_cast<int64_t>((v - low) / (high - low) * bins);
    counts[static_cast<size_t>(std::clamp<int64_t>(i, 0, bins - 1))]++;
  }
  h["low"] = low;
  h["high"] = high;
  h["counts"] = counts;
  return h;
}

json caseSummary(const ReportCase& c, const std::vector<double>& detail) {
  json j = {{"caseId", c.caseId},
            {"slope", c.slope},
            {"location", c.location},
            {"rock", rockOf(c)},
            {"analysisXFt", c.analysisXFt},
            {"rocks", c.rocks()},
            {"runsDone", c.runs.size()},
            {"runsWithErrors",
             std::count_if(c.runs.begin(), c.runs.end(), [](const ReportRun& r) { return r.status != "done"; })}};
  json at = json::array();
  for (const CollectorSummary& s : c.collectors)
    if (std::find(detail.begin(), detail.end(), s.xFt) != detail.end()) at.push_back(collectorJson(s));
  j["collectors"] = at;
  return j;
}

json caseDetail(const StudyData& data, const ReportCase& c) {
  const std::vector<double> detail = detailCollectors(data.info, c);
  json j = caseSummary(c, detail);
  json cells = json::array();
  for (const ReportCell& cell : c.slopeShape.cells)
    cells.push_back({cell.beginXFt, cell.beginYFt, cell.endXFt, cell.endYFt});
  j["slopeShape"] = {{"name", c.slope},
                     {"cells", cells},
                     {"startYFt", {c.slopeShape.startYLowFt, c.slopeShape.startYHighFt}},
                     {"problem", c.slopeShape.problem}};
  json all = json::array();
  for (const CollectorSummary& s : c.collectors) all.push_back(collectorJson(s));
  j["envelope"] = all;
  json hist = json::array();
  for (const auto& [x, passes] : c.passesAt) {
    std::vector<double> speed, height, energy;
    for (const ReportPass& p : passes) {
      speed.push_back(p.speedFps);
      height.push_back(p.heightFt);
      energy.push_back(p.energyFtLb);
    }
    hist.push_back({{"xFt", x},
                    {"passes", passes.size()},
                    {"speedFps", histogram(speed, 24)},
                    {"heightFt", histogram(height, 24)},
                    {"energyFtLb", histogram(energy, 24)}});
  }
  j["histograms"] = hist;
  json runout = json::array();
  for (const RunoutPoint& p : c.runout) runout.push_back({p.xFt, p.fractionBeyond});
  j["runout"] = runout;
  json paths = json::array();
  for (const ReportPath& p : c.paths) {
    json pts = json::array();
    for (const auto& [x, y] : p.points) pts.push_back({x, y});
    paths.push_back({{"rock", p.rock}, {"points", pts}});
  }
  j["paths"] = paths;
  j["runs"] = runsJson(c);
  return j;
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A private folder for one generated file, removed with everything in it when done.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "rocksim-view-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "temporary folder");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Answer reportPdf(const fs::path& db, const std::map<std::string, std::string>& query) {
  StudyReportOptions options;
  options.databasePath = db.string();
  auto units = query.find("units");
  if (units != query.end() && units->second != "us" && units->second != "si") return notFound();
  options.units = units != query.end() && units->second == "si" ? UnitSystem::si : UnitSystem::us;
  auto paper = query.find("paper");
  if (paper != query.end()) {
    if (paper->second == "letter")
      options.paper = Paper::letter;
    else if (paper->second != "a4")
      return notFound();
  }
  TempFolder folder;
  options.pdfPath = (folder.path() / "report.pdf").string();
  writeStudyReport(options);
  return {200, "application/pdf", fileBytes(options.pdfPath), db.stem().string() + ".pdf"};
}

}  // namespace

void checkStudyDatabase(const fs::path& db) {
  std::error_code ec;
  if (!fs::is_regular_file(db, ec)) throw ReportError(db.string() + ": no such study database");
  // Opening checks that it is a study database of this schema version or one this program upgrades.
  const studydb::Database conn = studydb::openForReading(db);
  (void)single(conn, "SELECT count(*) FROM cases");
}

bool parseTarget(std::string_view target, Target& out) {
  out = Target{};
  if (target.empty() || target.front() != '/' || target.size() > 4096) return false;
  const size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  size_t begin = 1;
  while (path.size() > 1 && begin <= path.size()) {
    size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    std::string segment;
    if (!decode(path.substr(begin, end - begin), false, segment)) return false;
    if (segment == ".." || segment.find('/') != std::string::npos) return false;
    out.segments.push_back(segment);
    begin = end + 1;
  }
  if (q != std::string_view::npos) {
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
      const size_t amp = rest.find('&');
      const std::string_view word = rest.substr(0, amp);
      const size_t eq = word.find('=');
      std::string key, value;
      if (!decode(word.substr(0, eq), true, key)) return false;
      if (eq != std::string_view::npos && !decode(word.substr(eq + 1), true, value)) return false;
      if (!key.empty()) out.query[key] = value;
      if (amp == std::string_view::npos) break;
      rest = rest.substr(amp + 1);
    }
  }
  return true;
}

ViewApi::ViewApi(std::vector<fs::path> databases) : databases_(std::move(databases)) {}

Answer ViewApi::routeSteady(const Target& t, const fs::path& db) const {
  for (int attempt = 0;; ++attempt) {
    const std::string before = stateOf(db);
    try {
      return route(t);
    } catch (const ReportUsageError&) {
      throw;
    } catch (const std::exception&) {
      // A database that changed while it was read (a run starting or ending: its journal comes or goes) is
      // read again; one that stayed as it was is as damaged as it said.
      if (attempt >= 3 || stateOf(db) == before) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

std::string ViewApi::stateOf(const fs::path& db) const {
  std::string state;
  for (const char* suffix : {"", "-wal"}) {
    struct stat st {};
    if (::stat((db.string() + suffix).c_str(), &st) == 0)
      state += std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
               std::to_string(st.st_mtim.tv_nsec) + ';';
    else
      state += "-;";
  }
  return state;
}

Answer ViewApi::answer(std::string_view method, std::string_view target) const {
  if (method != "GET" && method != "HEAD") return {405, "application/json", R"({"error":"method not allowed"})", {}};
  Target t;
  if (!parseTarget(target, t)) return notFound();
  try {
    // The answers about one database are kept while its files stay as they were.
    int64_t d = 0;
    const bool aboutOne = t.segments.size() >= 3 && t.segments[0] == "api" && t.segments[1] == "studies" &&
                          parseId(t.segments[2], d) && d < static_cast<int64_t>(databases_.size());
    if (!aboutOne) return route(t);
    const std::string key(target);
    const fs::path& db = databases_[static_cast<size_t>(d)];
    // Progress is cheap and must be fresh; anything else may be up to a second old while the study is
    // being written, so that any number of pages cost one reading a second.
    const bool mayBeOld = !(t.segments.size() == 4 && t.segments[3] == "progress");
    auto keptAnswer = [&](const std::string& now) -> std::optional<Answer> {
      std::lock_guard<std::mutex> lock(keptMutex_);
      auto it = kept_.find(key);
      if (it == kept_.end()) return std::nullopt;
      const bool recent = std::chrono::steady_clock::now() - it->second.made < std::chrono::seconds(1);
      if (it->second.state == now || (mayBeOld && recent)) return it->second.answer;
      return std::nullopt;
    };
    if (auto a = keptAnswer(stateOf(db))) return *a;
    std::shared_ptr<std::mutex> reading;
    {
      std::lock_guard<std::mutex> lock(keptMutex_);
      auto& r = reading_[key];
      if (!r) r = std::make_shared<std::mutex>();
      reading = r;
    }
    std::lock_guard<std::mutex> one(*reading);
    const std::string state = stateOf(db);
    if (auto a = keptAnswer(state)) return *a;
    Answer a = routeSteady(t, db);
    // Kept with the state it was read from: sent again while the files stay so, or for a second.
    if (a.status == 200 && a.body.size() < (16u << 20)) {
      std::lock_guard<std::mutex> lock(keptMutex_);
      if (kept_.size() >= 256) kept_.clear();
      kept_[key] = {state, std::chrono::steady_clock::now(), a};
    }
    return a;
  } catch (const ReportUsageError&) {
    return notFound();
  } catch (const std::exception& e) {
    return {
        500, "application/json", json({{"error", e.what()}}).dump(-1, ' ', false, json::error_handler_t::replace), {}};
  }
}

Answer ViewApi::route(const Target& t) const {
  const std::vector<std::string>& s = t.segments;
  if (s.empty()) return {200, "text/html; charset=utf-8", std::string(pageHtml()), {}};
  if (s.size() == 1 && s[0] == "app.js") return {200, "text/javascript; charset=utf-8", std::string(pageScript()), {}};
  if (s.size() == 1 && s[0] == "style.css") return {200, "text/css; charset=utf-8", std::string(pageStyle()), {}};
  if (s[0] != "api" || s.size() < 2 || s[1] != "studies") return notFound();
  if (s.size() == 2) {
    json list = json::array();
    for (size_t i = 0; i < databases_.size(); ++i) {
      json entry = {{"id", i}, {"file", databases_[i].filename().string()}};
      entry.update(progress(databases_[i]));
      list.push_back(entry);
    }
    return jsonAnswer(list);
  }
  int64_t d = 0;
  if (!parseId(s[2], d) || d >= static_cast<int64_t>(databases_.size())) return notFound();
  const fs::path& db = databases_[static_cast<size_t>(d)];
  if (s.size() == 3) {
    const StudyData data = loadStudy(db.string(), {}, StudyDepth::overview);
    json cases = json::array();
    for (const ReportCase& c : data.cases) cases.push_back(caseSummary(c, detailCollectors(data.info, c)));
    json j = {{"id", d},
              {"file", db.filename().string()},
              {"info", studyInfo(data.info)},
              {"cases", cases},
              {"design", designSummary(db)}};
    j.update(progress(db));
    return jsonAnswer(j);
  }
  if (s.size() == 4 && s[3] == "progress") return jsonAnswer(progress(db));
  if (s.size() == 4 && s[3] == "report.pdf") return reportPdf(db, t.query);
  if (s.size() == 5 && s[3] == "tables") {
    const std::string& file = s[4];
    const size_t dot = file.rfind(".csv");
    if (dot == std::string::npos || dot + 4 != file.size()) return notFound();
    const std::string name = file.substr(0, dot);
    if (!studydb::isExportable(name)) return notFound();
    std::ostringstream csv;
    studydb::writeCsv(studydb::openForReading(db), name, csv);
    return {200, "text/csv; charset=utf-8", csv.str(), db.stem().string() + "-" + file};
  }
  if (s.size() == 5 && s[3] == "cases") {
    int64_t c = 0;
    if (!parseId(s[4], c)) return notFound();
    const StudyData data = loadStudy(db.string(), {c});
    json j = caseDetail(data, data.cases.front());
    addCaseDesign(db, c, j);
    return jsonAnswer(j);
  }
  return notFound();
}

}  // namespace rs::view
