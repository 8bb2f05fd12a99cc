// Counter-based draws and the distributions of the study file.
#include "study/draws.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace rs::study {

namespace {

constexpr uint64_t golden = 0x9e3779b97f4a7c15ULL;

uint64_t absorb(uint64_t state, uint64_t id) { return mix64(state + golden + id); }

std::string num(double v) {
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The uniform number strictly inside (0, 1) that a draw's top 53 bits give: the middle of its interval.
double open01(uint64_t bits) { return (static_cast<double>(bits >> 11) + 0.5) * 0x1p-53; }

// A standard normal truncated to [a, b], from one uniform number u in (0, 1). An interval in the upper tail
// is drawn as its mirror in the lower one, where the cumulative distribution keeps its relative precision.
double truncatedStandardNormal(double a, double b, double u) {
  if (a > 0) return -truncatedStandardNormal(-b, -a, 1 - u);
  const double pa = normalCdf(a), pb = normalCdf(b);
  double x = normalQuantile(pa + u * (pb - pa));
  if (x < a) x = a;  // rounding at an interval far in a tail
  if (x > b) x = b;
  return x;
}

}  // namespace

DrawStream::DrawStream(int64_t seed, int64_t caseId, int64_t runIndex, int64_t rock) {
  uint64_t s = absorb(0x5eed5eed5eed5eedULL, static_cast<uint64_t>(seed));
  s = absorb(s, static_cast<uint64_t>(caseId));
  s = absorb(s, static_cast<uint64_t>(runIndex));
  key_ = absorb(s, static_cast<uint64_t>(rock));
}

uint64_t DrawStream::bits(uint32_t item, uint32_t k) const {
  return mix64(absorb(key_, (static_cast<uint64_t>(item) << 32) | k));
}

double DrawStream::uniform(uint32_t item, uint32_t k) const {
  return static_cast<double>(bits(item, k) >> 11) * 0x1p-53;
}

uint32_t DrawStream::engineSeed(uint32_t item) const { return static_cast<uint32_t>(bits(item) >> 40); }

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Acklam's rational approximation (relative error 1.15e-9), refined by one step of Halley's method on the
// cumulative distribution, which brings it to double precision.
double normalQuantile(double p) {
  if (!(p > 0)) return -std::numeric_limits<double>::infinity();
  if (!(p < 1)) return std::numeric_limits<double>::infinity();
  static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                 1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                 6.680131188771972e+01, -1.328068155288572e+01};
  static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                 -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                 3.754408661907416e+00};
  constexpr double low = 0.02425;
  double x;
  if (p < low) {
    const double q = std::sqrt(-2 * std::log(p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else if (p <= 1 - low) {
    const double q = p - 0.5, r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  } else {
    const double q = std::sqrt(-2 * std::log1p(-p));
    x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  }
  const double e = normalCdf(x) - p;
  const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

double Distribution::lowest() const {
  switch (kind) {
    case Kind::Fixed: return value;
    case Kind::Choice: {
      double lo = std::numeric_limits<double>::infinity();
      for (size_t i = 0; i < values.size(); ++i)
        if (weights[i] > 0) lo = std::min(lo, values[i]);
      return lo;
    }
    default: return min;
  }
}

double Distribution::highest() const {
  switch (kind) {
    case Kind::Fixed: return value;
    case Kind::Choice: {
      double hi = -std::numeric_limits<double>::infinity();
      for (size_t i = 0; i < values.size(); ++i)
        if (weights[i] > 0) hi = std::max(hi, values[i]);
      return hi;
    }
    default: return max;
  }
}

std::string Distribution::describe() const {
  switch (kind) {
    case Kind::Fixed: return num(value);
    case Kind::Uniform: return "uniform " + num(min) + ".." + num(max);
    case Kind::Normal: return "normal mean " + num(mean) + " sd " + num(sd) + " in " + num(min) + ".." + num(max);
    case Kind::Lognormal:
      return "lognormal median " + num(mean) + " sigma " + num(sd) + " in " + num(min) + ".." + num(max);
    case Kind::Choice: {
      std::string s = "choice";
      for (size_t i = 0; i < values.size(); ++i) s += (i ? ", " : " ") + num(values[i]) + " w " + num(weights[i]);
      return s;
    }
  }
  return {};
}

std::string checkDistribution(const Distribution& d) {
  using K = Distribution::Kind;
  switch (d.kind) {
    case K::Fixed: return std::isfinite(d.value) ? "" : "must be a finite number";
    case K::Uniform:
      if (!std::isfinite(d.min) || !std::isfinite(d.max)) return "a uniform distribution needs a finite min and max";
      if (!(d.min <= d.max)) return "min must not exceed max";
      return "";
    case K::Normal:
    case K::Lognormal: {
      const char* spread = d.kind == K::Normal ? "sd" : "sigma";
      if (!std::isfinite(d.mean) || !std::isfinite(d.sd)) return std::string("needs a finite number for ") + spread;
      if (!(d.sd > 0)) return std::string(spread) + " must be above 0";
      if (!(d.min <= d.max)) return "min must not exceed max";
      if (d.kind == K::Lognormal && !(d.mean > 0)) return "the median must be above 0";
      if (d.kind == K::Lognormal && !(d.min >= 0)) return "min must not be below 0 for a lognormal distribution";
      if (std::isinf(d.min) && std::isinf(d.max) && d.min == d.max) return "min and max leave no value";
      return "";
    }
    case K::Choice: {
      if (d.values.empty()) return "a choice needs at least one value";
      if (d.weights.size() != d.values.size()) return "weights must have one weight per value";
      for (double v : d.values)
        if (!std::isfinite(v)) return "every value must be a finite number";
      double total = 0;
      for (double w : d.weights) {
        if (!(w >= 0) || !std::isfinite(w)) return "every weight must be a finite number not below 0";
        total += w;
      }
      if (!(total > 0)) return "the weights must not all be 0";
      return "";
    }
  }
  return "";
}

double sample(const Distribution& d, const DrawStream& s, uint32_t item) {
  using K = Distribution::Kind;
  switch (d.kind) {
    case K::Fixed: return d.value;
    case K::Uniform: return d.min + s.uniform(item) * (d.max - d.min);
    case K::Normal: {
      if (d.min == d.max) return d.min;
      const double z = truncatedStandardNormal((d.min - d.mean) / d.sd, (d.max - d.mean) / d.sd, open01(s.bits(item)));
      return std::clamp(d.mean + d.sd * z, d.min, d.max);
    }
    case K::Lognormal: {
      if (d.min == d.max) return d.min;
      const double mu = std::log(d.mean);
      const double a = d.min > 0 ? (std::log(d.min) - mu) / d.sd : -std::numeric_limits<double>::infinity();
      const double b = std::isinf(d.max) ? std::numeric_limits<double>::infinity() : (std::log(d.max) - mu) / d.sd;
      const double z = truncatedStandardNormal(a, b, open01(s.bits(item)));
      return std::clamp(std::exp(mu + d.sd * z), d.min, d.max);
    }
    case K::Choice: {
      const double total = std::accumulate(d.weights.begin(), d.weights.end(), 0.0);
      const double u = s.uniform(item) * total;
      double run = 0;
      for (size_t i = 0; i < d.values.size(); ++i) {
        run += d.weights[i];
        if (u < run && d.weights[i] > 0) return d.values[i];
      }
      for (size_t i = d.values.size(); i-- > 0;)  // u at the total after rounding: the last weighted value
        if (d.weights[i] > 0) return d.values[i];
      return d.values.back();
    }
  }
  return d.value;
}

}  // namespace rs::study
