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
// cosine, bit for bit.
#include "platform/numbers.h"

namespace rs {

// SIN(x) and COS(x) from the exact reduction and the series, within 2^-62 of their size (relative);
// false (s and c untouched) when |x| > 64, x is not a number, or x lies within 2^-30 of a multiple of
// π/2 (where the library's own small-argument path is as fast).
bool sinCosReduced(Ext x, Ext& s, Ext& c);

struct SinCosTimes {
  Single sinTimes;  // Single(SIN(a) × m)
  Single cosTimes;  // Single(COS(a) × m)
};

// Single(SIN(a) × m) and Single(COS(a) × m) with the library's SIN and COS, for m a finite single.
SinCosTimes sinCosTimes(Ext a, Ext m);

// True when every value within |q| × 2^-58 of q rounds to the same single as q (q finite, 2^-100 <= |q|
// < 2^100). Exposed for its test.
bool roundsFirmlyToSingle(Ext q);

}  // namespace rs
