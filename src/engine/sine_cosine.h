#pragma once
// SIN and COS of the rebound, each times a speed and stored as a single: the four values of the rebound
// that take a sine or a cosine (normalSpeed and tangentialSpeed, vx and vy) are all of the form
// Single(SIN(a) × m) and Single(COS(a) × m).
//
// The library's extended sine and cosine reduce an argument beyond π/4 with a general method that costs
// more than the rest of a contact. The rebound's arguments are small (|a| < 2π): sinCosReduced takes the
// nearest multiple n of π/2 off exactly (Cody and Waite's method, π/2 in three parts, the first two
// products exact, the sum carried as a pair) and evaluates the series of SIN and COS on the remainder.
// Its result lies within a few units in the last place of the library's; sinCosTimes then keeps it only
// when the product rounds to the same single as every value within 2^-58 of it does, which the library's
// product does too (it is within a unit or two of the true one). Otherwise, and outside the range,
// the library's sine and cosine are used. Either way the singles are those of the library's sine and
// cosine, bit for bit. All inline, as the rebound calls them: an extended argument passed to a function
// goes through memory.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/numbers.h"

namespace rs {

// The reduction and the series; the constants worked out in integers.
namespace sine_cosine_detail {

// π/2 = P1 + P2 + P3 + (less than 2^-134): P1 and P2 of 32 significant bits each, so that n × P1 and
// n × P2 are exact for |n| < 2^32; P3 the next 64 bits. Worked out from Machin's formula in integers.
constexpr Ext kHalfPi1 = 0xc90fdaa200000000p-63L;
constexpr Ext kHalfPi2 = 0x85a308d300000000p-97L;
constexpr Ext kHalfPi3 = 0x98cc51701b839a25p-132L;
constexpr Ext kTwoOverPi = 0xa2f9836e4e44152ap-64L;

// 1 / k!, exact rationals rounded once.
constexpr Ext inverseFactorial(int k) {
  Ext f = 1;
  for (int i = 2; i <= k; ++i) f *= i;  // exact up to 20! (below 2^64)
  return 1 / f;
}

// SIN(y) = y - y·z/3! + y·z²/5! - y·z³/7! + y·z⁴·P(z) and COS(y) = 1 - z/2! + z²/4! - z³/6! + z⁴·Q(z), z = y²,
// on |y| <= π/4 and a little. The heads are summed in extended precision; the tails P(z) = 1/9! - z/11! + ...
// + z⁵/19! and Q(z) = 1/8! - z/10! + ... + z⁶/20!, at most 2^-17 of the value, are summed in double precision
// at the same time (their rounding is below 2^-69 of the value); the first terms left out are below 2^-72.
constexpr double kSinTail[] = {1 / 362880.0,         -1 / 39916800.0,       1 / 6227020800.0,
                               -1 / 1307674368000.0, 1 / 355687428096000.0, -1 / 121645100408832000.0};
constexpr double kCosTail[] = {
    1 / 40320.0,          -1 / 3628800.0,          1 / 479001600.0,          -1 / 87178291200.0,
    1 / 20922789888000.0, -1 / 6402373705728000.0, 1 / 2432902008176640000.0};

inline void series(Ext y, Ext& s, Ext& c) {
  // The tails, in double, by pairs (Estrin's scheme) so that the multiplications overlap.
  const double zd = static_cast<double>(y * y);
  const double z2 = zd * zd, z4d = z2 * z2;
  const double p =
      (kSinTail[0] + zd * kSinTail[1]) + z2 * (kSinTail[2] + zd * kSinTail[3]) + z4d * (kSinTail[4] + zd * kSinTail[5]);
  const double q = (kCosTail[0] + zd * kCosTail[1]) + z2 * (kCosTail[2] + zd * kCosTail[3]) +
                   z4d * ((kCosTail[4] + zd * kCosTail[5]) + z2 * kCosTail[6]);
  const Ext z = y * y;
  const Ext yz = y * z;
  const Ext z4 = (z * z) * (z * z);
  const Ext sinHead = y - yz * (inverseFactorial(3) - z * (inverseFactorial(5) - z * inverseFactorial(7)));
  const Ext cosHead = 1 - z * (inverseFactorial(2) - z * (inverseFactorial(4) - z * inverseFactorial(6)));
  s = sinHead + (y * z4) * Ext(p);
  c = cosHead + z4 * Ext(q);
}

// SIN(x) and COS(x) by the exact reduction and the series (sinCosReduced below).
inline bool reduce(Ext x, Ext& s, Ext& c) {
  Ext y = x;
  long long n = 0;
  if (!(std::fabs(x) <= 0.78L)) {
    if (!(std::fabs(x) <= 64)) return false;
    n = nearestWhole(x * kTwoOverPi);
    const Ext nn = static_cast<Ext>(n);
    // x and n·P1 lie within a factor of two of each other: the difference is exact.
    const Ext r1 = x - nn * kHalfPi1;
    // r1 - n·P2 as an exact pair hi + lo (Knuth's two-sum), then n·P3 taken off the low part.
    const Ext b = -(nn * kHalfPi2);
    const Ext hi = r1 + b;
    const Ext bv = hi - r1;
    const Ext lo = (r1 - (hi - bv)) + (b - bv) - nn * kHalfPi3;
    y = hi + lo;
  }
  if (!(std::fabs(y) >= 0x1p-30L)) return false;
  Ext sy, cy;
  series(y, sy, cy);
  switch (static_cast<unsigned long long>(n) & 3) {
    case 0:
      s = sy;
      c = cy;
      break;
    case 1:
      s = cy;
      c = -sy;
      break;
    case 2:
      s = -sy;
      c = -cy;
      break;
    default:
      s = -cy;
      c = sy;
      break;
  }
  return true;
}

}  // namespace sine_cosine_detail

// SIN(x) and COS(x) from the exact reduction and the series, within 2^-62 of their size (relative);
// false (s and c untouched) when |x| > 64, x is not a number, or x lies within 2^-30 of a multiple of
// π/2 (where the library's own small-argument path is as fast).
inline bool sinCosReduced(Ext x, Ext& s, Ext& c) { return sine_cosine_detail::reduce(x, s, c); }

struct SinCosTimes {
  Single sinTimes;  // Single(SIN(a) × m)
  Single cosTimes;  // Single(COS(a) × m)
};

// True when every value within |q| × 2^-58 of q rounds to the same single as q (q finite, 2^-100 <= |q|
// < 2^100). Exposed for its test.
inline bool roundsFirmlyToSingle(Ext q) {
#if defined(__x86_64__) || defined(__i386__)
  // The 80-bit format: a 64-bit significand m (its top bit the integer bit), then the sign and the 15-bit
  // biased exponent E; q = m·2^(E-63). Rounding to single keeps m's top 24 bits and looks at the other
  // 40, r: the midpoints between singles are at r = 2^39. Values within |q|·2^-58 of q lie less than 64
  // units of m from it, and round as q does unless r is within 64 of 2^39.
  unsigned char bytes[sizeof(Ext)];
  std::memcpy(bytes, &q, sizeof bytes);
  uint64_t m;
  uint16_t top;
  std::memcpy(&m, bytes, sizeof m);
  std::memcpy(&top, bytes + 8, sizeof top);
  const int e = (top & 0x7fff) - 16383;
  if (e < -100 || e >= 100) return false;  // zero, tiny, huge, not a number
  const uint64_t r = m & ((uint64_t{1} << 40) - 1);
  const uint64_t half = uint64_t{1} << 39;
  return (r > half ? r - half : half - r) > 64;
#else
  const Ext a = std::fabs(q);
  if (!(a >= 0x1p-100L && a < 0x1p100L)) return false;
  int e = 0;
  std::frexp(a, &e);  // a in [2^(e-1), 2^e): singles there lie 2^(e-24) apart
  const Ext halfSpacing = std::ldexp(Ext(1), e - 25);
  return std::fabs(a - static_cast<float>(a)) + a * 0x1p-58L < halfSpacing;
#endif
}

// Single(SIN(a) × m) and Single(COS(a) × m) with the library's SIN and COS, for m a finite single.
inline SinCosTimes sinCosTimes(Ext a, Ext m) {
  Ext s, c;
  if (sine_cosine_detail::reduce(a, s, c)) {
    const Ext sm = s * m;
    const Ext cm = c * m;
    if (roundsFirmlyToSingle(sm) && roundsFirmlyToSingle(cm))
      return {Single::fromFloat(static_cast<float>(sm)), Single::fromFloat(static_cast<float>(cm))};
  }
  sincosx(a, &s, &c);
  return {Single(s * m), Single(c * m)};
}

}  // namespace rs
