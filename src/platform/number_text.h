#pragma once
// Numbers written as text, as the PC's programs read them: typed entries and the items of data files share
// one scanner.
#include <string>
#include <string_view>

namespace rs {

// The number at the start of a text (after leading blanks and tabs): an optional sign, digits with at most
// one point, and an exponent (E, e, D or d, with an optional sign) when digits follow the letter. Empty when
// the text does not start with a number.
std::string_view numberPrefix(std::string_view text);

// A number prefix in the form strtold and strtof take: D exponents written as E.
std::string cNumberText(std::string_view prefix);

}  // namespace rs
