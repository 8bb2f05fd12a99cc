#include "platform/number_form.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace rs {

namespace {

// The digits of |v| rounded to 7 significant digits, trailing zeros removed, and the decimal exponent of
// the first digit (v = d.ddd x 10^exp).
void sevenDigits(float a, std::string* digits, int* exp) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6Le", static_cast<long double>(a));
  std::string m;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') m += *p;
  *exp = (*p == 'e') ? std::atoi(p + 1) : 0;
  while (m.size() > 1 && m.back() == '0') m.pop_back();
  *digits = m;
}

}  // namespace

std::string numberText(Ext v) {
  float f = toSingle(v);
  if (f == 0.0f) return " 0";
  std::string out = f < 0 ? "-" : " ";
  std::string d;
  int e = 0;
  sevenDigits(f < 0 ? -f : f, &d, &e);
  const int k = static_cast<int>(d.size());
  if (e >= 0 && e < 7) {
    std::string ip = d.substr(0, std::min(k, e + 1));
    while (static_cast<int>(ip.size()) < e + 1) ip += '0';
    out += ip;
    if (k > e + 1) out += "." + d.substr(e + 1);
  } else if (e < 0 && (-e - 1) + k <= 7) {
    out += "." + std::string(-e - 1, '0') + d;
  } else {
    out += d.substr(0, 1);
    if (k > 1) out += "." + d.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    out += eb;
  }
  return out;
}

std::string dataNumber(Ext v) {
  std::string s = numberText(v);
  return s[0] == ' ' ? s.substr(1) : s;
}

namespace {

struct Field {
  size_t begin = 0, end = 0;  // the field's characters in the format
  int intDigits = 0;          // "#" before the point
  int decimals = 0;           // "#" after the point
  bool point = false;
};

// Finds the next field at or after pos; returns false when the rest is literal text.
bool nextField(std::string_view f, size_t pos, Field* out) {
  for (size_t i = pos; i < f.size(); ++i) {
    bool starts = f[i] == '#' || (f[i] == '.' && i + 1 < f.size() && f[i + 1] == '#');
    if (!starts) continue;
    Field fl;
    fl.begin = i;
    size_t j = i;
    for (; j < f.size(); ++j) {
      if (f[j] == '#') {
        (fl.point ? fl.decimals : fl.intDigits)++;
      } else if (f[j] == '.' && !fl.point) {
        fl.point = true;
      } else {
        break;
      }
    }
    fl.end = j;
    *out = fl;
    return true;
  }
  return false;
}

// The digits of a (not negative) rounded to `decimals` places, halves away from zero, printed from the
// value's full decimal expansion: the integer digits (at least one), then the decimals. The expansion of a
// single ends within 149 places, so 200 places hold it exactly.
std::string digitsFromExpansion(long double a, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.200Lf", a);
  std::string s(buf);
  size_t dot = s.find('.');
  std::string ip = s.substr(0, dot);
  std::string fp = s.substr(dot + 1);
  bool up = fp.size() > static_cast<size_t>(decimals) && fp[decimals] >= '5';
  std::string digits = ip + fp.substr(0, decimals);
  if (up) {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
    }
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  return digits;
}

__extension__ typedef unsigned __int128 Wide;

// The same digits found in integers, without printing the expansion. A single is M x 2^E with a whole M
// below 2^24, so a x 10^decimals is M x 10^decimals x 2^E: for E < 0 the quotient of that shift is the
// rounded-down result and its remainder against one half decides the rounding exactly, halves included.
// Below 2^64 and with at most 19 decimals every step fits 128 bits; anything else (and negative zero,
// whose expansion carries its sign) takes the expansion. Both give the same digits where both apply.
std::string roundedDigits(float a, int decimals) {
  if (!(a >= 0.0f && a < 0x1p64f) || std::signbit(a) || decimals > 19) return digitsFromExpansion(a, decimals);
  int exponent = 0;
  const float fraction = std::frexp(a, &exponent);  // a = fraction x 2^exponent, fraction in [0.5, 1)
  const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 24));
  const int shift = exponent - 24;  // a = mantissa x 2^shift exactly
  Wide scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  Wide q = 0;
  if (shift >= 0) {
    q = (Wide(mantissa) << shift) * scale;  // below 2^64 x 10^19 < 2^128
  } else {
    const int k = -shift;
    const Wide p = Wide(mantissa) * scale;  // below 2^24 x 10^19 < 2^88
    if (k < 100) {
      q = p >> k;
      const Wide rest = p - (q << k);
      if (rest >= (Wide(1) << (k - 1))) ++q;
    }  // else p < 2^(k-1): less than half of the last place, the result is 0
  }
  char buf[48];
  char* end = buf + sizeof buf;
  char* d = end;
  while (q > UINT64_MAX) {
    *--d = static_cast<char>('0' + static_cast<int>(q % 10));
    q /= 10;
  }
  uint64_t n = static_cast<uint64_t>(q);  // the usual case: 64-bit division only
  do {
    *--d = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0);
  while (end - d < decimals + 1) *--d = '0';
  return std::string(d, end);
}

