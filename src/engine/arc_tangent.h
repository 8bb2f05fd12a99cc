#pragma once
// ATN of the rebound, stored as a single: the trajectory angle Single(|ATN(v)|) and the rebound angle
// Single(ATN(v) + tilt). The library's extended ATN (the x87 fpatan) takes as long as the rest of the
// rebound's arithmetic; arcTangentReduced works it out from a table of ATN(k/16) and the series on the
// rest, within 2^-61 of the true value (relative). As with the sine and cosine (engine/sine_cosine.h), a
// result is kept only when it rounds firmly to its single, which the library's does then too; otherwise the
// library's ATN is used. The singles are the library's, bit for bit.
#include "platform/numbers.h"

namespace rs {

// ATN(v) within 2^-61 of its size; false (a untouched) when |v| < 2^-30, |v| > 2^30 or v is not a number.
bool arcTangentReduced(Ext v, Ext& a);

// Single(|ATN(v)|), as the library's ATN gives it.
Single absArcTangent(Ext v);

// Single(ATN(v) + t), as the library's ATN gives it, for t a single.
Single arcTangentPlus(Ext v, Ext t);

}  // namespace rs
