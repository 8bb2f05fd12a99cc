// The plain number form and formatted output, as screens, the printer and data files write numbers.
#include "platform/number_form.h"

#include <gtest/gtest.h>

namespace rs {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

TEST(NumberText, PlainFormHasSignPositionAndAtMostSevenDigits) {
  const NumberCase cases[] = {
      {0, " 0"},           {5, " 5"},          {-5, "-5"},         {.5, " .5"},
      {-.5, "-.5"},        {12.5, " 12.5"},    {32767, " 32767"},  {-32768, "-32768"},
      {1e7, " 1E+07"},     {1234567, " 1234567"}, {12345678, " 1.234568E+07"},
      {.0125, " .0125"},   {.01234567, " 1.234567E-02"}, {1.0 / 3, " .3333333"},
      {2.0 / 3, " .6666667"}, {100.2, " 100.2"}, {691.2, " 691.2"},  {1e-7, " .0000001"}, {1e-8, " 1E-08"},
      {.1, " .1"},         {1.75, " 1.75"},    {-2, "-2"},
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
      {"#.#", 0.5, "0.5"},       {".##", 1, "%1.00"},      {".##", .5, ".50"},
      {"###", -12, "-12"},       {"###", -123, "%-123"},   {"####", 7, "   7"},
      {"##.##", 3.14159, " 3.14"}, {"###", 12.5, " 13"},    {"###", 7.5, "  8"},
      {"#.#", .35, "0.3"},       {"##", -.4, " 0"},        {".##", -.5, "%-.50"},
      {"##.#", -2.25, "-2.3"},   {"#####", 691.9, "  692"}, {"#.##", 0, "0.00"},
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

}  // namespace
}  // namespace rs
