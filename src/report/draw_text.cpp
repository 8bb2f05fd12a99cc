#include "report/draw_text.h"

#include <cmath>
#include <cstdio>

#include "report/study_report.h"

namespace rs {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The stored value converted to the report's units, and the unit's label ("" for a coefficient).
struct Measure {
  double (Units::*convert)(double) const = nullptr;
  const char* (Units::*unit)() const = nullptr;
};

Measure measureOf(const std::string& name) {
  if (endsWith(name, "_ft")) return {&Units::length, &Units::lengthUnit};
  if (endsWith(name, "_fps")) return {&Units::speed, &Units::speedUnit};
  if (endsWith(name, "_pcf")) return {&Units::density, &Units::densityUnit};
  return {};
}

class Writer {
 public:
  Writer(const ReportDraw& d, const Units& u) : d_(d), u_(u), m_(measureOf(d.name)) {}

  std::string number(double v) const { return formatShort(m_.convert ? (u_.*m_.convert)(v) : v); }
  std::string unit() const { return m_.unit ? std::string(" ") + (u_.*m_.unit)() : std::string(); }
  std::string value(double v) const { return number(v) + unit(); }

  // "1–3 ft", "at least 1 ft", "at most 3 ft", or "" for no bound.
  std::string bounds() const {
    const bool lo = std::isfinite(d_.min), hi = std::isfinite(d_.max);
    if (lo && hi) return number(d_.min) + "\u2013" + value(d_.max);
    if (lo) return "at least " + value(d_.min);
    if (hi) return "at most " + value(d_.max);
    return "";
  }

  bool equalShares() const {
    for (double w : d_.weights)
      if (w != d_.weights.front()) return false;
    return true;
  }

  std::string share(size_t i) const {
    double total = 0;
    for (double w : d_.weights) total += w;
    char b[32];
    std::snprintf(b, sizeof b, "%.0f %%", total > 0 ? 100 * d_.weights[i] / total : 0.0);
    return b;
  }

 private:
  const ReportDraw& d_;
  const Units& u_;
  Measure m_;
};

}  // namespace

std::string drawText(const ReportDraw& d, const Units& units) {
  const Writer w(d, units);
  std::string t;
  switch (d.kind) {
    case ReportDraw::Kind::Uniform: t = "uniform " + w.bounds(); break;
    case ReportDraw::Kind::Normal:
    case ReportDraw::Kind::Lognormal: {
      const bool normal = d.kind == ReportDraw::Kind::Normal;
      t = normal
              ? "normal, mean " + w.value(d.centre) + ", sd " + w.value(d.spread)
              : "lognormal, median " + w.value(d.centre) + ", \u03c3 " + formatShort(d.spread) + " (of the logarithm)";
      const std::string b = w.bounds();
      if (!b.empty()) t += ", within " + b;
      break;
    }
    case ReportDraw::Kind::Choice:
      for (size_t i = 0; i < d.values.size(); ++i)
        t += (i ? ", " : "") + w.value(d.values[i]) + (w.equalShares() ? "" : " (" + w.share(i) + ")");
      if (d.values.size() > 1 && w.equalShares()) t += " in equal shares";
      break;
  }
  return t + (d.perRock ? " per rock" : " per run");
}

std::string drawShort(const ReportDraw& d, const Units& units) {
  const Writer w(d, units);
  switch (d.kind) {
    case ReportDraw::Kind::Uniform: return w.bounds();
    case ReportDraw::Kind::Normal: return "N(" + w.number(d.centre) + ", " + w.number(d.spread) + ")" + w.unit();
    case ReportDraw::Kind::Lognormal: return "LN(" + w.number(d.centre) + ", " + formatShort(d.spread) + ")" + w.unit();
    case ReportDraw::Kind::Choice: {
      std::string t;
      for (size_t i = 0; i < d.values.size(); ++i)
        t += (i ? "/" : "") + w.number(d.values[i]) + (w.equalShares() ? "" : " (" + w.share(i) + ")");
      return t + w.unit();
    }
  }
  return {};
}

std::string drawLabel(const std::string& name) {
  static const std::pair<const char*, const char*> names[] = {
      {"diameter_ft", "diameter"},   {"thickness_ft", "thickness"},        {"length_ft", "length"},
      {"density_pcf", "density"},    {"start_vx_fps", "start velocity x"}, {"start_vy_fps", "start velocity y"},
      {"start_y_ft", "start height"}};
  for (const auto& [key, label] : names)
    if (name == key) return label;
  // cellN.roughness_ft, cellN.tangential, cellN.normal
  if (name.rfind("cell", 0) == 0) {
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
      std::string what = name.substr(dot + 1);
      if (what == "roughness_ft")
        what = "roughness";
      else
        what += " coefficient";
      return "cell " + name.substr(4, dot - 4) + " " + what;
    }
  }
  return name;
}

}  // namespace rs
