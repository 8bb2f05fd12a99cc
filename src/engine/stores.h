#pragma once
// The stores filled during a run. Sizes are fixed for a run; an index outside them is error 9,
// a 16-bit count or sum passing 32767 is error 6.
#include <array>
#include <vector>

#include "platform/numbers.h"

namespace rs {

inline constexpr int heightClassCount = 101;  // heightHistogram indices 0..100
inline constexpr int speedClassCount = 151;   // speedHistogram indices 0..150
inline constexpr int pathColumnCount = 63;    // PathProfile indices 0..62

// Measurements at analysisX, one set per run.
struct AnalysisStats {
  Int16 passCount;        // rocks measured at the analysis position
  Int16 heightMax;        // ft, largest bounce height
  Int16 speedMax;         // ft/s, largest velocity
  Single spinAtSpeedMax;  // rad/s, spin of the rock that set speedMax, at its measurement
  // ft/s, smallest velocity; 1000 while no rock has been measured. The start value 1000 is set with the run
  // defaults; a fresh record holds it already, as every run starts from it.
  Int16 speedMin{1000};
  Single speedSum;                                        // ft/s, sum of the velocities
  Single speedSqSum;                                      // ft²/s², sum of the squared velocities
  Int16 heightSum;                                        // ft, sum of the bounce heights, negative ones included
  std::array<Int16, heightClassCount> heightHistogram{};  // rocks per bounce height in whole feet
  std::array<Int16, speedClassCount> speedHistogram{};    // rocks per velocity in whole ft/s
};

// Values taken where rocks leave one cell at its end (in the air or by a rolling step).
struct CellStats {
  Int16 exitSpeedMax;     // ft/s, largest exit velocity
  Int16 exitHeightMax;    // ft, largest exit height above the cell's end point
  Single exitSpeedSum;    // ft/s, sum of exit velocities
  Single exitSpeedSqSum;  // ft²/s², sum of squared exit velocities
  Int16 exitCount;        // number of exits
  Int16 exitHeightSum;    // ft, sum of exit heights
};

// Maxima along the horizontal distance; column c covers X from c / columnScale to (c + 1) / columnScale.
struct PathProfile {
  std::array<Int16, pathColumnCount> heightMax{};  // ft, largest height sampled while faster than 4 ft/s
  std::array<Int16, pathColumnCount> speedMax{};   // ft/s, largest speed sampled
};

// Rocks stopped per 10-ft interval: entries 0..stopIntervalCount + 1, entry k for INT(X / 10) = k.
struct StopCounts {
  std::vector<Int16> count;
};

// Element i of a store; error 9 when i lies outside it.
template <class Store>
inline auto& storeAt(Store& store, long long i) {
  if (i < 0 || i >= static_cast<long long>(store.size())) raise(err::SubscriptOutOfRange);
  return store[static_cast<size_t>(i)];
}

}  // namespace rs
