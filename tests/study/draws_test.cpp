// The counter-based streams and the distributions sampled from them.
#include "study/draws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace rs::study {
namespace {

using K = Distribution::Kind;

Distribution dist(K kind, double mean, double sd, double min, double max) {
  Distribution d;
  d.kind = kind;
  d.mean = mean;
  d.sd = sd;
  d.min = min;
  d.max = max;
  return d;
}

std::vector<double> draws(const Distribution& d, int n, int64_t seed = 1) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(sample(d, DrawStream(seed, 1, 0, i + 1), 3));
  return v;
}

double meanOf(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

TEST(DrawStream, EachIdAndItemGivesItsOwnValueAndTheSameOneEveryTime) {
  const DrawStream base(327680, 4, 2, 17);
  EXPECT_EQ(base.bits(5), DrawStream(327680, 4, 2, 17).bits(5));
  // Changing any one of the ids, the item or the draw number changes the value.
  std::set<uint64_t> seen = {base.bits(5),
                             DrawStream(327681, 4, 2, 17).bits(5),
                             DrawStream(327680, 5, 2, 17).bits(5),
                             DrawStream(327680, 4, 3, 17).bits(5),
                             DrawStream(327680, 4, 2, 18).bits(5),
                             DrawStream(327680, 4, 2, 0).bits(5),
                             base.bits(6),
                             base.bits(5, 1)};
  EXPECT_EQ(seen.size(), 8u);
  // Ids that a plain sum would confuse stay apart.
  EXPECT_NE(DrawStream(1, 2, 3, 4).bits(0), DrawStream(1, 3, 2, 4).bits(0));
}

TEST(DrawStream, UniformNumbersFillTheUnitIntervalEvenly) {
  std::vector<int> bins(10, 0);
  for (int rock = 1; rock <= 20000; ++rock) {
    const double u = DrawStream(9, 1, 0, rock).uniform(1);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    ++bins[static_cast<size_t>(u * 10)];
    EXPECT_LT(DrawStream(9, 1, 0, rock).engineSeed(0), 1u << 24);
  }
  for (int b : bins) EXPECT_NEAR(b, 2000, 200);  // about 4.5 standard deviations
}

TEST(NormalQuantile, InvertsTheCumulativeDistributionIntoTheTails) {
  for (double p : {1e-300, 1e-20, 1e-6, 0.01, 0.02425, 0.2, 0.5, 0.7, 0.97575, 0.999, 1 - 1e-12}) {
    const double x = normalQuantile(p);
    EXPECT_NEAR(normalCdf(x) / p, 1.0, 1e-12) << p;
  }
  EXPECT_NEAR(normalQuantile(0.975), 1.959963984540054, 1e-13);
  EXPECT_TRUE(std::isinf(normalQuantile(0)));
}

TEST(Sample, DrawsLieWithinTheirBoundsWithTheExpectedCentre) {
  struct Case {
    const char* what;
    Distribution d;
    double expectedMean;
    double tolerance;
  };
  Distribution uniform;
  uniform.kind = K::Uniform;
  uniform.min = 0.5;
  uniform.max = 3;
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"uniform", uniform, 1.75, 0.03},
      {"normal, wide bounds", dist(K::Normal, 0.2, 0.03, 0.05, 0.5), 0.2, 0.002},
      {"normal, unbounded", dist(K::Normal, -3, 2, -inf, inf), -3, 0.08},
      // Half a normal: mean + sd × sqrt(2/pi).
      {"normal, upper half", dist(K::Normal, 1, 1, 1, inf), 1 + std::sqrt(2 / M_PI), 0.03},
      // Far in the upper tail, where the cumulative distribution is 1 to double precision.
      {"normal, tail 9..9.5 sd", dist(K::Normal, 0, 1, 9, 9.5), 9.108, 0.01},
      {"lognormal", dist(K::Lognormal, 2, 0.5, 0, inf), 2 * std::exp(0.125), 0.06},
  };
  for (const Case& c : cases) {
    const std::vector<double> v = draws(c.d, 10000);
    for (double x : v) {
      ASSERT_GE(x, c.d.min) << c.what;
      ASSERT_LE(x, c.d.max) << c.what;
    }
    EXPECT_NEAR(meanOf(v), c.expectedMean, c.tolerance) << c.what;
  }
}

TEST(Sample, LognormalDrawsSplitAtTheMedian) {
  std::vector<double> v = draws(dist(K::Lognormal, 1.5, 0.8, 0.1, 40), 4000);
  const auto below = std::count_if(v.begin(), v.end(), [](double x) { return x < 1.5; });
  EXPECT_NEAR(static_cast<double>(below), 2000, 130);
}

TEST(Sample, ChoiceFollowsItsWeightsAndNeverTakesAZeroWeight) {
  Distribution d;
  d.kind = K::Choice;
  d.values = {1, 2, 3};
  d.weights = {1, 0, 3};
  int ones = 0;
  for (double x : draws(d, 8000)) {
    ASSERT_NE(x, 2.0);
    ones += x == 1.0;
  }
  EXPECT_NEAR(ones, 2000, 170);
  EXPECT_EQ(d.lowest(), 1);
  EXPECT_EQ(d.highest(), 3);
}

TEST(CheckDistribution, NamesWhatIsWrong) {
  const double inf = std::numeric_limits<double>::infinity();
  Distribution choice;
  choice.kind = K::Choice;
  choice.values = {1, 2};
  choice.weights = {1};
  Distribution zero = choice;
  zero.weights = {0, 0};
  struct Case {
    Distribution d;
    const char* message;
  };
  const Case cases[] = {
      {dist(K::Uniform, 0, 0, 3, 1), "min must not exceed max"},
      {dist(K::Uniform, 0, 0, 0, inf), "a uniform distribution needs a finite min and max"},
      {dist(K::Normal, 1, 0, 0, 2), "sd must be above 0"},
      {dist(K::Lognormal, 1, -1, 0, 2), "sigma must be above 0"},
      {dist(K::Lognormal, 0, 1, 0, 2), "the median must be above 0"},
      {dist(K::Lognormal, 1, 1, -1, 2), "min must not be below 0 for a lognormal distribution"},
      {choice, "weights must have one weight per value"},
      {zero, "the weights must not all be 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(checkDistribution(c.d), c.message);
  EXPECT_EQ(checkDistribution(dist(K::Normal, 0.2, 0.03, 0.05, 0.5)), "");
}

}  // namespace
}  // namespace rs::study
