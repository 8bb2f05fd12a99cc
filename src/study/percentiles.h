#pragma once
// Nearest-rank percentiles: the value at rank ⌈p·n/100⌉ (1-based) of the n values in ascending order.
#include <cstdint>
#include <optional>
#include <vector>

namespace rs::study {

// The rank ⌈p·n/100⌉ for 0 < p <= 100 and n >= 1, in 64 bits (1 for p·n below 100).
int64_t nearestRankIndex(int64_t p, int64_t n);

// The p-th percentile of `sorted` (ascending); none when it is empty.
std::optional<double> nearestRank(const std::vector<double>& sorted, int64_t p);

}  // namespace rs::study
