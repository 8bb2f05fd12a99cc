#include "studydb/percentiles.h"

namespace rs::studydb {

const char* percentileMethodName(PercentileMethod method) {
  return method == PercentileMethod::Linear ? "linear" : "nearest_rank";
}

std::optional<PercentileMethod> percentileMethodNamed(std::string_view name) {
  if (name == "nearest_rank") return PercentileMethod::NearestRank;
  if (name == "linear") return PercentileMethod::Linear;
  return std::nullopt;
}

int64_t nearestRankIndex(int64_t p, int64_t n) {
  const int64_t rank = (p * n + 99) / 100;
  return rank < 1 ? 1 : rank;
}

std::optional<double> nearestRank(const std::vector<double>& sorted, int64_t p) {
  if (sorted.empty()) return std::nullopt;
  const int64_t n = static_cast<int64_t>(sorted.size());
  return sorted[static_cast<size_t>(nearestRankIndex(p, n) - 1)];
}

int64_t linearLowerIndex(int64_t p, int64_t n) { return (n - 1) * p / 100; }

double linearBetween(double below, double above, int64_t p, int64_t n) {
  const int64_t weight = (n - 1) * p % 100;  // hundredths of the way from `below` to `above`
  if (weight == 0) return below;
  const long double t = static_cast<long double>(weight) / 100.0L;
  return static_cast<double>(static_cast<long double>(below) + t * (static_cast<long double>(above) - below));
}

std::optional<double> percentileOf(const std::vector<double>& sorted, int64_t p, PercentileMethod method) {
  if (method == PercentileMethod::NearestRank) return nearestRank(sorted, p);
  if (sorted.empty()) return std::nullopt;
  const int64_t n = static_cast<int64_t>(sorted.size());
  const auto lo = static_cast<size_t>(linearLowerIndex(p, n));
  return linearBetween(sorted[lo], sorted[lo + 1 < sorted.size() ? lo + 1 : lo], p, n);
}

}  // namespace rs::studydb
