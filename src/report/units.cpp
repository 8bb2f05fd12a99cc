/*
 * Turns the stored US figures into the report's system and supplies the matching labels.
 * parseUnits picks the system from its name; a Units object then holds it, and the conversions and
 * labels test that one choice, so a figure and a label taken from the same object agree.
 */
#include "report/units.h"

#include <algorithm>

#include "report/report_error.h"

namespace rs {

namespace {
// Exact by definition: the international foot and pound; g = 9.80665 m/s² for the pound-force.
constexpr double kMetresPerFoot = 0.3048;
constexpr double kKgPerPound = 0.45359237;
// About 1.3558 J, the product 0.3048 * 0.45359237 * 9.80665.
constexpr double kJoulesPerFootPound = kMetresPerFoot * kKgPerPound * 9.80665;
constexpr double kKgM3PerPcf = kKgPerPound / (kMetresPerFoot * kMetresPerFoot * kMetresPerFoot);
}  // namespace

UnitSystem parseUnits(const std::string& name) {
  std::string lower = name;
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char beyond ASCII can have.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "us") return UnitSystem::us;
  if (lower == "si") return UnitSystem::si;
  throw ReportError("unknown units \"" + name + "\": us or si");
}

double Units::length(double ft) const { return system_ == UnitSystem::si ? ft * kMetresPerFoot : ft; }
double Units::speed(double fps) const { return system_ == UnitSystem::si ? fps * kMetresPerFoot : fps; }
double Units::energy(double ftLb) const {
  // Divided by 1000 to match the kJ label: 1000 ft·lb gives about 1.356.
  return system_ == UnitSystem::si ? ftLb * kJoulesPerFootPound / 1000.0 : ftLb;
}
double Units::weight(double lb) const { return system_ == UnitSystem::si ? lb * kKgPerPound : lb; }
double Units::density(double pcf) const { return system_ == UnitSystem::si ? pcf * kKgM3PerPcf : pcf; }

const char* Units::lengthUnit() const { return system_ == UnitSystem::si ? "m" : "ft"; }
const char* Units::speedUnit() const { return system_ == UnitSystem::si ? "m/s" : "ft/s"; }
const char* Units::energyUnit() const { return system_ == UnitSystem::si ? "kJ" : "ft\u00b7lb"; }
const char* Units::weightUnit() const { return system_ == UnitSystem::si ? "kg" : "lb"; }
const char* Units::densityUnit() const { return system_ == UnitSystem::si ? "kg/m\u00b3" : "lb/ft\u00b3"; }
const char* Units::name() const { return system_ == UnitSystem::si ? "SI" : "US"; }

}  // namespace rs
