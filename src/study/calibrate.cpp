// The coefficient search of rocksim_study calibrate.
#include "study/calibrate.h"

#include <toml++/toml.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <thread>

#include "study/case_run.h"
#include "study/cases.h"
#include "studydb/percentiles.h"

namespace rs::study {

namespace {

const char* const coefficientNames[3] = {"roughness", "tangential", "normal"};

std::string readText(const std::filesystem::path& file, const char* what) {
  std::ifstream f(file, std::ios::binary);
  if (!f) throw StudyFileError(file.string(), 0, "", std::string("cannot open the ") + what);
  std::ostringstream text;
  text << f.rdbuf();
  return text.str();
}

double numberOf(const toml::node& n, const std::string& file, const std::string& key) {
  if (const auto* i = n.as_integer()) return static_cast<double>(i->get());
  if (const auto* f = n.as_floating_point(); f && std::isfinite(f->get())) return f->get();
  throw StudyFileError(file, static_cast<int>(n.source().begin.line), key, "must be a finite number");
}

// The stopping distances of every rock of each case of the study with one set of coefficients, with the
// slope of the case. `fromX`: where the distances count from (a section's toe, else 0, when none).
struct CaseDistances {
  std::string slope;
  double toeX = 0;            // a section's toe, else 0
  std::vector<double> stops;  // x of every rock's stop (or the slope's end)
};

std::vector<CaseDistances> distancesWith(const CalibrationSpec& plan, const StudySpec& study, const double* value) {
  using T = DrawnValue::Target;
  std::vector<CaseDistances> out;
  std::vector<Case> cases = expandCases(study);
  const std::vector<RunTask> tasks = planRuns(static_cast<int64_t>(cases.size()), study);
  for (Case& c : cases) {
    // The searched coefficients as values each run of the case takes for its cells.
    for (int cell : calibratedCells(plan, c, study)) {
      const uint32_t item = 1000u + 3u * static_cast<uint32_t>(cell - 1);
      const std::string prefix = "cell" + std::to_string(cell) + ".";
      const T targets[3] = {T::Roughness, T::Tangential, T::Normal};
      const char* const names[3] = {"roughness_ft", "tangential", "normal"};
      for (int k = 0; k < 3; ++k)
        if (plan.range[k]) {
          std::erase_if(c.draws, [&](const DrawnValue& d) { return d.cell == cell && d.target == targets[k]; });
          c.draws.push_back(DrawnValue{targets[k], item + static_cast<uint32_t>(k), prefix + names[k],
                                       Distribution::fixed(value[k]), Sample::Run, cell});
        }
    }
    std::stable_sort(c.draws.begin(), c.draws.end(),
                     [](const DrawnValue& a, const DrawnValue& b) { return a.item < b.item; });
    CaseSetup setup = setUpCase(c, study);
    setup.trajectories = 0;  // only the stopping places are read: no run need keep paths
    CaseDistances d{c.slope, setup.source.design.toeX.value_or(0.0), {}};
    for (const RunTask& task : tasks) {
      if (task.caseIndex != c.caseId - 1) continue;
      const RunRecord r = runCase(setup, task);
      for (const StopRow& s : r.stops) d.stops.push_back(s.x);
    }
    out.push_back(std::move(d));
  }
  return out;
}

// The stopping distances of the cases that observations `o` are of (every case when they name no slope),
// from their reference (from_x, else each case's toe), sorted.
std::vector<double> distancesOf(const std::vector<CaseDistances>& all, const Observations& o) {
  std::vector<double> out;
  for (const CaseDistances& c : all)
    if (o.slope.empty() || c.slope == o.slope)
      for (double x : c.stops) out.push_back(x - (o.fromX ? *o.fromX : c.toeX));
  std::sort(out.begin(), out.end());
  return out;
}

std::string fixed3(double v) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(3) << v;
  return s.str();
}

}  // namespace

