#pragma once
// How many digits the study report gives each kind of figure: as many as a measurement in the field, or a
// model of a rock's path, can stand behind. One rule for every page, table and sentence of the report.
//
//   kind        digits                          e.g.
//   speed       3 significant, at most 2 places 57.9 ft/s, 3.76 m/s, 0.05 m/s
//   height      3 significant, at most 2 places 1.23 ft, 0.38 m, 12.4 ft
//   energy      3 significant, at most 3 places 4800 ft·lb, 6.51 kJ, 0.102 kJ
//   mass        3 significant, at most 1 place  691 lb, 313 kg, 86.4 lb
//   width       to 0.1 (ft or m)                20.0 ft, 6.1 m: ditch widths and distances from the toe
//   share       to 0.1 %                        95.3 %
//
// Inputs (positions, sizes and coefficients as the study file gives them) are not measured figures: they
// are written as given (formatShort).
#include <string>

namespace rs {

enum class Measure { speed, height, energy, mass, width, share };

// `value` in the unit it is shown in, with the digits of its kind; "–" when it is not finite, never "-0".
std::string formatMeasure(double value, Measure kind);

// The same figure rounded as formatMeasure writes it.
double roundMeasure(double value, Measure kind);

}  // namespace rs
