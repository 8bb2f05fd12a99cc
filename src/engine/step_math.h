#pragma once
// CINT and INT for the engine's inner loops: the same values as rs::cint and rs::intf of platform/numbers.h
// (round to nearest, halves to the even neighbour, error 6 outside -32768..32767 and for NaN; the floor),
// without what makes those slow on x87: nearbyintl saves and restores the floating-point environment, and
// a cast to an integer switches the control word, each costing more than the rest of a flight step. The x87
// store of an integer rounds in the current mode (to nearest, ties to even: the program never changes it);
// a value beyond 64 bits, or NaN, stores the "integer indefinite" value, which fails the range check.
#include <cmath>
#include <cstdint>

#include "platform/numbers.h"

namespace rs {

inline long long nearestWhole(Ext v) {
#if defined(__x86_64__) || defined(__i386__)
  long long r;
  __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
#else
  return std::llrintl(v);
#endif
}

// CINT(v) as a 16-bit integer.
inline int16_t cintFast(Ext v) {
  const long long r = nearestWhole(v);
  if (r < -32768 || r > 32767) raise(err::Overflow);
  return static_cast<int16_t>(r);
}

// INT(v), the floor, as a formula value.
inline Ext intFast(Ext v) {
  const Ext r = std::rintl(v);
  return r > v ? r - 1 : r;
}

}  // namespace rs
