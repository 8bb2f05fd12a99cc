#pragma once
// The rock shapes by name: the one table of the names that the command lines, the study file, the study
// database, the reports and the Python module use for the engine's shape numbers.
#include <optional>
#include <string_view>

#include "engine/model.h"

namespace rs {

struct ShapeName {
  int shape;
  const char* name;
};
inline constexpr ShapeName shapeNames[] = {{shapeSphere, "sphere"}, {shapeCylinder, "cylinder"}, {shapeDisk, "disk"}};

// The names as a list for messages.
inline constexpr const char* shapeNameList = "sphere, cylinder or disk";

// The name of a shape number ("sphere" for any number but those of the cylinder and the disk, as the
// engine takes them).
inline const char* shapeName(int shape) {
  for (const ShapeName& s : shapeNames)
    if (s.shape == shape) return s.name;
  return "sphere";
}

// The shape number of a name; none for a name that is not one.
inline std::optional<int> shapeOf(std::string_view name) {
  for (const ShapeName& s : shapeNames)
    if (name == s.name) return s.shape;
  return std::nullopt;
}

}  // namespace rs
