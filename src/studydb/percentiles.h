#pragma once
// Percentiles of a case's values, by one of two methods (the study file's `percentiles`, kept in the study
// table): the rule of the database's summary tables, so the study that writes them and the report that
// recomputes figures from the rows take it from here alike.
//
//   nearest rank  the value at rank ⌈p·n/100⌉ (1-based) of the n values in ascending order: a value that
//                 occurred (numpy's method "inverted_cdf"); the default
//   linear        interpolated between ranks: with h = (n - 1)·p/100, x[⌊h⌋] + (h - ⌊h⌋)·(x[⌊h⌋ + 1] - x[⌊h⌋])
//                 (0-based; numpy's default "linear", pandas' quantile, spreadsheets' PERCENTILE.INC)
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rs::studydb {

enum class PercentileMethod { NearestRank, Linear };

// "nearest_rank" or "linear", as the study file and the study table write them.
const char* percentileMethodName(PercentileMethod method);
// The method of that name; none for another text.
std::optional<PercentileMethod> percentileMethodNamed(std::string_view name);

// The rank ⌈p·n/100⌉ for 0 < p <= 100 and n >= 1, in 64 bits (1 for p·n below 100).
int64_t nearestRankIndex(int64_t p, int64_t n);

// The p-th percentile of `sorted` (ascending); none when it is empty.
std::optional<double> nearestRank(const std::vector<double>& sorted, int64_t p);

// The linear method's value between `below` (x[⌊h⌋]) and `above` (x[⌊h⌋ + 1]) for n values: the weight of
// `above` is ((n - 1)·p mod 100)/100, exact in integers.
double linearBetween(double below, double above, int64_t p, int64_t n);
// The 0-based index ⌊(n - 1)·p/100⌋ of `below`.
int64_t linearLowerIndex(int64_t p, int64_t n);

// The p-th percentile of `sorted` (ascending) by `method`; none when it is empty.
std::optional<double> percentileOf(const std::vector<double>& sorted, int64_t p, PercentileMethod method);

}  // namespace rs::studydb
