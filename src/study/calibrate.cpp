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

// The stopping distances of every rock of the study with one set of coefficients.
// `fromX`: where the distances count from (a section's toe, else 0, when none).
std::vector<double> distancesWith(const CalibrationSpec& plan, const StudySpec& base, std::optional<double> fromX,
                                  const double* value) {
  StudySpec study = base;
  study.trajectories = 0;  // only the stopping places are read: no run need keep paths
  for (int c : plan.cells) {
    VaryTable t;
    t.cells = {c};
    t.sample = Sample::Run;
    for (int k = 0; k < 3; ++k)
      if (plan.range[k]) (k == 0 ? t.roughness : k == 1 ? t.tangential : t.normal) = Distribution::fixed(value[k]);
    study.vary.push_back(t);
  }
  std::vector<double> out;
  const std::vector<Case> cases = expandCases(study);
  for (const Case& c : cases) {
    const CaseSetup setup = setUpCase(c, study);
    const double from = fromX ? *fromX : setup.source.design.toeX.value_or(0.0);
    for (const RunTask& task : planRuns(static_cast<int64_t>(cases.size()), study)) {
      if (task.caseIndex != c.caseId - 1) continue;
      const RunRecord r = runCase(setup, task);
      for (const StopRow& s : r.stops) out.push_back(s.x - from);
    }
  }
  return out;
}

// The nearest-rank value for a real p, 0 for no values.
double nearestRankOrZero(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto n = static_cast<double>(sorted.size());
  const auto rank = static_cast<size_t>(std::max(1.0, std::ceil(p * n / 100)));
  return sorted[std::min(rank, sorted.size()) - 1];
}

