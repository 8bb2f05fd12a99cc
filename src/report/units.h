#pragma once
// The units a report is written in: US as the study stores its figures, or SI.
#include <string>

namespace rs {

enum class UnitSystem { us, si };

// "us" or "si" (any case); a ReportError for anything else.
UnitSystem parseUnits(const std::string& name);

// Conversions of the stored US values and the labels that go with them.
class Units {
 public:
  explicit Units(UnitSystem system) : system_(system) {}
  UnitSystem system() const { return system_; }

  double length(double ft) const;    // ft or m
  double speed(double fps) const;    // ft/s or m/s
  double energy(double ftLb) const;  // ft·lb or kJ
  double weight(double lb) const;    // lb or kg
  double density(double pcf) const;  // lb/ft³ or kg/m³

  const char* lengthUnit() const;
  const char* speedUnit() const;
  const char* energyUnit() const;
  const char* weightUnit() const;
  const char* densityUnit() const;
  const char* name() const;  // "US" or "SI"

 private:
  UnitSystem system_;
};

}  // namespace rs
