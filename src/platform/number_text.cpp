#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace rs {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a number prefix (not zero) is at least 1 in magnitude. With n significant integer digits its
// value lies in [10^(n-1), 10^n) × 10^e; with none and z zeros after the point, in [10^-(z+1), 10^-z) × 10^e:
// at least 1 when n + e > 0, or -z + e > 0. The exponent saturates.
bool orderIsPositive(std::string_view prefix) {
  size_t i = 0;
  if (i < prefix.size() && (prefix[i] == '+' || prefix[i] == '-')) ++i;
  long long intDigits = 0;
  for (; i < prefix.size() && isDigit(prefix[i]); ++i)
    if (intDigits > 0 || prefix[i] != '0') ++intDigits;
  long long order = intDigits;
  if (i < prefix.size() && prefix[i] == '.') {
    ++i;
    long long zeros = 0;
    for (; i < prefix.size() && prefix[i] == '0'; ++i) ++zeros;
    if (intDigits == 0) order = -zeros;
    while (i < prefix.size() && isDigit(prefix[i])) ++i;
  }
  if (i < prefix.size() && (prefix[i] == 'E' || prefix[i] == 'e' || prefix[i] == 'D' || prefix[i] == 'd')) {
    ++i;
    bool negative = false;
    if (i < prefix.size() && (prefix[i] == '+' || prefix[i] == '-')) negative = prefix[i++] == '-';
    long long e = 0;
    for (; i < prefix.size() && isDigit(prefix[i]); ++i) e = std::min(e * 10 + (prefix[i] - '0'), 1'000'000'000LL);
    order += negative ? -e : e;
  }
  return order > 0;
}

template <class T>
T convert(std::string_view prefix, bool* overflow) {
  if (overflow) *overflow = false;
  std::string text = cNumberText(prefix);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.erase(0, 1);
  T v{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    if (orderIsPositive(prefix)) {
      if (overflow) *overflow = true;
      v = std::numeric_limits<T>::infinity();
    } else {
      v = 0;
    }
  } else if (r.ec != std::errc()) {
    v = 0;
  }
  return negative ? -v : v;
}

}  // namespace

std::string_view numberPrefix(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return {};
  size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < text.size() && isDigit(text[j])) ++j, ++expDigits;
    if (expDigits > 0) end = j;
  }
  return text.substr(start, end - start);
}

std::string cNumberText(std::string_view prefix) {
  std::string s(prefix);
  for (char& c : s)
    if (c == 'D' || c == 'd') c = 'E';
  return s;
}

long double prefixToExt(std::string_view prefix, bool* overflow) { return convert<long double>(prefix, overflow); }
float prefixToFloat(std::string_view prefix, bool* overflow) { return convert<float>(prefix, overflow); }
double prefixToDouble(std::string_view prefix, bool* overflow) { return convert<double>(prefix, overflow); }

TypedNumber readTypedNumber(std::string_view text) {
  TypedNumber n;
  const std::string_view prefix = numberPrefix(text);
  if (prefix.empty()) return n;
  for (size_t i = static_cast<size_t>(prefix.data() - text.data()) + prefix.size(); i < text.size(); ++i)
    if (!isBlank(text[i])) return n;
  n.isNumber = true;
  n.real = prefixToExt(prefix, &n.overflow);
  n.single = prefixToFloat(prefix, &n.singleOverflow);
  n.real64 = prefixToDouble(prefix);
  n.rounded = std::nearbyintl(n.real);
  return n;
}

}  // namespace rs