namespace {

// An observation key of a table (observed, observed_file, retention, retention_rocks, from_x) into `o`; false
// for another key.
bool readObservationKey(const std::string& k, const toml::node& v, const std::string& key, const std::string& name,
                        const std::filesystem::path& folder, Observations& o) {
  const int at = static_cast<int>(v.source().begin.line);
  if (k == "observed") {
    const toml::array* a = v.as_array();
    if (!a) throw StudyFileError(name, at, key, "must be a list of stopping distances in ft");
    for (const toml::node& x : *a) o.observed.push_back(numberOf(x, name, key));
  } else if (k == "observed_file") {
    const auto* s = v.as_string();
    if (!s) throw StudyFileError(name, at, key, "must be a file name");
    const std::filesystem::path p = folder / s->get();
    std::istringstream lines(readText(p, "observed file"));
    std::string l;
    int n = 0;
    while (std::getline(lines, l)) {
      ++n;
      const auto b = l.find_first_not_of(" \t\r");
      if (b == std::string::npos || l[b] == '#') continue;
      const auto e = l.find_last_not_of(" \t\r") + 1;
      double x = 0;
      const auto r = std::from_chars(l.data() + b, l.data() + e, x);
      if (r.ec != std::errc() || r.ptr != l.data() + e)
        throw StudyFileError(p.string(), n, "", "not a number: " + l.substr(b, e - b));
      o.observed.push_back(x);
    }
  } else if (k == "retention") {
    const toml::array* a = v.as_array();
    if (!a || a->empty()) throw StudyFileError(name, at, key, "must be a list of [distance, fraction] pairs");
    for (const toml::node& x : *a) {
      const toml::array* pair = x.as_array();
      if (!pair || pair->size() != 2)
        throw StudyFileError(name, at, key, "must be a list of [distance, fraction] pairs");
      const double d = numberOf(*pair->get(0), name, key), f = numberOf(*pair->get(1), name, key);
      if (!(f >= 0 && f <= 1)) throw StudyFileError(name, at, key, "a fraction must lie within 0..1");
      o.retention.emplace_back(d, f);
    }
  } else if (k == "retention_rocks") {
    const auto* i = v.as_integer();
    if (!i || i->get() < 1) throw StudyFileError(name, at, key, "must be a whole number above 0");
    o.retentionRocks = i->get();
  } else if (k == "from_x") {
    o.fromX = numberOf(v, name, key);
  } else {
    return false;
  }
  return true;
}

// The checks of one set of observations once read.
void checkObservations(Observations& o, const std::string& name, int line, const std::string& prefix) {
  if (!o.retention.empty()) {
    if (!o.observed.empty())
      throw StudyFileError(name, line, prefix, "give observed stopping distances or a retention curve, not both");
    if (o.retentionRocks < 1)
      throw StudyFileError(name, line, prefix + ".retention_rocks",
                           "missing: how many rocks the curve was observed with");
    std::sort(o.retention.begin(), o.retention.end());
  } else if (o.observed.size() < 2) {
    throw StudyFileError(name, line, prefix + ".observed", "needs at least two observed stopping distances");
  }
}

std::vector<std::string> namesOf(const toml::node& v, const std::string& name, const std::string& key) {
  std::vector<std::string> out;
  if (const auto* s = v.as_string()) {
    out.push_back(s->get());
  } else if (const toml::array* a = v.as_array(); a && !a->empty()) {
    for (const toml::node& n : *a) {
      const auto* t = n.as_string();
      if (!t)
        throw StudyFileError(name, static_cast<int>(v.source().begin.line), key, "must be a name or a list of names");
      out.push_back(t->get());
    }
  } else {
    throw StudyFileError(name, static_cast<int>(v.source().begin.line), key, "must be a name or a list of names");
  }
  return out;
}

std::vector<int> cellNumbers(const toml::node& v, const std::string& name, const std::string& key) {
  const int at = static_cast<int>(v.source().begin.line);
  const toml::array* a = v.as_array();
  if (!a || a->empty()) throw StudyFileError(name, at, key, "must list the cells to calibrate");
  std::vector<int> out;
  for (const toml::node& c : *a) {
    const auto* i = c.as_integer();
    if (!i || i->get() < 1 || i->get() > 32767) throw StudyFileError(name, at, key, "must be cell numbers");
    out.push_back(static_cast<int>(i->get()));
  }
  return out;
}

}  // namespace

