#include "report/study_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "report/report_error.h"
#include "studydb/database.h"
#include "studydb/percentiles.h"
#include "studydb/schema.h"
#include "studydb/upgrade.h"
#include "studydb/validate.h"

namespace rs {

namespace {

using studydb::Statement;

// A value of the study table read as a number; none when absent or not one.
template <class T>
std::optional<T> numberOf(const std::map<std::string, std::string>& keys, const std::string& key) {
  const auto it = keys.find(key);
  if (it == keys.end()) return std::nullopt;
  T v{};
  const char* b = it->second.data();
  const char* e = b + it->second.size();
  const auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
  return v;
}

// "2027-01-02T15:04:05Z" as "2027-01-02 15:04:05 UTC".
std::string dateText(std::string iso) {
  if (iso.size() == 20 && iso[10] == 'T' && iso.back() == 'Z') {
    iso[10] = ' ';
    iso.pop_back();
    return iso + " UTC";
  }
  return iso;
}

StudyInfo readInfo(const studydb::Database& db) {
  std::map<std::string, std::string> keys;
  Statement s(db, "SELECT key, value FROM study");
  while (s.step()) keys[s.text(0)] = s.utf8Text(1);
  StudyInfo info;
  info.title = keys["title"];
  info.version = keys["version"];
  info.commandLine = keys["command_line"];
  info.studyFile = keys["study_file"];
  info.studyText = keys["study_text"];
  info.date = keys.count("started_utc") ? dateText(keys["started_utc"]) : std::string();
  info.seed = numberOf<int64_t>(keys, "seed");
  info.startVxFps = numberOf<double>(keys, "start_velocity_x_fps");
  info.startVyFps = numberOf<double>(keys, "start_velocity_y_fps");
  info.upgradedFrom = numberOf<int64_t>(keys, "upgraded_from");
  return info;
}

Percentiles readPercentiles(const Statement& s, int first) {
  Percentiles p;
  for (int i = 0; i < 6; ++i) p.value[i] = s.optReal(first + i);
  return p;
}

std::string percentileColumns(const std::string& quantity, const std::string& unit) {
  std::string cols;
  for (int rank : percentileRanks) cols += ", " + quantity + "_p" + std::to_string(rank) + "_" + unit;
  return cols + ", " + quantity + "_max_" + unit;
}

// The slope as the study set it up: its cells and start zone (none when the set-up failed).
void readSlope(const studydb::Database& db, ReportCase& c, std::optional<int64_t> setupError,
               std::optional<double> startYLow, std::optional<double> startYHigh) {
  Statement s(
      db,
      "SELECT begin_x_ft, begin_y_ft, end_x_ft, end_y_ft, roughness_ft, tangential_coeff, normal_coeff FROM cells"
      " WHERE case_id = ? ORDER BY cell");
  s.bind(1, c.caseId);
  while (s.step())
    c.slopeShape.cells.push_back({s.real(0), s.real(1), s.real(2), s.real(3), s.real(4), s.real(5), s.real(6)});
  c.slopeShape.startYLowFt = startYLow.value_or(0);
  c.slopeShape.startYHighFt = startYHigh.value_or(0);
  if (setupError)
    c.slopeShape.problem = "slope file " + c.slope + " could not be set up (error " + std::to_string(*setupError) + ")";
  else if (c.slopeShape.cells.empty())
    c.slopeShape.problem = "the database holds no cells of slope file " + c.slope;
}

void readDraws(const studydb::Database& db, ReportCase& c) {
  Statement s(db, "SELECT name, distribution, sample FROM case_draws WHERE case_id = ? ORDER BY name");
  s.bind(1, c.caseId);
  while (s.step())
    if (std::optional<ReportDraw> d = parseDrawText(s.utf8Text(1))) {
      d->name = s.utf8Text(0);
      d->perRock = s.text(2) == "rock";
      c.draws.push_back(std::move(*d));
    }
}

void readCase(const studydb::Database& db, ReportCase& c, StudyDepth depth) {
  readDraws(db, c);
  {
    Statement s(db,
                "SELECT run_id, run_index, seed, rocks, status, error_code, error_message, error_rock FROM runs "
                "WHERE case_id = ? ORDER BY run_index");
    s.bind(1, c.caseId);
    while (s.step())
      c.runs.push_back({s.integer(0), s.integer(1), s.integer(2), s.integer(3), s.text(4), s.optInteger(5),
                        s.utf8Text(6), s.optInteger(7)});
  }
  {
    Statement s(db, "SELECT collector_x_ft, rocks, passes" + percentileColumns("speed", "fps") +
                        percentileColumns("height", "ft") + percentileColumns("energy", "ftlb") +
                        " FROM collector_summary WHERE case_id = ? ORDER BY collector_x_ft");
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
    Statement s(db,
                "SELECT collector_x_ft FROM collectors WHERE case_id = ? AND (is_named = 1 OR is_analysis = 1)"
                " ORDER BY collector_x_ft");
    s.bind(1, c.caseId);
    while (s.step()) c.detailXsFt.push_back(s.real(0));
  }
  {
    Statement s(
        db, "SELECT collector_x_ft, name, role FROM collectors_off_slope WHERE case_id = ? ORDER BY collector_x_ft");
    s.bind(1, c.caseId);
    while (s.step()) c.offSlope.push_back({s.real(0), s.isNull(1) ? std::string() : s.utf8Text(1), s.text(2)});
  }
  {
    Statement s(db,
                "SELECT toe_x_ft, ditch_edge_x_ft, rocks, reaching_toe, left_slope, retained_at_ditch_edge_pct,"
                " w50_ft, w90_ft, w95_ft, w99_ft, impact_p50_ft, impact_p90_ft, impact_max_ft FROM catchment"
                " WHERE case_id = ?");
    s.bind(1, c.caseId);
    if (s.step()) {
      ReportCatchment k;
      k.toeXFt = s.real(0);
      k.ditchEdgeXFt = s.optReal(1);
      k.rocks = s.integer(2);
      k.reachingToe = s.integer(3);
      k.leftSlope = s.integer(4);
      k.retainedAtDitchEdgePct = s.optReal(5);
      for (int i = 0; i < 4; ++i) k.widthsFt[i] = s.optReal(6 + i);
      k.impactP50Ft = s.optReal(10);
      k.impactP90Ft = s.optReal(11);
      k.impactMaxFt = s.optReal(12);
      c.catchment = k;
    }
  }
  {
    Statement s(db,
                "SELECT collector_x_ft, name, passes, percentile, speed_fps, height_lowest_ft, height_centre_ft,"
                " energy_p95_ftlb, energy_p98_ftlb, translational_p95_ftlb, rotational_p95_ftlb, gamma_tr, gamma_dp,"
                " gamma_vol, gamma_gamma, mass_kg, design_speed_ms, design_mass_kg, design_energy_kj, free_border_m,"
                " design_height_m, gamma_e_mel, required_mel_kj, mel_class, gamma_e_sel, required_sel_kj, sel_class,"
                " nominal_height_m FROM fence_design WHERE case_id = ? ORDER BY collector_x_ft");
    s.bind(1, c.caseId);
    while (s.step()) {
      ReportFence f;
      f.xFt = s.real(0);
      if (!s.isNull(1)) f.name = s.text(1);
      f.passes = s.integer(2);
      f.percentile = s.integer(3);
      double* reals[] = {&f.speedFps,          &f.heightLowestFt, &f.heightCentreFt,
                         &f.energyP95Ftlb,     &f.energyP98Ftlb,  &f.translationalP95Ftlb,
                         &f.rotationalP95Ftlb, &f.gammaTr,        &f.gammaDp,
                         &f.gammaVol,          &f.gammaGamma,     &f.massKg,
                         &f.designSpeedMs,     &f.designMassKg,   &f.designEnergyKJ,
                         &f.freeBorderM,       &f.designHeightM,  &f.gammaEMel,
                         &f.requiredMelKJ};
      for (int i = 0; i < 19; ++i) *reals[i] = s.real(4 + i);
      f.melClass = s.integer(23);
      f.gammaESel = s.real(24);
      f.requiredSelKJ = s.real(25);
      f.selClass = s.integer(26);
      f.nominalHeightM = s.real(27);
      c.fences.push_back(f);
    }
  }
  // Each run's own percentiles: how much the design figures move from one run to the next.
  auto nearestRank = [](std::vector<double>& v, int64_t p) {
    std::sort(v.begin(), v.end());
    return *studydb::nearestRank(v, p);  // never empty here
  };
  // The rows come in run order and each run is taken as it ends: one run's values are held at a time.
  for (ReportFence& f : c.fences) {
    Statement s(db, "SELECT p.run_id, p.speed_fps, p.bounce_height_ft + c.radius_ft FROM " +
                        studydb::runRowsJoin("passes") +
                        " JOIN cases c ON c.case_id = r.case_id WHERE r.case_id = ? AND p.collector_x_ft = ?"
                        " ORDER BY r.run_id");
    s.bind(1, c.caseId).bind(2, f.xFt);
    std::vector<double> speeds, heights;
    bool first = true;
    auto runEnds = [&] {
      if (speeds.empty()) return;
      const double v = nearestRank(speeds, f.percentile), h = nearestRank(heights, f.percentile);
      f.speedRunMinFps = first ? v : std::min(f.speedRunMinFps, v);
      f.speedRunMaxFps = first ? v : std::max(f.speedRunMaxFps, v);
      f.heightRunMinFt = first ? h : std::min(f.heightRunMinFt, h);
      f.heightRunMaxFt = first ? h : std::max(f.heightRunMaxFt, h);
      first = false;
      ++f.runsCrossed;
      speeds.clear();
      heights.clear();
    };
    int64_t run = 0;
    while (s.step()) {
      if (s.integer(0) != run) runEnds();
      run = s.integer(0);
      speeds.push_back(s.real(1));
      heights.push_back(s.real(2));
    }
    runEnds();
  }
  if (c.catchment) {
    Statement s(db, "SELECT run_id, outcome, x_ft FROM stops WHERE case_id = ? ORDER BY run_id");
    s.bind(1, c.caseId);
    const double toe = c.catchment->toeXFt;
    std::vector<double> rest;
    bool first = true;
    auto runEnds = [&] {
      if (rest.empty()) return;
      const double w = nearestRank(rest, 95);
      rest.clear();
      if (!std::isfinite(w)) return;
      c.catchment->w95RunMinFt = first ? w : std::min(c.catchment->w95RunMinFt, w);
      c.catchment->w95RunMaxFt = first ? w : std::max(c.catchment->w95RunMaxFt, w);
      first = false;
      ++c.catchment->w95Runs;
    };
    int64_t run = 0;
    while (s.step()) {
      if (s.integer(0) != run) runEnds();
      run = s.integer(0);
      const bool left = s.text(1) == "left";
      const double x = s.real(2);
      if (left || x >= toe) rest.push_back(left ? HUGE_VAL : x - toe);
    }
    runEnds();
  }
  {
    Statement s(db, "SELECT coalesce(sum(analysis_below_surface), 0) FROM runs WHERE case_id = ?");
    s.bind(1, c.caseId);
    if (s.step()) c.analysisBelowSurface = s.integer(0);
  }
  if (depth == StudyDepth::overview) return;
  {
    Statement s(db, "SELECT distance_ft, retained_pct FROM retention WHERE case_id = ? ORDER BY distance_ft");
    s.bind(1, c.caseId);
    if (c.catchment)
      while (s.step()) c.catchment->curve.emplace_back(s.real(0), s.real(1));
  }
  {
    Statement s(db, "SELECT x_ft, fraction_beyond FROM runout WHERE case_id = ? ORDER BY x_ft");
    s.bind(1, c.caseId);
    while (s.step()) c.runout.push_back({s.real(0), s.real(1)});
  }
  {
    // Each column's largest values of every run, then the largest and the median of the runs.
    Statement s(db,
                "SELECT column_index, x_from_ft, x_to_ft, height_max_ft, speed_max_fps, energy_max_ftlb FROM profile"
                " WHERE case_id = ? ORDER BY column_index, run_id");
    s.bind(1, c.caseId);
    struct Column {
      double from = 0, to = 0;
      std::vector<double> height, speed, energy;
    };
    std::map<int64_t, Column> columns;
    while (s.step()) {
      Column& k = columns[s.integer(0)];
      k.from = s.real(1);
      k.to = s.real(2);
      if (s.isNull(5)) continue;  // no rock of this run was sampled there
      k.height.push_back(s.real(3));
      k.speed.push_back(s.real(4));
      k.energy.push_back(s.real(5));
    }
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      const size_t n = v.size();
      return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    for (auto& [index, k] : columns) {
      ProfileSpan p;
      p.xFromFt = k.from;
      p.xToFt = k.to;
      p.runs = static_cast<int64_t>(k.energy.size());
      if (p.runs > 0) {
        p.heightMaxFt = *std::max_element(k.height.begin(), k.height.end());
        p.speedMaxFps = *std::max_element(k.speed.begin(), k.speed.end());
        p.energyMaxFtlb = *std::max_element(k.energy.begin(), k.energy.end());
        p.heightMedianFt = median(k.height);
        p.speedMedianFps = median(k.speed);
        p.energyMedianFtlb = median(k.energy);
      }
      c.profile.push_back(p);
    }
  }
  {
    Statement s(db, "SELECT outcome, x_ft FROM stops WHERE case_id = ?");
    s.bind(1, c.caseId);
    while (s.step()) {
      c.stopsKept = true;
      if (s.text(0) == "left")
        ++c.leftSlope;
      else
        c.stopXsFt.push_back(s.real(1));
    }
  }
  {
    Statement s(db, "SELECT p.run_id, p.rock, p.x_ft, p.y_ft FROM " + studydb::runRowsJoin("paths") +
                        " WHERE r.case_id = ? ORDER BY p.run_id, p.rock, p.seq");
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

void readPasses(const studydb::Database& db, const StudyInfo& info, ReportCase& c) {
  Statement s(db, "SELECT p.speed_fps, p.bounce_height_ft, p.kinetic_energy_ftlb FROM " +
                      studydb::runRowsJoin("passes") + " WHERE r.case_id = ? AND p.collector_x_ft = ?");
  for (double x : detailCollectors(info, c)) {
    std::vector<ReportPass>& passes = c.passesAt[x];
    s.bind(1, c.caseId).bind(2, x);
    while (s.step()) passes.push_back({s.real(0), s.real(1), s.real(2)});
    s.reset();
  }
}

// The bytes a case's report holds in memory once read, from the rows counted before reading them: its runs
// and, when read whole, its stopped rocks, profile rows, path points and crossings at the collectors shown
// in detail (each at the size the report keeps it in).
int64_t heldBytes(const studydb::Database& db, const StudyInfo& info, const ReportCase& c, StudyDepth depth) {
  auto count = [&](const std::string& sql, std::optional<double> x = std::nullopt) {
    Statement s(db, sql);
    s.bind(1, c.caseId);
    if (x) s.bind(2, *x);
    return s.step() ? s.integer(0) : 0;
  };
  int64_t n = count("SELECT count(*) FROM runs WHERE case_id = ?") * static_cast<int64_t>(sizeof(ReportRun));
  if (depth == StudyDepth::overview) return n;
  n += count("SELECT count(*) FROM stops WHERE case_id = ?") * static_cast<int64_t>(sizeof(double));
  n += count("SELECT count(*) FROM profile WHERE case_id = ?") * static_cast<int64_t>(3 * sizeof(double));
  n += count("SELECT coalesce(sum(paths_rows), 0) FROM runs WHERE case_id = ?") *
       static_cast<int64_t>(2 * sizeof(double));
  ReportCase detail = c;
  {
    Statement s(db,
                "SELECT collector_x_ft FROM collectors WHERE case_id = ? AND (is_named = 1 OR is_analysis = 1)"
                " ORDER BY collector_x_ft");
    s.bind(1, c.caseId);
    while (s.step()) detail.detailXsFt.push_back(s.real(0));
  }
  for (double x : detailCollectors(info, detail))
    n += count(
             "SELECT count(*) FROM " + studydb::runRowsJoin("passes") + " WHERE r.case_id = ? AND p.collector_x_ft = ?",
             x) *
         static_cast<int64_t>(sizeof(ReportPass));
  return n;
}

StudyData load(const std::string& databasePath, const std::vector<int64_t>& caseIds, StudyDepth depth,
               int64_t byteLimit) {
  const studydb::Database db = studydb::openForReading(databasePath);
  studydb::checkValues(db);
  StudyData data;
  data.databasePath = databasePath;
  data.info = readInfo(db);
  Statement s(db,
              "SELECT case_id, slope, location, shape, diameter_ft, length_ft, thickness_ft, density_pcf, weight_lb,"
              " analysis_x_ft, slope_digest, setup_error_code, start_y_low_ft, start_y_high_ft FROM cases"
              " ORDER BY case_id");
  std::vector<ReportCase> all;
  struct SlopeRow {
    std::optional<int64_t> setupError;
    std::optional<double> startYLow, startYHigh;
  };
  std::vector<SlopeRow> slopes;
  while (s.step()) {
    ReportCase c;
    c.caseId = s.integer(0);
    c.slope = s.utf8Text(1);
    c.location = s.utf8Text(2);
    c.shape = s.text(3);
    c.diameterFt = s.optReal(4);
    c.lengthFt = s.optReal(5);
    c.thicknessFt = s.optReal(6);
    c.densityPcf = s.real(7);
    c.weightLb = s.real(8);
    c.analysisXFt = s.real(9);
    c.slopeDigest = s.text(10);
    slopes.push_back({s.optInteger(11), s.optReal(12), s.optReal(13)});
    all.push_back(std::move(c));
  }
  if (all.empty()) throw ReportError(databasePath + " holds no cases: nothing to report");
  std::vector<size_t> chosen;
  if (caseIds.empty()) {
    for (size_t i = 0; i < all.size(); ++i) chosen.push_back(i);
  } else {
    for (int64_t id : caseIds) {
      auto it = std::find_if(all.begin(), all.end(), [&](const ReportCase& c) { return c.caseId == id; });
      if (it == all.end()) throw ReportUsageError(databasePath + " has no case " + std::to_string(id));
      chosen.push_back(static_cast<size_t>(it - all.begin()));
    }
  }
  int64_t held = 0;
  for (size_t i : chosen) {
    held += heldBytes(db, data.info, all[i], depth);
    if (held > byteLimit)
      throw ReportError(databasePath + ": the report of " + std::to_string(chosen.size()) +
                        (chosen.size() == 1 ? " case" : " cases") + " would hold more than its limit of " +
                        std::to_string(byteLimit) +
                        " bytes of rows in memory (runs, crossings at the collectors shown in detail, stopped "
                        "rocks, profile rows and path points); report fewer cases at once with --case");
  }
  for (size_t i : chosen) {
    ReportCase c = all[i];
    readSlope(db, c, slopes[i].setupError, slopes[i].startYLow, slopes[i].startYHigh);
    readCase(db, c, depth);
    if (depth == StudyDepth::whole) readPasses(db, data.info, c);
    data.cases.push_back(std::move(c));
  }
  return data;
}

}  // namespace

namespace {

// The words of a text split at spaces, commas dropped.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (char ch : text) {
    if (ch == ' ' || ch == ',') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += ch;
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

std::optional<double> numberText(const std::string& t) {
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

// "A..B" as its two bounds.
bool boundsOf(const std::string& t, double& lo, double& hi) {
  const size_t dots = t.find("..");
  if (dots == std::string::npos) return false;
  const auto a = numberText(t.substr(0, dots)), b = numberText(t.substr(dots + 2));
  if (!a || !b) return false;
  lo = *a;
  hi = *b;
  return true;
}

}  // namespace

std::optional<ReportDraw> parseDrawText(const std::string& text) {
  const std::vector<std::string> w = wordsOf(text);
  if (w.empty()) return std::nullopt;
  ReportDraw d;
  if (w[0] == "uniform" && w.size() == 2) {
    d.kind = ReportDraw::Kind::Uniform;
    if (!boundsOf(w[1], d.min, d.max)) return std::nullopt;
    return d;
  }
  if ((w[0] == "normal" || w[0] == "lognormal") && w.size() == 7 && w[5] == "in" &&
      w[1] == (w[0] == "normal" ? "mean" : "median") && w[3] == (w[0] == "normal" ? "sd" : "sigma")) {
    d.kind = w[0] == "normal" ? ReportDraw::Kind::Normal : ReportDraw::Kind::Lognormal;
    const auto c = numberText(w[2]), sp = numberText(w[4]);
    if (!c || !sp || !boundsOf(w[6], d.min, d.max)) return std::nullopt;
    d.centre = *c;
    d.spread = *sp;
    return d;
  }
  if (w[0] == "choice" && w.size() >= 4 && (w.size() - 1) % 3 == 0) {
    d.kind = ReportDraw::Kind::Choice;
    for (size_t i = 1; i < w.size(); i += 3) {
      const auto v = numberText(w[i]), wt = numberText(w[i + 2]);
      if (!v || !wt || w[i + 1] != "w") return std::nullopt;
      d.values.push_back(*v);
      d.weights.push_back(*wt);
    }
    return d;
  }
  return std::nullopt;
}

const ReportDraw* ReportCase::drawOf(const std::string& name) const {
  for (const ReportDraw& d : draws)
    if (d.name == name) return &d;
  return nullptr;
}

int64_t ReportCase::rocks() const {
  int64_t n = 0;
  for (const ReportRun& r : runs) n += r.rocks;
  return n;
}

std::vector<double> detailCollectors(const StudyInfo&, const ReportCase& c) {
  std::vector<double> xs = c.detailXsFt;
  xs.push_back(c.analysisXFt);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  return xs;
}

StudyData loadStudy(const std::string& databasePath, const std::vector<int64_t>& caseIds, StudyDepth depth,
                    int64_t byteLimit) {
  try {
    return load(databasePath, caseIds, depth, byteLimit);
  } catch (const studydb::DatabaseError& e) {
    throw ReportError(e.what());
  }
}

}  // namespace rs
