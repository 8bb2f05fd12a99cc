#pragma once
// How numbers are written on screens, on the printer and in files.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/numbers.h"

namespace rs {

// The plain number form of a single (or a 16-bit integer): a sign position (blank or "-"), then the digits
// with at most 7 significant digits, no zero before the point (.5), no trailing zeros; E notation with a
// sign and two exponent digits when fixed notation would need more than 7 digits (1E+07, 1.234567E-02).
// Without the trailing blank: this is N(v).
std::string numberText(Ext v);

// The same as an item of a line: N(v) followed by one blank.
inline std::string numberItem(Ext v) { return numberText(v) + " "; }

// The item notation of data files: the number without sign blank and without trailing blank
// (".5", "-2.5", "12"). Values are taken as singles.
std::string dataNumber(Ext v);

// Formatted output: "#" digit positions, "." inside a run of "#" the decimal point, other characters as
// they stand. Each field takes the next value; the value is rounded to the field's decimals (its exact
// binary value, halves away from zero), right-aligned, a "-" takes a digit position, a field with a digit
// before the point shows 0 below 1, a value too wide gets "%" in front. Text after the last field is
// written once the values run out.
std::string formatUsing(std::string_view format, std::initializer_list<Ext> values);

}  // namespace rs