CalibrationSpec readCalibrationFile(const std::filesystem::path& file) {
  const std::string text = readText(file, "calibration file");
  CalibrationSpec plan;
  plan.study = parseStudy(text, file, "calibrate");
  toml::table doc = toml::parse(text, file.string());
  const std::string name = file.string();
  const toml::table* t = doc["calibrate"].as_table();
  if (!t) throw StudyFileError(name, 1, "calibrate", "missing: a calibration file needs a [calibrate] table");
  const int line = static_cast<int>(t->source().begin.line);
  Observations everywhere;
  bool observedEverywhere = false;
  int targets = 0;
  for (auto&& [k, v] : *t) {
    const std::string key = "calibrate." + std::string(k.str());
    const int at = static_cast<int>(v.source().begin.line);
    if (k == "cells") {
      ++targets;
      if (const toml::table* bySlope = v.as_table()) {
        for (auto&& [slope, cells] : *bySlope)
          plan.slopeCells[std::string(slope.str())] = cellNumbers(cells, name, key + "." + std::string(slope.str()));
        if (plan.slopeCells.empty()) throw StudyFileError(name, at, key, "must list the cells to calibrate");
      } else {
        plan.cells = cellNumbers(v, name, key);
      }
    } else if (k == "material" || k == "part") {
      ++targets;
      (k == "material" ? plan.materials : plan.parts) = namesOf(v, name, key);
      if (k == "part")
        for (const std::string& p : plan.parts)
          if (p != "face" && p != "bench" && p != "catchment" && p != "foreslope" && p != "road")
            throw StudyFileError(name, at, key,
                                 "\"" + p + "\" is no part of a section (face, bench, catchment, foreslope, road)");
    } else if (k == "roughness" || k == "tangential" || k == "normal") {
      const toml::array* a = v.as_array();
      if (!a || a->size() != 2) throw StudyFileError(name, at, key, "must be a range [low, high]");
      const double lo = numberOf(*a->get(0), name, key), hi = numberOf(*a->get(1), name, key);
      if (!(0 <= lo && lo <= hi) || (k != "roughness" && hi > 1))
        throw StudyFileError(name, at, key,
                             k == "roughness" ? "must be 0 <= low <= high" : "must be 0 <= low <= high <= 1");
      plan.range[k == "roughness" ? 0 : k == "tangential" ? 1 : 2] = std::pair{lo, hi};
    } else if (k == "observations") {
      const toml::array* a = v.as_array();
      if (!a || a->empty() || !a->is_array_of_tables())
        throw StudyFileError(name, at, key, "must be [[calibrate.observations]] tables");
      for (size_t i = 0; i < a->size(); ++i) {
        const toml::table& o = *a->get(i)->as_table();
        const std::string prefix = key + "[" + std::to_string(i + 1) + "]";
        Observations obs;
        for (auto&& [ok, ov] : o) {
          const std::string okey = prefix + "." + std::string(ok.str());
          if (ok == "slope") {
            const auto* s = ov.as_string();
            if (!s || s->get().empty()) throw StudyFileError(name, at, okey, "must be a slope's name");
            obs.slope = s->get();
          } else if (!readObservationKey(std::string(ok.str()), ov, okey, name, plan.study.folder, obs)) {
            throw StudyFileError(name, static_cast<int>(ov.source().begin.line), okey,
                                 "unknown key (observations have slope, observed, observed_file, retention, "
                                 "retention_rocks and from_x)");
          }
        }
        const int oline = static_cast<int>(o.source().begin.line);
        if (obs.slope.empty())
          throw StudyFileError(name, oline, prefix + ".slope", "missing: whose observations these are");
        for (const Observations& other : plan.observations)
          if (other.slope == obs.slope)
            throw StudyFileError(name, oline, prefix + ".slope", "\"" + obs.slope + "\" has observations already");
        checkObservations(obs, name, oline, prefix);
        plan.observations.push_back(std::move(obs));
      }
    } else if (k == "predict") {
      const auto* s = v.as_string();
      if (!s) throw StudyFileError(name, at, key, "must be a study file's name");
      plan.predictName = s->get();
      plan.predict = readStudyFile(plan.study.folder / s->get());
    } else if (k == "grid" || k == "refine") {
      const auto* i = v.as_integer();
      if (!i || i->get() < (k == "grid" ? 1 : 0) || i->get() > 50)
        throw StudyFileError(name, at, key,
                             k == "grid" ? "must be a whole number 1..50" : "must be a whole number 0..50");
      (k == "grid" ? plan.grid : plan.refine) = static_cast<int>(i->get());
    } else if (readObservationKey(std::string(k.str()), v, key, name, plan.study.folder, everywhere)) {
      observedEverywhere = true;
    } else {
      throw StudyFileError(
          name, at, key,
          "unknown key (calibrate has cells, material, part, roughness, tangential, normal, observed, "
          "observed_file, retention, retention_rocks, from_x, observations, predict, grid and refine)");
    }
  }
  if (targets == 0) throw StudyFileError(name, line, "calibrate.cells", "missing (or material, or part)");
  if (targets > 1) throw StudyFileError(name, line, "calibrate", "give one of cells, material and part");
  if (!plan.range[0] && !plan.range[1] && !plan.range[2])
    throw StudyFileError(name, line, "calibrate", "searches nothing (give roughness, tangential or normal ranges)");
  if (plan.observations.empty()) {
    checkObservations(everywhere, name, line, "calibrate");
    plan.observations.push_back(std::move(everywhere));
  } else if (observedEverywhere) {
    throw StudyFileError(name, line, "calibrate",
                         "give observations for every slope or [[calibrate.observations]] per slope, not both");
  }
  // Every slope named must be a slope of the study, and every case's cells must exist.
  const std::vector<Case> cases = expandCases(plan.study);
  auto known = [&](const std::string& slope) {
    return std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.slope == slope; });
  };
  for (const Observations& o : plan.observations)
    if (!o.slope.empty() && !known(o.slope))
      throw StudyFileError(name, line, "calibrate.observations", "\"" + o.slope + "\" is no slope of the study");
  for (const auto& [slope, cells] : plan.slopeCells)
    if (!known(slope))
      throw StudyFileError(name, line, "calibrate.cells", "\"" + slope + "\" is no slope of the study");
  bool any = false;
  for (const Case& c : cases) any |= !calibratedCells(plan, c, plan.study).empty();
  if (!any)
    throw StudyFileError(name, line, plan.materials.empty() && plan.parts.empty() ? "calibrate.cells" : "calibrate",
                         "no slope of the study has such cells");
  return plan;
}

