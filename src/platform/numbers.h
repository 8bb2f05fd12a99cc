#pragma once
// The program's number model: 16-bit integers, 32-bit singles, formulas in extended precision.
//
// `Ext` (long double, the 80-bit x87 format on x86-64) is the type of every formula. `Single` stores a value
// as a float but takes part in arithmetic only as an Ext: it converts implicitly to Ext and to nothing else,
// so `a * b` of two Singles is an extended product, never a float one. Assigning an Ext to a Single rounds
// to nearest single; a value beyond the single range is error 6. `Int16` stores a 16-bit whole number,
// computes as int, and checks the range when a value is stored into it (error 6).
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/errors.h"

namespace rs {

using Ext = long double;

// Rounds an extended value to single precision; error 6 when it does not fit.
inline float toSingle(Ext v) {
  float f = static_cast<float>(v);
  if (std::isinf(f) && !std::isinf(v)) raise(err::Overflow);
  if (std::isnan(v)) raise(err::IllegalFunctionCall);
  return f;
}

class Single {
 public:
  constexpr Single() = default;
  Single(Ext v) : v_(toSingle(v)) {}     // NOLINT: assignment from a formula rounds on store
  Single(double v) : v_(toSingle(v)) {}  // NOLINT
  Single(int v) : v_(toSingle(v)) {}     // NOLINT
  operator Ext() const { return v_; }    // NOLINT: only ever widened
  float value() const { return v_; }
  static Single fromFloat(float f) {
    Single s;
    s.v_ = f;
    return s;
  }

 private:
  float v_ = 0.0f;
};

// A single-precision constant written in a formula (0.1, 7.64, ...): the float nearest the decimal, widened.
constexpr Ext sgl(double v) { return static_cast<Ext>(static_cast<float>(v)); }

// Checks that a whole value fits 16 bits; error 6 otherwise.
inline int16_t checkInt16(long long v) {
  if (v < -32768 || v > 32767) raise(err::Overflow);
  return static_cast<int16_t>(v);
}

class Int16 {
 public:
  constexpr Int16() = default;
  Int16(int v) : v_(checkInt16(v)) {}        // NOLINT: stores with the range check
  Int16(long long v) : v_(checkInt16(v)) {}  // NOLINT
  operator int() const { return v_; }        // NOLINT
  int16_t value() const { return v_; }
  Int16& operator+=(int d) { return *this = Int16(static_cast<int>(v_) + d); }
  Int16& operator-=(int d) { return *this = Int16(static_cast<int>(v_) - d); }
  Int16& operator++() { return *this += 1; }

 private:
  int16_t v_ = 0;
};

// The nearest whole number in the current rounding mode, which the programs never change from nearest with
// halves to even. On x87 one integer store does it: nearbyintl saves and restores the floating-point
// environment and a cast switches the control word, each costing more than a whole flight step. A value
// beyond 64 bits, or NaN, gives the "integer indefinite" value, which no 16-bit range check lets through.
inline long long nearestWhole(Ext v) {
#if defined(__x86_64__) || defined(__i386__)
  long long r;
  __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
#else
  return std::llrintl(v);
#endif
}

// CINT: nearest whole number, halves to the even neighbour, as a 16-bit integer (error 6 outside the range).
inline int16_t cint(Ext v) {
  const long long r = nearestWhole(v);
  if (r < -32768 || r > 32767) raise(err::Overflow);
  return static_cast<int16_t>(r);
}

// Nearest whole number, halves to even, without the 16-bit limit (pixel positions, long counters).
inline long long roundEven(Ext v) { return nearestWhole(v); }

// INT: the floor, as a value of the same kind (a formula value).
inline Ext intf(Ext v) {
  // Rounding in the current mode and stepping down is the floor without floorl's control-word switch.
  const Ext r = std::rintl(v);
  return r > v ? r - 1 : r;
}

// CINT(INT(v)): the floor as a 16-bit integer (error 6 outside the range), as the graph column takes it at
// every flight step. One integer store rounds to the nearest whole number, and one less is taken when that
// is above v: no frndint, and no branch on the value. A value beyond 64 bits, or NaN, leaves the
// "integer indefinite" value (or it less one, wrapped), which the range check refuses, as CINT refuses the
// floor of such a value.
inline int16_t cintOfFloor(Ext v) {
  const long long r = nearestWhole(v);
  const long long f = static_cast<long long>(static_cast<unsigned long long>(r) -
                                             static_cast<unsigned long long>(static_cast<Ext>(r) > v));
  if (f < -32768 || f > 32767) raise(err::Overflow);
  return static_cast<int16_t>(f);
}

// SQR: square root; a negative argument is error 5.
inline Ext sqr(Ext v) {
  if (v < 0) raise(err::IllegalFunctionCall);
  return std::sqrt(v);
}

// Division in a formula: division by zero is error 11.
inline Ext dv(Ext a, Ext b) {
  if (b == 0) raise(err::DivisionByZero);
  return a / b;
}

inline Ext atn(Ext v) { return std::atan(v); }
inline Ext sn(Ext v) { return std::sin(v); }
inline Ext cs(Ext v) { return std::cos(v); }
inline void sincosx(Ext a, Ext* s, Ext* c) { ::sincosl(a, s, c); }

// Powers as the formulas write them: a^2 = a·a, a^3 = (a·a)·a.
inline Ext sq(Ext a) { return a * a; }
inline Ext cube(Ext a) { return a * a * a; }

}  // namespace rs