std::string fixed3(double v) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(3) << v;
  return s.str();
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
  for (auto&& [k, v] : *t) {
    const std::string key = "calibrate." + std::string(k.str());
    const int at = static_cast<int>(v.source().begin.line);
    if (k == "cells") {
      const toml::array* a = v.as_array();
      if (!a || a->empty()) throw StudyFileError(name, at, key, "must list the cells to calibrate");
      for (const toml::node& c : *a) {
        const auto* i = c.as_integer();
        if (!i || i->get() < 1 || i->get() > 32767) throw StudyFileError(name, at, key, "must be cell numbers");
        plan.cells.push_back(static_cast<int>(i->get()));
      }
    } else if (k == "roughness" || k == "tangential" || k == "normal") {
      const toml::array* a = v.as_array();
      if (!a || a->size() != 2) throw StudyFileError(name, at, key, "must be a range [low, high]");
      const double lo = numberOf(*a->get(0), name, key), hi = numberOf(*a->get(1), name, key);
      if (!(0 <= lo && lo <= hi) || (k != "roughness" && hi > 1))
        throw StudyFileError(name, at, key,
                             k == "roughness" ? "must be 0 <= low <= high" : "must be 0 <= low <= high <= 1");
      plan.range[k == "roughness" ? 0 : k == "tangential" ? 1 : 2] = std::pair{lo, hi};
    } else if (k == "observed") {
      const toml::array* a = v.as_array();
      if (!a) throw StudyFileError(name, at, key, "must be a list of stopping distances in ft");
      for (const toml::node& x : *a) plan.observed.push_back(numberOf(x, name, key));
    } else if (k == "observed_file") {
      const auto* s = v.as_string();
      if (!s) throw StudyFileError(name, at, key, "must be a file name");
      const std::filesystem::path p = plan.study.folder / s->get();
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
        plan.observed.push_back(x);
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
        plan.retention.emplace_back(d, f);
      }
    } else if (k == "retention_rocks") {
      const auto* i = v.as_integer();
      if (!i || i->get() < 1) throw StudyFileError(name, at, key, "must be a whole number above 0");
      plan.retentionRocks = i->get();
    } else if (k == "predict") {
      const auto* s = v.as_string();
      if (!s) throw StudyFileError(name, at, key, "must be a study file's name");
      plan.predictName = s->get();
      plan.predict = readStudyFile(plan.study.folder / s->get());
    } else if (k == "from_x") {
      plan.fromX = numberOf(v, name, key);
    } else if (k == "grid" || k == "refine") {
      const auto* i = v.as_integer();
      if (!i || i->get() < (k == "grid" ? 1 : 0) || i->get() > 50)
        throw StudyFileError(name, at, key,
                             k == "grid" ? "must be a whole number 1..50" : "must be a whole number 0..50");
      (k == "grid" ? plan.grid : plan.refine) = static_cast<int>(i->get());
    } else {
      throw StudyFileError(name, at, key,
                           "unknown key (calibrate has cells, roughness, tangential, normal, observed, observed_file, "
                           "retention, retention_rocks, from_x, predict, grid and refine)");
    }
  }
  if (plan.cells.empty()) throw StudyFileError(name, line, "calibrate.cells", "missing");
  if (!plan.range[0] && !plan.range[1] && !plan.range[2])
    throw StudyFileError(name, line, "calibrate", "searches nothing (give roughness, tangential or normal ranges)");
  if (!plan.retention.empty()) {
    if (!plan.observed.empty())
      throw StudyFileError(name, line, "calibrate", "give observed stopping distances or a retention curve, not both");
    if (plan.retentionRocks < 1)
      throw StudyFileError(name, line, "calibrate.retention_rocks",
                           "missing: how many rocks the curve was observed with");
    std::sort(plan.retention.begin(), plan.retention.end());
  } else if (plan.observed.size() < 2) {
    throw StudyFileError(name, line, "calibrate.observed", "needs at least two observed stopping distances");
  }
  return plan;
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
  const std::vector<double> observed = plan.observed;

  auto evaluate = [&](const std::vector<std::vector<double>>& sets) {
    std::vector<std::vector<double>> todo;
    for (const auto& s : sets)
      if (!done.count(s) && std::find(todo.begin(), todo.end(), s) == todo.end()) todo.push_back(s);
    std::vector<CalibrationPoint> points(todo.size());
    std::vector<int64_t> rocks(todo.size(), 0);
    std::atomic<size_t> next{0};
    auto worker = [&] {
      for (size_t i; (i = next.fetch_add(1)) < todo.size();) {
        CalibrationPoint& p = points[i];
        std::copy(todo[i].begin(), todo[i].end(), p.value);
        std::vector<double> sim = distancesWith(plan, plan.study, plan.fromX, p.value);
        std::vector<double> obs = observed;
        rocks[i] = static_cast<int64_t>(sim.size());
        if (plan.retention.empty()) {
          p.misfit = ksDistance(obs, sim);
        } else {
          std::sort(sim.begin(), sim.end());
          p.misfit = retentionDistance(plan.retention, sim);
        }
        p.w95 = nearestRankOrZero(sim, 95);
      }
    };
    std::vector<std::thread> pool;
    const int n = std::max(1, std::min<int>(jobs, static_cast<int>(todo.size())));
    for (int t = 0; t < n; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    for (size_t i = 0; i < todo.size(); ++i) {
      done[todo[i]] = points[i];
      result.simulatedRocks = rocks[i];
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
  const auto n = static_cast<double>(plan.retention.empty() ? static_cast<int64_t>(plan.observed.size())
                                                            : plan.retentionRocks),
             m = static_cast<double>(result.simulatedRocks);
  result.critical = m > 0 ? 1.36 * std::sqrt((n + m) / (n * m)) : 1;
  if (plan.predict) {
    // The W95 that each set consistent with the observations predicts on the other study.
    std::vector<CalibrationPoint*> fit;
    for (CalibrationPoint& p : result.evaluated)
      if (p.misfit <= result.critical) fit.push_back(&p);
    std::atomic<size_t> next{0};
    auto worker = [&] {
      for (size_t i; (i = next.fetch_add(1)) < fit.size();) {
        std::vector<double> d = distancesWith(plan, *plan.predict, std::nullopt, fit[i]->value);
        std::sort(d.begin(), d.end());
        fit[i]->w95Elsewhere = nearestRankOrZero(d, 95);
      }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, std::min<int>(jobs, static_cast<int>(fit.size()))); ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
  }
  return result;
}

void writeCalibrationReport(const CalibrationSpec& plan, const CalibrationResult& r, std::ostream& out) {
  out << "calibration of cells";
  for (int c : plan.cells) out << " " << c;
  if (plan.retention.empty())
    out << " against " << plan.observed.size() << " observed stopping distances; ";
  else
    out << " against a retention curve of " << plan.retention.size() << " points from " << plan.retentionRocks
        << " rocks; ";
  out << r.evaluated.size() << " sets tried, " << r.simulatedRocks << " simulated rocks each\n";
  out << (plan.retention.empty() ? "misfit: Kolmogorov-Smirnov distance"
                                 : "misfit: the largest difference of the retained fractions")
      << "; the observations' own noise (5 % level): " << fixed3(r.critical) << "\n\nbest sets:\n ";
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