std::vector<int> calibratedCells(const CalibrationSpec& plan, const Case& c, const StudySpec& study) {
  if (!plan.cells.empty()) return plan.cells;
  if (!plan.slopeCells.empty()) {
    const auto it = plan.slopeCells.find(c.slope);
    return it == plan.slopeCells.end() ? std::vector<int>{} : it->second;
  }
  std::vector<int> out;
  if (!c.section) return out;
  const GeneratedSlope& g = study.sections[*c.section];
  for (size_t i = 0; i < g.cellMaterials.size(); ++i) {
    const auto& names = plan.materials.empty() ? plan.parts : plan.materials;
    const std::string& of = plan.materials.empty() ? g.cellParts[i] : g.cellMaterials[i];
    if (std::find(names.begin(), names.end(), of) != names.end()) out.push_back(static_cast<int>(i) + 1);
  }
  return out;
}

double ksDistance(std::vector<double>& a, std::vector<double>& b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  size_t i = 0, j = 0;
  double d = 0;
  const auto na = static_cast<double>(a.size()), nb = static_cast<double>(b.size());
  while (i < a.size() && j < b.size()) {
    const double x = std::min(a[i], b[j]);
    while (i < a.size() && a[i] <= x) ++i;
    while (j < b.size() && b[j] <= x) ++j;
    d = std::max(d, std::fabs(static_cast<double>(i) / na - static_cast<double>(j) / nb));
  }
  return d;
}

double retentionDistance(const std::vector<std::pair<double, double>>& curve, const std::vector<double>& sorted) {
  double d = 0;
  for (const auto& [x, fraction] : curve) {
    const auto within = std::upper_bound(sorted.begin(), sorted.end(), x) - sorted.begin();
    const double f = sorted.empty() ? 0 : static_cast<double>(within) / static_cast<double>(sorted.size());
    d = std::max(d, std::fabs(f - fraction));
  }
  return d;
}

