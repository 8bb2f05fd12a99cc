#include "report/digits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rs {

namespace {

struct Rule {
  int significant;  // 0: a fixed number of places
  int maxPlaces;
};

Rule ruleOf(Measure kind) {
  switch (kind) {
    case Measure::speed:
    case Measure::height: return {3, 2};
    case Measure::energy: return {3, 3};
    case Measure::mass: return {3, 1};
    case Measure::width:
    case Measure::share: return {0, 1};
  }
  return {3, 2};
}

// The decimal places of `value` under its rule, and the power of ten it is rounded to when the rule keeps
// fewer significant digits than the value has before the point (4797 to 4800: places -2).
int placesOf(double value, const Rule& rule) {
  if (rule.significant == 0 || value == 0) return rule.maxPlaces;
  const int exponent = static_cast<int>(std::floor(std::log10(std::abs(value))));
  return std::min(rule.maxPlaces, rule.significant - 1 - exponent);
}

double roundTo(double value, int places) {
  const double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;
}

}  // namespace

double roundMeasure(double value, Measure kind) {
  if (!std::isfinite(value)) return value;
  const Rule rule = ruleOf(kind);
  double rounded = roundTo(value, placesOf(value, rule));
  // 99.96 to 3 significant digits is 100.0, which has four: round again at its own magnitude.
  rounded = roundTo(rounded, placesOf(rounded, rule));
  return rounded == 0 ? 0.0 : rounded;
}

std::string formatMeasure(double value, Measure kind) {
  if (!std::isfinite(value)) return "\u2013";
  const double rounded = roundMeasure(value, kind);
  const Rule rule = ruleOf(kind);
  // Zero has no significant digits: "0", or "0.0" where the places are fixed.
  const int places = rounded == 0 ? (rule.significant == 0 ? rule.maxPlaces : 0) : std::max(0, placesOf(rounded, rule));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, rounded);
  return buf;
}

}  // namespace rs
