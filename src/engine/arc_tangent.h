#pragma once
// ATN of the rebound, stored as a single: the trajectory angle Single(|ATN(v)|) and the rebound angle
// Single(ATN(v) + tilt). The library's extended ATN (the x87 fpatan) takes as long as the rest of the
// rebound's arithmetic; arcTangentReduced works it out from a table of ATN(k/16) and the series on the
// rest, within 2^-61 of the true value (relative), from the two singles of the quotient (the library's takes
// their extended quotient, within 2^-64 of the true one). As with the sine and cosine (engine/sine_cosine.h), a
// result is kept only when it rounds firmly to its single, which the library's does then too; otherwise the
// library's ATN is used. The singles are the library's, bit for bit.
#include "platform/numbers.h"

namespace rs {

// ATN(num / den) within 2^-61 of its size; false (a untouched) when |num / den| lies outside 2^-30..2^30
// (in single precision) or is not a number.
bool arcTangentReduced(Single num, Single den, Ext& a);

// Single(|ATN(num / den)|), as the library's ATN of the extended quotient gives it; error 11 when den is 0.
Single absArcTangent(Single num, Single den);

// Single(ATN(num / den) + t), as the library's ATN of the extended quotient gives it, for t a single; error
// 11 when den is 0.
Single arcTangentPlus(Single num, Single den, Ext t);

}  // namespace rs