CalibrationResult calibrate(const CalibrationSpec& plan, int jobs) {
  CalibrationResult result;
  std::map<std::vector<double>, CalibrationPoint> done;
  const bool perSlope = !plan.observations.front().slope.empty();

  auto evaluate = [&](const std::vector<std::vector<double>>& sets) {
    std::vector<std::vector<double>> todo;
    for (const auto& s : sets)
      if (!done.count(s) && std::find(todo.begin(), todo.end(), s) == todo.end()) todo.push_back(s);
    std::vector<CalibrationPoint> points(todo.size());
    std::vector<std::vector<int64_t>> rocks(todo.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
      for (size_t i; (i = next.fetch_add(1)) < todo.size();) {
        CalibrationPoint& p = points[i];
        std::copy(todo[i].begin(), todo[i].end(), p.value);
        const std::vector<CaseDistances> all = distancesWith(plan, plan.study, p.value);
        std::vector<double> pooled;
        for (const Observations& o : plan.observations) {
          std::vector<double> sim = distancesOf(all, o);
          rocks[i].push_back(static_cast<int64_t>(sim.size()));
          pooled.insert(pooled.end(), sim.begin(), sim.end());
          if (o.retention.empty()) {
            std::vector<double> obs = o.observed;
            p.misfits.push_back(ksDistance(obs, sim));
          } else {
            p.misfits.push_back(retentionDistance(o.retention, sim));
          }
        }
        std::sort(pooled.begin(), pooled.end());
        p.w95 = studydb::nearestRank(pooled, 95).value_or(0);
      }
    };
    std::vector<std::thread> pool;
    const int n = std::max(1, std::min<int>(jobs, static_cast<int>(todo.size())));
    for (int t = 0; t < n; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    for (size_t i = 0; i < todo.size(); ++i) {
      if (result.criticals.empty()) {
        // The critical distance of each observations against the simulated rocks of its slope.
        for (size_t j = 0; j < plan.observations.size(); ++j) {
          const auto obs = static_cast<double>(plan.observations[j].rocks()), m = static_cast<double>(rocks[i][j]);
          result.criticals.push_back(m > 0 ? 1.36 * std::sqrt((obs + m) / (obs * m)) : 1);
          result.simulatedRocks += rocks[i][j];
        }
      }
      CalibrationPoint& p = points[i];
      p.misfit = 0;
      for (size_t j = 0; j < p.misfits.size(); ++j)
        p.misfit = std::max(p.misfit, perSlope ? p.misfits[j] / result.criticals[j] : p.misfits[j]);
      done[todo[i]] = p;
    }
  };

  // The first grid: `grid` values across each searched range.
  std::vector<double> spacing(3, 0);
  std::vector<std::vector<double>> axes(3);
  for (int k = 0; k < 3; ++k) {
    if (!plan.range[k]) {
      axes[static_cast<size_t>(k)] = {0};
      continue;
    }
    const auto [lo, hi] = *plan.range[k];
    for (int g = 0; g < plan.grid; ++g)
      axes[static_cast<size_t>(k)].push_back(plan.grid == 1 ? (lo + hi) / 2 : lo + (hi - lo) * g / (plan.grid - 1));
    spacing[static_cast<size_t>(k)] = plan.grid == 1 ? (hi - lo) / 2 : (hi - lo) / (plan.grid - 1);
  }
  auto product = [](const std::vector<std::vector<double>>& ax) {
    std::vector<std::vector<double>> sets;
    for (double a : ax[0])
      for (double b : ax[1])
        for (double c : ax[2]) sets.push_back({a, b, c});
    return sets;
  };
  evaluate(product(axes));
  auto best = [&] {
    return std::min_element(done.begin(), done.end(),
                            [](const auto& a, const auto& b) { return a.second.misfit < b.second.misfit; })
        ->first;
  };
  // Local refinement: three values per coefficient around the best set, at half the spacing each round.
  for (int round = 0; round < plan.refine; ++round) {
    const std::vector<double> centre = best();
    for (int k = 0; k < 3; ++k) {
      auto& ax = axes[static_cast<size_t>(k)];
      ax.clear();
      if (!plan.range[k]) {
        ax = {0};
        continue;
      }
      double& s = spacing[static_cast<size_t>(k)];
      s /= 2;
      const auto [lo, hi] = *plan.range[k];
      for (double d : {-s, 0.0, s}) ax.push_back(std::clamp(centre[static_cast<size_t>(k)] + d, lo, hi));
    }
    evaluate(product(axes));
  }
  for (const auto& [key, p] : done) result.evaluated.push_back(p);
  std::stable_sort(result.evaluated.begin(), result.evaluated.end(),
                   [](const CalibrationPoint& a, const CalibrationPoint& b) { return a.misfit < b.misfit; });
  result.critical = perSlope ? 1 : result.criticals.front();
  if (plan.predict) {
    // The W95 that each set consistent with the observations predicts on the other study.
    std::vector<CalibrationPoint*> fit;
    for (CalibrationPoint& p : result.evaluated)
      if (p.misfit <= result.critical) fit.push_back(&p);
    std::atomic<size_t> next{0};
    auto worker = [&] {
      for (size_t i; (i = next.fetch_add(1)) < fit.size();) {
        const std::vector<double> d = distancesOf(distancesWith(plan, *plan.predict, fit[i]->value), Observations{});
        fit[i]->w95Elsewhere = studydb::nearestRank(d, 95).value_or(0);
      }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, std::min<int>(jobs, static_cast<int>(fit.size()))); ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
  }
  return result;
}

void writeCalibrationReport(const CalibrationSpec& plan, const CalibrationResult& r, std::ostream& out) {
  out << "calibration of ";
  if (!plan.cells.empty()) {
    out << "cells";
    for (int c : plan.cells) out << " " << c;
  } else if (!plan.slopeCells.empty()) {
    out << "each slope's cells (";
    bool first = true;
    for (const auto& [slope, cells] : plan.slopeCells) {
      out << (first ? "" : "; ") << slope << ":";
      for (int c : cells) out << " " << c;
      first = false;
    }
    out << ")";
  } else {
    out << (plan.materials.empty() ? "the cells of the parts" : "the cells of the materials");
    for (const std::string& m : plan.materials.empty() ? plan.parts : plan.materials) out << " \"" << m << "\"";
  }
  auto against = [&](const Observations& o) {
    if (o.retention.empty())
      out << o.observed.size() << " observed stopping distances";
    else
      out << "a retention curve of " << o.retention.size() << " points from " << o.retentionRocks << " rocks";
  };
  const bool perSlope = !plan.observations.front().slope.empty();
  if (!perSlope) {
    out << " against ";
    against(plan.observations.front());
    out << "; ";
  } else {
    out << " against the observations of " << plan.observations.size() << " slopes; ";
  }
  out << r.evaluated.size() << " sets tried, " << r.simulatedRocks << " simulated rocks each\n";
  if (perSlope) {
    for (size_t j = 0; j < plan.observations.size(); ++j) {
      out << "  " << plan.observations[j].slope << ": ";
      against(plan.observations[j]);
      out << ", noise (5 % level) " << fixed3(r.criticals[j]) << "\n";
    }
    out << "misfit: the largest of each slope's distance (Kolmogorov-Smirnov, or of the retained fractions) over its "
           "own noise; within the noise of every slope at most 1.000\n\nbest sets:\n ";
  } else {
    out << (plan.observations.front().retention.empty() ? "misfit: Kolmogorov-Smirnov distance"
                                                        : "misfit: the largest difference of the retained fractions")
        << "; the observations' own noise (5 % level): " << fixed3(r.critical) << "\n\nbest sets:\n ";
  }
  for (int k = 0; k < 3; ++k)
    if (plan.range[k]) out << " " << std::setw(10) << coefficientNames[k];
  out << "     misfit  W95 (ft)\n";
  for (size_t i = 0; i < std::min<size_t>(5, r.evaluated.size()); ++i) {
    const CalibrationPoint& p = r.evaluated[i];
    out << " ";
    for (int k = 0; k < 3; ++k)
      if (plan.range[k]) out << " " << std::setw(10) << fixed3(p.value[k]);
    out << " " << std::setw(10) << fixed3(p.misfit) << " " << std::setw(9) << std::setprecision(1) << std::fixed
        << p.w95 << "\n";
  }
  std::vector<const CalibrationPoint*> fit;
  for (const CalibrationPoint& p : r.evaluated)
    if (p.misfit <= r.critical) fit.push_back(&p);
  out << "\n" << fit.size() << " of " << r.evaluated.size() << " sets lie within the observations' noise";
  if (fit.empty()) {
    out << ": none; the ranges may not hold the answer, or the model cannot reproduce the observations\n";
    return;
  }
  out << "; among them:\n";
  for (int k = 0; k < 3; ++k) {
    if (!plan.range[k]) continue;
    double lo = 1e300, hi = -1e300;
    for (const CalibrationPoint* p : fit) {
      lo = std::min(lo, p->value[k]);
      hi = std::max(hi, p->value[k]);
    }
    out << "  " << coefficientNames[k] << " " << fixed3(lo) << " .. " << fixed3(hi) << " (searched "
        << fixed3(plan.range[k]->first) << " .. " << fixed3(plan.range[k]->second) << ")\n";
  }
  double lo = 1e300, hi = -1e300;
  for (const CalibrationPoint* p : fit) {
    lo = std::min(lo, p->w95);
    hi = std::max(hi, p->w95);
  }
  out << "  W95 " << std::setprecision(1) << std::fixed << lo << " .. " << hi << " ft\n";
  if (plan.predict) {
    lo = 1e300;
    hi = -1e300;
    for (const CalibrationPoint* p : fit)
      if (p->w95Elsewhere) {
        lo = std::min(lo, *p->w95Elsewhere);
        hi = std::max(hi, *p->w95Elsewhere);
      }
    out << "  W95 predicted on " << plan.predictName << ": " << lo << " .. " << hi << " ft\n";
  }
}

}  // namespace rs::study
