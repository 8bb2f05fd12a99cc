// The table and series of engine/arc_tangent.h.
#include "engine/arc_tangent.h"

#include <cmath>

#include "engine/sine_cosine.h"

namespace rs {
namespace {

// ATN(k/16) for k = 0..16, each the nearest extended value, worked out in integers from the series (and
// ATN(x) = π/4 - ATN((1 - x) / (1 + x)) above one half, π/4 from Machin's formula).
constexpr Ext kTable[] = {
    0.0L,
    0xffaaddb967ef4e37p-68L,
    0xfeadd4d5617b6e33p-67L,
    0xbdcbda5e72d81134p-66L,
    0xfadbafc96406eb15p-66L,
    0x9b13b9b83f5e5e6ap-65L,
    0xb7b0ca0f26f78474p-65L,
    0xd327761e611fe5b6p-65L,
    0xed63382b0dda7b45p-65L,
    0x832bf4a6d9867e2ap-64L,
    0x8f005d5ef7f59f9bp-64L,
    0x9a2f80e671bdda20p-64L,
    0xa4bc7d1934f70924p-64L,
    0xaeac4c38b4d8c080p-64L,
    0xb8053e2bc2319e74p-64L,
    0xc0ce85b8ac526641p-64L,
    0xc90fdaa22168c235p-64L,
};

// k/16 for k = 0..16.
constexpr Ext kSixteenths[] = {0.0L / 16,  1.0L / 16,  2.0L / 16,  3.0L / 16,  4.0L / 16,  5.0L / 16,
                               6.0L / 16,  7.0L / 16,  8.0L / 16,  9.0L / 16,  10.0L / 16, 11.0L / 16,
                               12.0L / 16, 13.0L / 16, 14.0L / 16, 15.0L / 16, 16.0L / 16};

// π/2 as a 32-bit head and the rest.
constexpr Ext kHalfPiHead = 0xc90fdaa200000000p-63L;
constexpr Ext kHalfPiRest = 0x85a308d313198a2ep-97L;

}  // namespace

bool arcTangentReduced(Ext v, Ext& a) {
  const Ext t = std::fabs(v);
  if (!(t >= 0x1p-30L && t <= 0x1p30L)) return false;
  // c = k/16, the sixteenth nearest t (or 1/t above 1), found in single precision: a sixteenth off by one
  // part in 2^20 at most. Then ATN(t) = ATN(c) + ATN(u), u = (t - c) / (1 + t·c), and above 1
  // ATN(t) = π/2 - ATN(c) - ATN(u), u = (1 - c·t) / (t + c): one division either way, |u| < 1/31.
  const bool inverted = t > 1;
  const float tf = static_cast<float>(t);
  const int k = static_cast<int>((inverted ? 16.0f / tf : 16.0f * tf) + 0.5f);
  const Ext c = kSixteenths[k];
  const Ext u = inverted ? (1 - c * t) / (t + c) : (t - c) / (1 + t * c);
  // ATN(u) = u - u·z·(1/3 - z/5 + z²/7 - z³/9 + z⁴/11 - z⁵/13), z = u², by pairs (Estrin's scheme); the first
  // term left out is below 2^-73 of the value.
  const Ext z = u * u;
  const Ext z2 = z * z;
  const Ext p = (1.0L / 3 - z * (1.0L / 5)) + z2 * ((1.0L / 7 - z * (1.0L / 9)) + z2 * (1.0L / 11 - z * (1.0L / 13)));
  const Ext r = kTable[k] + (u - (u * z) * p);
  const Ext angle = inverted ? (kHalfPiHead - r) + kHalfPiRest : r;
  a = v < 0 ? -angle : angle;
  return true;
}

Single absArcTangent(Ext v) {
  Ext a;
  if (arcTangentReduced(v, a)) {
    const Ext q = std::fabs(a);
    if (roundsFirmlyToSingle(q)) return Single::fromFloat(static_cast<float>(q));
  }
  return std::fabs(atn(v));
}

Single arcTangentPlus(Ext v, Ext t) {
  Ext a;
  if (arcTangentReduced(v, a)) {
    // At most twice the error of a when t takes off no more than half of it.
    const Ext q = a + t;
    if (std::fabs(q) >= std::fabs(a) / 2 && roundsFirmlyToSingle(q)) return Single::fromFloat(static_cast<float>(q));
  }
  return atn(v) + t;
}

}  // namespace rs
