// The reduction and series of engine/sine_cosine.h.
#include "engine/sine_cosine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace rs {
namespace {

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

// SIN(y) = y - y·z·(1/3! - z/5! + ... + z^8/19!) and COS(y) = 1 - z·(1/2! - z/4! + ... - z^9/20!), z = y²,
// on |y| <= π/4 and a little: the first terms left out are below 2^-72 of the value.
constexpr Ext kSinSeries[] = {inverseFactorial(3),  -inverseFactorial(5),  inverseFactorial(7),
                              -inverseFactorial(9), inverseFactorial(11),  -inverseFactorial(13),
                              inverseFactorial(15), -inverseFactorial(17), inverseFactorial(19)};
constexpr Ext kCosSeries[] = {inverseFactorial(2),  -inverseFactorial(4),  inverseFactorial(6),  -inverseFactorial(8),
                              inverseFactorial(10), -inverseFactorial(12), inverseFactorial(14), -inverseFactorial(16),
                              inverseFactorial(18), -inverseFactorial(20)};

inline void series(Ext y, Ext& s, Ext& c) {
  const Ext z = y * y;
  Ext ps = kSinSeries[8];
  Ext pc = kCosSeries[9];
  pc = kCosSeries[8] + z * pc;
  for (int i = 7; i >= 0; --i) {  // the two in step, so that their multiplications overlap
    ps = kSinSeries[i] + z * ps;
    pc = kCosSeries[i] + z * pc;
  }
  s = y - (y * z) * ps;
  c = 1 - z * pc;
}

// 2^k as an extended value, for -126 <= k <= 127.
inline Ext powerOfTwo(int k) {
  const uint32_t bits = static_cast<uint32_t>(k + 127) << 23;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The binary exponent E of a finite, non-zero |q|: 2^E <= |q| < 2^(E+1).
inline int exponentOf(Ext q) {
#if defined(__x86_64__) || defined(__i386__)
  uint16_t top;  // sign and 15-bit biased exponent of the 80-bit format
  std::memcpy(&top, reinterpret_cast<const unsigned char*>(&q) + 8, sizeof top);
  return (top & 0x7fff) - 16383;
#else
  return std::ilogb(q);
#endif
}

}  // namespace

bool sinCosReduced(Ext x, Ext& s, Ext& c) {
  if (!(std::fabs(x) <= 64)) return false;
  const long long n = nearestWhole(x * kTwoOverPi);
  const Ext nn = static_cast<Ext>(n);
  // x and n·P1 lie within a factor of two of each other (or n is 0): the difference is exact.
  const Ext r1 = x - nn * kHalfPi1;
  // r1 - n·P2 as an exact pair hi + lo (Knuth's two-sum), then n·P3 taken off the low part.
  const Ext b = -(nn * kHalfPi2);
  const Ext hi = r1 + b;
  const Ext bv = hi - r1;
  const Ext lo = (r1 - (hi - bv)) + (b - bv) - nn * kHalfPi3;
  const Ext y = hi + lo;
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

bool roundsFirmlyToSingle(Ext q) {
  const Ext a = std::fabs(q);
  if (!(a >= 0x1p-100L && a <= 0x1p100L)) return false;
  // Singles in [2^E, 2^(E+1)) lie 2^(E-23) apart; the single nearest a (perhaps 2^(E+1)) is half that
  // spacing from the midpoints on either side of it that a can be near.
  const Ext halfSpacing = powerOfTwo(exponentOf(a) - 24);
  const Ext nearest = static_cast<float>(a);
  return std::fabs(a - nearest) + a * 0x1p-58L < halfSpacing;
}

SinCosTimes sinCosTimes(Ext a, Ext m) {
  Ext s, c;
  if (sinCosReduced(a, s, c)) {
    const Ext sm = s * m;
    const Ext cm = c * m;
    if (roundsFirmlyToSingle(sm) && roundsFirmlyToSingle(cm))
      return {Single::fromFloat(static_cast<float>(sm)), Single::fromFloat(static_cast<float>(cm))};
  }
  sincosx(a, &s, &c);
  return {Single(s * m), Single(c * m)};
}

}  // namespace rs
