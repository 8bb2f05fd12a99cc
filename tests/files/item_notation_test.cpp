// The item notation, as read and as written.
#include <gtest/gtest.h>

#include "support/run_error.h"

#include "files/item_reader.h"
#include "files/item_writer.h"

namespace rs {
namespace {

using test::errorCode;

// A line end separates items exactly as a comma does; blanks before an item are skipped.
TEST(ItemReader, CommasAndLineEndsAlike) {
  for (const char* text : {"1,2,3,4", "1\r\n2\r\n3\r\n4\r\n", "  1,  2\r\n 3 ,4", "1\n2\r3\r\n4"}) {
    SCOPED_TRACE(text);
    ItemReader r(text);
    EXPECT_EQ(r.readInteger(), 1);
    EXPECT_EQ(r.readInteger(), 2);
    EXPECT_EQ(r.readInteger(), 3);
    EXPECT_EQ(r.readInteger(), 4);
    EXPECT_TRUE(r.atEnd());
  }
}

struct NumberCase {
  const char* text;
  double value;
};

// Numbers in the writer's forms and ordinary ones; what is not a number reads as 0 and one that starts with a
// number takes that number (the reading we keep where the file format leaves it open).
TEST(ItemReader, NumericItems) {
  const NumberCase cases[] = {{".85", .85}, {"0.85", .85}, {"-.5", -.5},   {"20", 20}, {"1E+07", 1e7}, {"1.5e-2", .015},
                              {"+3", 3},    {"12abc", 12}, {"abc", 0},     {"", 0},    {"-", 0},       {".", 0},
                              {"7.", 7},    {"2E", 2},     {"1D+02", 100}, {"3 4", 3}};
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    ItemReader r(std::string(c.text) + ",9");
    EXPECT_EQ(r.readSingle().value(), static_cast<float>(c.value));
    EXPECT_EQ(r.readInteger(), 9);
  }
}

// A value read into a single is the decimal rounded once to the nearest single; too large is error 6.
TEST(ItemReader, Singles) {
  ItemReader r(".1,3.4028235E+38,1E+39");
  EXPECT_EQ(r.readSingle().value(), .1f);
  EXPECT_EQ(r.readSingle().value(), 3.4028235e38f);
  EXPECT_EQ(errorCode([&] { r.readSingle(); }), err::Overflow);
}

// A value read into an integer is rounded with CINT; outside -32768..32767 it is error 6.
TEST(ItemReader, IntegersRoundHalfToEven) {
  ItemReader r("12.5,13.5,-2.5,-32768,32767,32767.5");
  EXPECT_EQ(r.readInteger(), 12);
  EXPECT_EQ(r.readInteger(), 14);
  EXPECT_EQ(r.readInteger(), -2);
  EXPECT_EQ(r.readInteger(), -32768);
  EXPECT_EQ(r.readInteger(), 32767);
  EXPECT_EQ(errorCode([&] { r.readInteger(); }), err::Overflow);
}

// Strings: quoted ones run to the next quote (commas and line ends included) and skip what follows up to the
// separator; unquoted ones end at a comma or line end, trailing blanks removed.
TEST(ItemReader, Strings) {
  ItemReader r("\"A, B\"junk,  plain text  ,\"two\r\nlines\"\r\nlast");
  EXPECT_EQ(r.readString(), "A, B");
  EXPECT_EQ(r.readString(), "plain text");
  EXPECT_EQ(r.readString(), "two\r\nlines");
  EXPECT_EQ(r.readString(), "last");
  EXPECT_TRUE(r.atEnd());
  ItemReader open("\"no closing quote");
  EXPECT_EQ(open.readString(), "no closing quote");
  EXPECT_TRUE(open.atEnd());
  ItemReader empty("\"\",x");
  EXPECT_EQ(empty.readString(), "");
  EXPECT_EQ(empty.readString(), "x");
}

// The end-of-file test is true when no characters are left; an item asked for then is error 62.
TEST(ItemReader, EndOfFile) {
  ItemReader r("5\r\n");
  EXPECT_FALSE(r.atEnd());
  EXPECT_EQ(r.readInteger(), 5);
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(errorCode([&] { r.readInteger(); }), err::InputPastEnd);
  EXPECT_EQ(errorCode([&] { r.readString(); }), err::InputPastEnd);
  ItemReader blanks("5,   ");
  blanks.readInteger();
  EXPECT_FALSE(blanks.atEnd());
  EXPECT_EQ(errorCode([&] { blanks.readSingle(); }), err::InputPastEnd);
}

// Written: items separated by single commas, records ended by CR LF, reals in the short form, strings quoted.
TEST(ItemWriter, Notation) {
  ItemWriter w;
  w.integer(3).integer(-120).real(.85).real(-.5).real(20).real(1e7).endRecord();
  w.string("A, B").string("").endRecord();
  EXPECT_EQ(w.bytes(), "3,-120,.85,-.5,20,1E+07\r\n\"A, B\",\"\"\r\n");
  // What is written reads back the same.
  ItemReader r(w.bytes());
  EXPECT_EQ(r.readInteger(), 3);
  EXPECT_EQ(r.readInteger(), -120);
  EXPECT_EQ(r.readSingle().value(), .85f);
  EXPECT_EQ(r.readSingle().value(), -.5f);
  EXPECT_EQ(r.readSingle().value(), 20.0f);
  EXPECT_EQ(r.readSingle().value(), 1e7f);
  EXPECT_EQ(r.readString(), "A, B");
  EXPECT_EQ(r.readString(), "");
  EXPECT_TRUE(r.atEnd());
}

}  // namespace
}  // namespace rs