// One value in one field: the exact binary value rounded to the field's decimals, halves away from zero.
std::string renderField(const Field& fl, Ext value) {
  float f = toSingle(value);
  if (!fl.point && std::fabs(f) < 0x1p31f && std::trunc(f) == f && !(f == 0 && std::signbit(f))) {
    // A whole number in a field without a point (the counts on the screens): its own digits, no rounding.
    // Zero shows as 0, and as nothing in a field of no digits. (Negative zero keeps the sign its expansion
    // carries, below.)
    const long magnitude = std::labs(static_cast<long>(f));
    char buf[16];
    char* end = buf + sizeof buf;
    char* d = end;
    for (long n = magnitude; n != 0; n /= 10) *--d = static_cast<char>('0' + n % 10);
    if (magnitude == 0 && fl.intDigits > 0) *--d = '0';
    if (magnitude != 0 && f < 0) *--d = '-';
    const int width = static_cast<int>(end - d);
    if (width > fl.intDigits) return "%" + std::string(d, end);
    return std::string(static_cast<size_t>(fl.intDigits - width), ' ').append(d, end);
  }
  bool negative = f < 0;
  std::string digits = roundedDigits(negative ? -f : f, fl.decimals);
  std::string intPart = digits.substr(0, digits.size() - fl.decimals);
  std::string frac = digits.substr(digits.size() - fl.decimals);
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "" : intPart.substr(nz);
  bool zero = intPart.empty() && frac.find_first_not_of('0') == std::string::npos;
  if (zero) negative = false;
  std::string shownInt = intPart;
  if (shownInt.empty() && fl.intDigits > 0) shownInt = "0";
  std::string body = (negative ? "-" : "") + shownInt;
  std::string tail = fl.point ? "." + frac : "";
  if (static_cast<int>(body.size()) > fl.intDigits) return "%" + body + tail;
  return std::string(fl.intDigits - body.size(), ' ') + body + tail;
}

}  // namespace

std::string formatUsing(std::string_view format, std::initializer_list<Ext> values) {
  std::string out;
  size_t pos = 0;
  Field fl;
  if (!nextField(format, 0, &fl)) return std::string(format);
  for (Ext v : values) {
    if (!nextField(format, pos, &fl)) {  // fields used up: the format starts again
      out.append(format.substr(pos));
      pos = 0;
      nextField(format, 0, &fl);
    }
    out.append(format.substr(pos, fl.begin - pos));
    out += renderField(fl, v);
    pos = fl.end;
  }
  // Literal text up to the next field (or the end) follows the last value.
  if (nextField(format, pos, &fl)) {
    out.append(format.substr(pos, fl.begin - pos));
  } else {
    out.append(format.substr(pos));
  }
  return out;
}

}  // namespace rs
