// Numbers read from text: the forms a typed number may take, its conversions rounded once, and the same
// values in a locale whose decimal point is a comma.
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/comma_locale.h"

namespace rs {
namespace {

TEST(TypedNumber, IsOneDecimalOfTheSlopeFileFormsAndNothingElse) {
  struct Case {
    const char* text;
    bool isNumber;
    long double real;
  };
  const Case cases[] = {
      {"2.5", true, 2.5L}, {" 2.5", true, 2.5L}, {"2.5 ", true, 2.5L}, {"\t-2.5\t", true, -2.5L},
      {"+3", true, 3},     {".5", true, 0.5L},   {"5.", true, 5},      {"1E2", true, 100},
      {"1d2", true, 100},  {"1D-1", true, 0.1L}, {"0x10", false, 0},   {"inf", false, 0},
      {"nan", false, 0},   {"", false, 0},       {"  ", false, 0},     {"2.5x", false, 0},
      {"1e", false, 0},    {"2 5", false, 0},    {"--1", false, 0},    {"1,5", false, 0},
      {"\n2", false, 0},   {"2\n", false, 0},    {"1e5000", true, 0},  // beyond a long double
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TypedNumber n = readTypedNumber(c.text);
    EXPECT_EQ(n.isNumber, c.isNumber);
    if (c.isNumber && !n.overflow) {
      EXPECT_EQ(n.real, c.real);
    }
  }
  EXPECT_TRUE(readTypedNumber("1e5000").overflow);
  EXPECT_TRUE(readTypedNumber("-1e5000").overflow);
}

TEST(TypedNumber, EachTypeIsRoundedOnceFromTheDecimal) {
  // CINT from the extended value: the double nearest 164.50000000000001 is 164.5 (164 by halves to even).
  EXPECT_EQ(readTypedNumber("164.50000000000001").rounded, 165);
  EXPECT_EQ(readTypedNumber("164.5").rounded, 164);
  EXPECT_EQ(readTypedNumber("165.5").rounded, 166);
  EXPECT_EQ(readTypedNumber("-0.5").rounded, 0);
  // A single straight from the decimal, not through a double: 1.00000005960464477539 lies on the halfway
  // point between two singles only in a double.
  EXPECT_EQ(readTypedNumber("1.000000059604644775390625000001").single, 1.00000012f);
  EXPECT_EQ(readTypedNumber("0.1").single, 0.1f);
  EXPECT_EQ(readTypedNumber("0.1").real64, 0.1);
  // Out of a single's range: beyond it infinity (said), below it zero with its sign.
  EXPECT_TRUE(readTypedNumber("1e39").singleOverflow);
  EXPECT_TRUE(std::isinf(readTypedNumber("-1e39").single));
  EXPECT_FALSE(readTypedNumber("1e-50").singleOverflow);
  EXPECT_EQ(readTypedNumber("1e-50").single, 0.0f);
  EXPECT_TRUE(std::signbit(readTypedNumber("-1e-50").single));
  EXPECT_EQ(readTypedNumber("1e-40").single, 1e-40f);  // a subnormal single
  EXPECT_EQ(readTypedNumber("0.00000e99999").single, 0.0f);
}

TEST(TypedNumber, AreTheSameInACommaDecimalLocale) {
  const TypedNumber before = readTypedNumber("2.5E-1");
  const long double prefix = prefixToExt(".85");
  test::CommaLocale german;
  const TypedNumber n = readTypedNumber("2.5E-1");
  EXPECT_EQ(n.real, before.real);
  EXPECT_EQ(n.single, 0.25f);
  EXPECT_EQ(prefixToExt(".85"), prefix);
  EXPECT_EQ(prefixToFloat(".85"), 0.85f);
  EXPECT_FALSE(readTypedNumber("2,5").isNumber);
}

}  // namespace
}  // namespace rs
