#pragma once
// Random values of a study that the engine's generator does not make: a rock's size drawn from a
// distribution, a push per rock, a coefficient per run. Each draw comes from a counter-based stream: the value
// is a hash of (study seed, case, run, rock, item, k), so it does not depend on which thread computes it, on
// the order of the runs, on sharding, or on any other draw. Rock 0 is the run's own stream (values drawn once
// per run).
//
//   DrawStream s(seed, caseId, runIndex, rock);
//   double u = s.uniform(item);                 // in [0, 1), the same every time for these ids
//   double d = sample(dist, s, item);           // a value of the distribution
//
// The hash is SplitMix64's finalizer applied along the ids (each id added to the state with the golden-ratio
// increment, then mixed): a 64-bit value whose top 53 bits make the uniform number.
#include <cstdint>
#include <string>
#include <vector>

namespace rs::study {

// SplitMix64's output function.
inline constexpr uint64_t mix64(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

class DrawStream {
 public:
  DrawStream(int64_t seed, int64_t caseId, int64_t runIndex, int64_t rock);

  // The 64 bits of draw k of item `item`.
  uint64_t bits(uint32_t item, uint32_t k = 0) const;
  // Draw k of item `item` as a number in [0, 1) (a multiple of 2^-53).
  double uniform(uint32_t item, uint32_t k = 0) const;
  // A generator state for the engine's 24-bit generator, 0 .. 2^24 - 1.
  uint32_t engineSeed(uint32_t item) const;

 private:
  uint64_t key_;
};

// A value written in the study file: a number, or a distribution to sample it from.
struct Distribution {
  enum class Kind { Fixed, Uniform, Normal, Lognormal, Choice };
  Kind kind = Kind::Fixed;
  double value = 0;  // Fixed
  // Uniform: [min, max). Normal: mean, sd, truncated to [min, max]. Lognormal: median, sigma (of the
  // logarithm), truncated to [min, max]; min > 0.
  double mean = 0, sd = 0;
  double min = 0, max = 0;
  std::vector<double> values;   // Choice
  std::vector<double> weights;  // Choice: the same count, each >= 0, sum > 0 (all 1 when not written)

  static Distribution fixed(double v) {
    Distribution d;
    d.value = v;
    return d;
  }
  bool isFixed() const { return kind == Kind::Fixed; }
  // The smallest and largest value a draw can give.
  double lowest() const;
  double highest() const;
  // "uniform 0.5..3", "normal mean 0.2 sd 0.03 in 0.05..0.5", ... for messages and the database.
  std::string describe() const;
};

// Checks a distribution's parameters; returns what is wrong, or an empty string.
std::string checkDistribution(const Distribution& d);

// One value of `d` from draw `item` of `s` (a truncated distribution by its inverse cumulative distribution:
// one uniform number per value, whatever the truncation).
double sample(const Distribution& d, const DrawStream& s, uint32_t item);

// The standard normal's cumulative distribution and its inverse (0 < p < 1), to double precision.
double normalCdf(double x);
double normalQuantile(double p);

}  // namespace rs::study
