// The number model: rounding, floors, checked 16-bit stores and extended-precision arithmetic.
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rs {
namespace {

TEST(Numbers, CintRoundsHalvesToEven) {
  const std::pair<long double, int> cases[] = {{2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {-3.5L, -4},
                                               {2.4L, 2}, {2.6L, 3}, {-0.5L, 0},  {32767.4L, 32767}};
  for (auto [v, want] : cases) EXPECT_EQ(cint(v), want) << static_cast<double>(v);
}

TEST(Numbers, CintOutsideSixteenBitsIsOverflow) {
  for (long double v : {32767.5L, 40000.0L, -32768.6L, 1e30L}) {
    try {
      cint(v);
      FAIL() << "no error for " << static_cast<double>(v);
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), err::Overflow);
    }
  }
  EXPECT_EQ(cint(-32768.4L), -32768);
}

TEST(Numbers, IntIsTheFloor) {
  EXPECT_EQ(intf(-0.5L), -1);
  EXPECT_EQ(intf(2.9L), 2);
  EXPECT_EQ(intf(-3.0L), -3);
}

// cintOfFloor(v) is CINT(INT(v)) for every value: the same whole number, the same error 6.
TEST(Numbers, CintOfFloorIsCintOfInt) {
  const long double values[] = {0.0L,      -0.0L,     -0.5L,    2.5L,      -2.5L,    3.5L,
                                2.9L,      -3.0L,     1e-4000L, -1e-4000L, 32767.9L, 32768.0L,
                                -32768.0L, -32768.1L, 0x1p62L,  0x1p63L,   -0x1p63L, -0x1p63L - 4096,
                                1e30L,     -1e30L,    INFINITY, -INFINITY, NAN,      59.999999999L};
  for (long double v : values) {
    SCOPED_TRACE(static_cast<double>(v));
    int want = 0, got = 0, wantError = 0, gotError = 0;
    try {
      want = cint(intf(v));
    } catch (const RunError& e) {
      wantError = e.code();
    }
    try {
      got = cintOfFloor(v);
    } catch (const RunError& e) {
      gotError = e.code();
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(gotError, wantError);
  }
  EXPECT_EQ(cintOfFloor(-0.5L), -1);
  EXPECT_EQ(cintOfFloor(-32768.0L), -32768);
}

TEST(Numbers, Int16StoresAreChecked) {
  Int16 a = 32000;
  EXPECT_THROW(a += 1000, RunError);
  Int16 b = 32767;
  try {
    ++b;
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::Overflow);
  }
  Int16 c = -32768;
  EXPECT_EQ(static_cast<int>(c), -32768);
}

TEST(Numbers, SingleArithmeticIsExtended) {
  // 16777217 is not a float: a float product would lose the last bit, an extended one keeps it.
  Single a = 4097.0L;
  Ext p = a * a;  // 16785409 needs 25 bits
  EXPECT_EQ(p, 16785409.0L);
  Ext q = Single(16777215.0L) + Single(2.0L);  // 16777217 exactly in extended precision
  EXPECT_EQ(q, 16777217.0L);
  // Stored again, it rounds to single.
  Single s = q;
  EXPECT_EQ(s.value(), 16777216.0f);
}

TEST(Numbers, SingleStoreOfTooLargeIsOverflow) {
  try {
    Single s = 1e39L;
    (void)s;
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::Overflow);
  }
}

TEST(Numbers, SquareRootAndDivisionErrors) {
  EXPECT_EQ(sqr(16), 4);
  try {
    sqr(-1);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::IllegalFunctionCall);
  }
  try {
    dv(1, 0);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), err::DivisionByZero);
  }
}

TEST(Numbers, SingleConstantsAreTheNearestFloat) {
  EXPECT_EQ(sgl(0.1), static_cast<long double>(0.1f));
  EXPECT_NE(sgl(0.1), 0.1L);
}

TEST(Errors, CarryTheStepAndTheMessage) {
  RunError e(err::FileNotFound);
  try {
    withStep(7, [] { withStep(42, [] { raise(err::FileNotFound); }); });
  } catch (const RunError& raised) {
    e = raised;
  }
  EXPECT_EQ(e.step(), 42);
  EXPECT_STREQ(e.what(), "File not found");
  EXPECT_STREQ(errorMessage(err::PathFileAccess), "Path/File access error");
  EXPECT_STREQ(errorMessage(27), "Out of paper");
}

}  // namespace
}  // namespace rs
