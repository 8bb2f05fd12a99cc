/*
 * Picks a percentile straight from the sorted values, never interpolating.
 */
#include "study/percentiles.h"

namespace rs::study {

int64_t nearestRankIndex(int64_t p, int64_t n) {
  // Adding 99 rounds up: 95 % of 30 gives 2949 / 100 = 29.
  const int64_t rank = (p * n + 99) / 100;
  return rank < 1 ? 1 : rank;
}

std::optional<double> nearestRank(const std::vector<double>& sorted, int64_t p) {
  if (sorted.empty()) return std::nullopt;
  const int64_t n = static_cast<int64_t>(sorted.size());
  return sorted[static_cast<size_t>(nearestRankIndex(p, n) - 1)];
}

}  // namespace rs::study
