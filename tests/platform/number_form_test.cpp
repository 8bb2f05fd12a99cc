// The plain number form and formatted output, as screens, the printer and data files write numbers.
#include "platform/number_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace rs {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

TEST(NumberText, PlainFormHasSignPositionAndAtMostSevenDigits) {
  const NumberCase cases[] = {
      {0, " 0"},
      {5, " 5"},
      {-5, "-5"},
      {.5, " .5"},
      {-.5, "-.5"},
      {12.5, " 12.5"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {1e7, " 1E+07"},
      {1234567, " 1234567"},
      {12345678, " 1.234568E+07"},
      {.0125, " .0125"},
      {.01234567, " 1.234567E-02"},
      {1.0 / 3, " .3333333"},
      {2.0 / 3, " .6666667"},
      {100.2, " 100.2"},
      {691.2, " 691.2"},
      {1e-7, " .0000001"},
      {1e-8, " 1E-08"},
      {.1, " .1"},
      {1.75, " 1.75"},
      {-2, "-2"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, ItemsAndDataNotation) {
  EXPECT_EQ(numberItem(5), " 5 ");
  EXPECT_EQ(numberItem(-.5), "-.5 ");
  EXPECT_EQ(dataNumber(.5), ".5");
  EXPECT_EQ(dataNumber(-1), "-1");
  EXPECT_EQ(dataNumber(1.75), "1.75");
  EXPECT_EQ(dataNumber(0), "0");
}

struct UsingCase {
  const char* format;
  double value;
  const char* text;
};

TEST(FormatUsing, OneField) {
  const UsingCase cases[] = {
      {"#.#", 0.5, "0.5"},     {".##", 1, "%1.00"},       {".##", .5, ".50"},          {"###", -12, "-12"},
      {"###", -123, "%-123"},  {"####", 7, "   7"},       {"##.##", 3.14159, " 3.14"}, {"###", 12.5, " 13"},
      {"###", 7.5, "  8"},     {"#.#", .35, "0.3"},       {"##", -.4, " 0"},           {".##", -.5, "%-.50"},
      {"##.#", -2.25, "-2.3"}, {"#####", 691.9, "  692"}, {"#.##", 0, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatUsing(c.format, {c.value}), c.text) << c.format << " " << c.value;
}

TEST(FormatUsing, LiteralsAndSeveralFields) {
  EXPECT_EQ(formatUsing("VELOCITY ### FT/S", {42}), "VELOCITY  42 FT/S");
  EXPECT_EQ(formatUsing("## TO ##", {3, 14}), " 3 TO 14");
  EXPECT_EQ(formatUsing("X=#.# Y=#.#", {1.25, -0.04}), "X=1.3 Y=0.0");
  EXPECT_EQ(formatUsing("NO FIELDS", {}), "NO FIELDS");
  // More values than fields: the format starts again.
  EXPECT_EQ(formatUsing("##,", {1, 2, 3}), " 1, 2, 3,");
}

// ---- the formatted output against its first form ----
// formatUsing decides most roundings in integers. The form it replaced printed every value's whole decimal
// expansion and rounded the digits as text; it is kept here, as it was, as the reference that every field
// shape and every kind of value must match.

struct Shape {
  int intDigits;
  int decimals;
  bool point;
  std::string format() const {
    return std::string(static_cast<size_t>(intDigits), '#') + (point ? "." : "") +
           std::string(static_cast<size_t>(decimals), '#');
  }
};

std::string referenceField(const Shape& fl, Ext value) {
  float f = toSingle(value);
  bool negative = f < 0;
  long double a = negative ? -static_cast<long double>(f) : static_cast<long double>(f);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.200Lf", a);
  std::string s(buf);
  size_t dot = s.find('.');
  std::string ip = s.substr(0, dot);
  std::string fp = s.substr(dot + 1);
  bool up = fp.size() > static_cast<size_t>(fl.decimals) && fp[static_cast<size_t>(fl.decimals)] >= '5';
  std::string digits = ip + fp.substr(0, static_cast<size_t>(fl.decimals));
  if (up) {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
      if (digits[static_cast<size_t>(i)] == '9') {
        digits[static_cast<size_t>(i)] = '0';
      } else {
        ++digits[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  std::string intPart = digits.substr(0, digits.size() - static_cast<size_t>(fl.decimals));
  std::string frac = digits.substr(digits.size() - static_cast<size_t>(fl.decimals));
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "" : intPart.substr(nz);
  bool zero = intPart.empty() && frac.find_first_not_of('0') == std::string::npos;
  if (zero) negative = false;
  std::string shownInt = intPart;
  if (shownInt.empty() && fl.intDigits > 0) shownInt = "0";
  std::string body = (negative ? "-" : "") + shownInt;
  std::string tail = fl.point ? "." + frac : "";
  if (static_cast<int>(body.size()) > fl.intDigits) return "%" + body + tail;
  return std::string(static_cast<size_t>(fl.intDigits) - body.size(), ' ') + body + tail;
}

// Every shape the screens, the report and the batch runner use, the others up to 11 digits and 7
// decimals, a point without decimals, and shapes on both sides of 19 decimals (the integer form's limit).
std::vector<Shape> fieldShapes() {
  std::vector<Shape> shapes;
  for (int i = 0; i <= 11; ++i)
    for (int d = 0; d <= 7; ++d) {
      if (i == 0 && d == 0) continue;
      shapes.push_back({i, d, d > 0});
      if (d == 0) shapes.push_back({i, 0, true});
    }
  for (Shape s : {Shape{0, 19, true}, Shape{2, 19, true}, Shape{1, 20, true}, Shape{3, 25, true}, Shape{40, 0, false}})
    shapes.push_back(s);
  return shapes;
}

float fromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The values whose rounding is a tie somewhere: at d decimals the ties are the odd multiples of 2^-(d+1)
// (a tie needs x 10^d + 1/2 whole, and only those are exact in binary), with the singles either side.
std::vector<float> tiesAndNeighbours() {
  std::vector<float> v;
  for (int d = 0; d <= 8; ++d)
    for (int j : {0, 1, 2, 3, 4, 7, 9, 19, 99, 199, 999, 4095, 9999, 65535, 99999, 8388607}) {
      const float t = std::ldexp(static_cast<float>(2 * j + 1), -(d + 1));
      for (float x : {t, std::nextafter(t, 0.0f), std::nextafter(t, 1e30f)}) {
        v.push_back(x);
        v.push_back(-x);
      }
    }
  return v;
}

// Values at the edges: zeros of both signs, the smallest and largest singles, powers of two and ten,
// carries through every digit, the edges of the integer form (2^64) and the 16-bit integers.
std::vector<float> edgeValues() {
  std::vector<float> v = {0.0f,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::infinity(),
                          0x1p64f,
                          std::nextafter(0x1p64f, 0.0f),
                          0x1p63f,
                          0x1p40f,
                          0x1p24f,
                          16777215.0f,
                          32767,
                          -32768,
                          65535,
                          8000,
                          7999,
                          1,
                          .1f,
                          .05f,
                          .95f,
                          .995f,
                          9.5f,
                          99.5f,
                          999.5f,
                          9999.5f,
                          99999.5f,
                          999999.5f,
                          .35f,
                          -2.25f,
                          691.9f,
                          3.14159f,
                          1e-7f,
                          1e-8f,
                          1e-30f,
                          1e7f,
                          1e10f,
                          1e19f,
                          1e20f,
                          1e30f};
  for (int e = -149; e <= 127; ++e) v.push_back(std::ldexp(1.0f, e));
  for (float p = 1e-12f; p < 1e20f; p *= 10) {
    v.push_back(p);
    v.push_back(std::nextafter(p, 0.0f));
    v.push_back(std::nextafter(p, 1e38f));
  }
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  return v;
}

template <class F>
std::string outcome(F render) {
  try {
    return render();
  } catch (const std::exception& e) {
    return std::string("exception: ") + e.what();
  }
}

void expectSameAsReference(const std::vector<Shape>& shapes, const std::vector<float>& values) {
  int failures = 0;
  for (const Shape& s : shapes) {
    const std::string format = s.format();
    for (float v : values) {
      // An infinity has no digits: both forms fail on it alike.
      const std::string got = outcome([&] { return formatUsing(format, {v}); });
      const std::string want = outcome([&] { return referenceField(s, v); });
      if (got != want && ++failures <= 20)
        ADD_FAILURE() << "\"" << format << "\" " << std::hexfloat << v << ": " << got << " instead of " << want;
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(FormatUsingAgainstReference, TiesAndTheirNeighbours) { expectSameAsReference(fieldShapes(), tiesAndNeighbours()); }

TEST(FormatUsingAgainstReference, EdgeValues) { expectSameAsReference(fieldShapes(), edgeValues()); }

// Random singles of three kinds: any bit pattern (mostly very large or very small), whole numbers of the
// size the screens count, and values of a few digits with fractions.
std::vector<float> randomValues(size_t count, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<float> v;
  v.reserve(count);
  while (v.size() < count) {
    const uint64_t r = random();
    float x = 0;
    switch (r % 3) {
      case 0: x = fromBits(static_cast<uint32_t>(r >> 32)); break;
      case 1: x = static_cast<float>(static_cast<int64_t>(r >> 40) - (int64_t(1) << 23)); break;
      default:
        x = std::ldexp(static_cast<float>(static_cast<int32_t>(r >> 40) - (1 << 23)), -static_cast<int>((r >> 8) % 28));
        break;
    }
    if (!std::isnan(x)) v.push_back(x);
  }
  return v;
}

TEST(FormatUsingAgainstReference, RandomValues) { expectSameAsReference(fieldShapes(), randomValues(2000, 1)); }

// The large comparison, run by hand (--gtest_also_run_disabled_tests): every 2039th bit pattern of a
// single (a prime step, so the low bits vary too) and a million random values, in every field shape.
TEST(FormatUsingAgainstReference, DISABLED_EveryBitPatternStride2039) {
  std::vector<float> values;
  for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += 2039) {
    const float x = fromBits(static_cast<uint32_t>(bits));
    if (!std::isnan(x)) values.push_back(x);
  }
  const std::vector<float> more = randomValues(1000000, 2);
  values.insert(values.end(), more.begin(), more.end());
  std::vector<Shape> shapes = fieldShapes();
  size_t compared = 0;
  for (const Shape& s : shapes) {
    expectSameAsReference({s}, values);
    compared += values.size();
  }
  std::printf("compared %zu values\n", compared);
}

}  // namespace
}  // namespace rs
