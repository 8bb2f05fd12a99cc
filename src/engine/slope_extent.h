#pragma once
// Which x positions lie on a slope: from the first cell's beginning to the last cell's end, both ends
// included. The one rule for every collector (the study's, the report's, the Python module's), with the one
// message for a position off the slope.
#include <charconv>
#include <string>

#include "engine/model.h"

namespace rs {

struct SlopeExtent {
  double firstX = 0;  // ft, beginX of cell 1
  double lastX = 0;   // ft, endX of cell N
  bool contains(double x) const { return firstX <= x && x <= lastX; }
};

// The extent of a loaded slope (at least one cell).
inline SlopeExtent slopeExtent(const SlopeProfile& slope) {
  const int n = slope.cellCount;
  return {static_cast<double>(static_cast<int>(slope.cells[1].beginX)),
          static_cast<double>(static_cast<int>(slope.cells[static_cast<size_t>(n)].endX))};
}

// x in its shortest exact decimal form ("172.5", "500").
inline std::string feetText(double x) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// "x = 500 ft is off the slope, which runs from x = 0 to 200 ft".
inline std::string offSlopeText(double x, const SlopeExtent& e) {
  return "x = " + feetText(x) + " ft is off the slope, which runs from x = " + feetText(e.firstX) + " to " +
         feetText(e.lastX) + " ft";
}

}  // namespace rs
