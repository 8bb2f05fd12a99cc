#pragma once
// Numbers written as text, as the PC's programs read them: typed entries and the items of data files share
// one scanner, and every number read from text (a slope file, a study file, the command line, the Python
// module) is converted here, with std::from_chars: the same in every locale.
#include <string>
#include <string_view>

namespace rs {

// The number at the start of a text (after leading blanks and tabs): an optional sign, digits with at most
// one point, and an exponent (E, e, D or d, with an optional sign) when digits follow the letter. Empty when
// the text does not start with a number.
std::string_view numberPrefix(std::string_view text);

// A number prefix in the form strtold and strtof take: D exponents written as E.
std::string cNumberText(std::string_view prefix);

// The value of a number prefix, rounded once from its decimal to the type. A magnitude beyond the type's
// range is ±infinity (and sets `overflow`); one too small for it is ±0, as the C library gives them.
long double prefixToExt(std::string_view prefix, bool* overflow = nullptr);
float prefixToFloat(std::string_view prefix, bool* overflow = nullptr);
double prefixToDouble(std::string_view prefix, bool* overflow = nullptr);

// A number typed as a whole text (a command-line value, a study file's value, a Python number's decimal):
// exactly one number of numberPrefix's form, blanks allowed before and after it, nothing else (no hex, no
// "inf", no trailing letters).
struct TypedNumber {
  bool isNumber = false;  // the text is one number
  bool overflow = false;  // beyond the range of a long double
  long double real = 0;   // its value in extended precision
  float single = 0;       // the decimal rounded once to the nearest single (±inf beyond its range)
  bool singleOverflow = false;
  double real64 = 0;  // the decimal rounded once to the nearest double
  // CINT of the value, halves to even, from the extended value: 164.50000000000001 is 165.
  long double rounded = 0;
};
TypedNumber readTypedNumber(std::string_view text);

}  // namespace rs
