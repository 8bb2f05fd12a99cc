#pragma once
// ATN of the rebound, stored as a single: the trajectory angle Single(|ATN(v)|) and the rebound angle
// Single(ATN(v) + tilt). The library's extended ATN (the x87 fpatan) takes as long as the rest of the
// rebound's arithmetic; arcTangentReduced works it out from a table of ATN(k/16) and the series on the
// rest, within 2^-61 of the true value (relative), from the two singles of the quotient (the library's takes
// their extended quotient, within 2^-64 of the true one). As with the sine and cosine (engine/sine_cosine.h), a
// result is kept only when it rounds firmly to its single, which the library's does then too; otherwise the
// library's ATN is used. The singles are the library's, bit for bit. Inline, as the rebound calls them: an
// extended argument passed to a function goes through memory.
#include <cmath>

#include "engine/sine_cosine.h"
#include "platform/numbers.h"

namespace rs {

// The table and the series; the constants worked out in integers.
namespace arc_tangent_detail {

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

// ATN(num / den) by the table and the series (arcTangentReduced below).
inline bool reduce(Single num, Single den, Ext& a) {
  const float nf = num.value(), df = den.value();
  // The quotient in single precision, at the same time as the rest: it only chooses the sixteenth c below.
  const float tf = std::fabs(nf / df);
  if (!(tf >= 0x1p-30f && tf <= 0x1p30f)) return false;  // also a zero, an infinite or no quotient
  // t = |num / den| and c = k/16 the sixteenth nearest t (or 1/t above 1): ATN(t) = ATN(c) + ATN(u) with
  // u = (n - c·d) / (d + c·n), and above 1 ATN(t) = π/2 - ATN(c) - ATN(u) with u = (d - c·n) / (n + c·d),
  // n = |num|, d = |den|: one division, of products that are exact. |u| < 1/31.
  const bool inverted = tf > 1;
  const int k = static_cast<int>((inverted ? 16.0f / tf : 16.0f * tf) + 0.5f);
  const Ext c = kSixteenths[k];
  const Ext n = std::fabs(Ext(num)), d = std::fabs(Ext(den));
  const Ext u = inverted ? (d - c * n) / (n + c * d) : (n - c * d) / (d + c * n);
  // ATN(u) = u - u·z·(1/3 - z/5 + z²/7 - z³/9 + z⁴/11 - z⁵/13), z = u², by pairs (Estrin's scheme); the first
  // term left out is below 2^-73 of the value.
  const Ext z = u * u;
  const Ext z2 = z * z;
  const Ext p = (1.0L / 3 - z * (1.0L / 5)) + z2 * ((1.0L / 7 - z * (1.0L / 9)) + z2 * (1.0L / 11 - z * (1.0L / 13)));
  const Ext r = kTable[k] + (u - (u * z) * p);
  const Ext angle = inverted ? (kHalfPiHead - r) + kHalfPiRest : r;
  a = (nf < 0) != (df < 0) ? -angle : angle;
  return true;
}

}  // namespace arc_tangent_detail

// ATN(num / den) within 2^-61 of its size; false (a untouched) when |num / den| lies outside 2^-30..2^30
// (in single precision) or is not a number.
inline bool arcTangentReduced(Single num, Single den, Ext& a) { return arc_tangent_detail::reduce(num, den, a); }

// Single(|ATN(num / den)|), as the library's ATN of the extended quotient gives it; error 11 when den is 0.
inline Single absArcTangent(Single num, Single den) {
  if (Ext(den) == 0) raise(err::DivisionByZero);
  Ext a;
  if (arc_tangent_detail::reduce(num, den, a)) {
    const Ext q = std::fabs(a);
    if (roundsFirmlyToSingle(q)) return Single::fromFloat(static_cast<float>(q));
  }
  return std::fabs(atn(dv(num, den)));
}

// Single(ATN(num / den) + t), as the library's ATN of the extended quotient gives it, for t a single; error
// 11 when den is 0.
inline Single arcTangentPlus(Single num, Single den, Ext t) {
  if (Ext(den) == 0) raise(err::DivisionByZero);
  Ext a;
  if (arc_tangent_detail::reduce(num, den, a)) {
    // At most twice the error of a when t takes off no more than half of it.
    const Ext q = a + t;
    if (std::fabs(q) >= std::fabs(a) / 2 && roundsFirmlyToSingle(q)) return Single::fromFloat(static_cast<float>(q));
  }
  return atn(dv(num, den)) + t;
}

}  // namespace rs
