// The text screen through the machine: output items, tabs, wrapping, scrolling and typed entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/entry.h"
#include "platform/machine.h"
#include "platform/number_text.h"
#include "support/screen_text.h"

namespace rs {
namespace {

using test::rowText;

void type(Machine& m, const std::string& keys) {
  for (char c : keys) m.keys().push(Key::character(static_cast<uint8_t>(c == '\n' ? keycode::Enter : c)));
}

class ScreenTest : public ::testing::Test {
 protected:
  NullFrontEnd fe;
  Machine m{fe, true};
};

TEST_F(ScreenTest, ItemsFollowEachOtherAndLinesBreak) {
  m.out().text("A").number(5).number(-2.5).endLine();
  m.out().text("NEXT");
  EXPECT_EQ(rowText(m, 1), "A 5 -2.5");
  EXPECT_EQ(rowText(m, 2), "NEXT");
  EXPECT_EQ(m.cursorRow(), 2);
  EXPECT_EQ(m.out().column(), 5);
}

TEST_F(ScreenTest, TabWritesBlanksOrBreaksTheLine) {
  m.out().text("ABC").tab(10).text("X");
  EXPECT_EQ(rowText(m, 1), "ABC      X");
  m.out().tab(11).text("Y");  // already at 11: nothing
  EXPECT_EQ(rowText(m, 1), "ABC      XY");
  m.out().tab(5).text("Z");  // beyond: next line, column 5
  EXPECT_EQ(rowText(m, 2), "    Z");
  m.out().skip(3).text("W");
  EXPECT_EQ(rowText(m, 2), "    Z   W");
}

TEST_F(ScreenTest, EightyCharactersTakeOneRowAndTheNextWraps) {
  m.out().text(std::string(80, 'x')).endLine();
  EXPECT_EQ(m.cursorRow(), 2);
  m.out().text(std::string(81, 'y'));
  EXPECT_EQ(rowText(m, 3), "y");
}

TEST_F(ScreenTest, ALineBreakOnTheBottomRowScrolls) {
  m.color(14, 1);
  m.locate(1, 1);
  m.out().text("TOP");
  m.locate(25, 1);
  m.out().text("BOTTOM").endLine();
  EXPECT_EQ(m.cursorRow(), 25);
  EXPECT_EQ(rowText(m, 24), "BOTTOM");
  EXPECT_EQ(rowText(m, 25), "");
  EXPECT_EQ(m.textScreen().at(25, 1).attr, makeAttr(14, 1));
  EXPECT_NE(rowText(m, 1), "TOP");
}

TEST_F(ScreenTest, ColoursAndBlinkGoIntoTheAttribute) {
  m.color(14 + 16, 1, 2);
  m.write(2, 33, "!");
  EXPECT_EQ(m.textScreen().at(2, 33).attr, 0x9E);
  EXPECT_EQ(m.border(), 2);
}

TEST_F(ScreenTest, LocateOutsideTheScreenIsIllegal) {
  EXPECT_THROW(m.locate(26, 1), RunError);
  EXPECT_THROW(m.locate(1, 81), RunError);
  EXPECT_THROW(m.locate(0, 1), RunError);
}

TEST_F(ScreenTest, NumberEntryRefusesTextAndOverflow) {
  type(m, "abc\n40000\n123\n");
  int16_t v = inputInteger(m, "NUMBER OF ROCKS");
  EXPECT_EQ(v, 123);
  EXPECT_EQ(rowText(m, 1), "NUMBER OF ROCKS? abc");
  EXPECT_EQ(rowText(m, 2), "Redo from start");
  EXPECT_EQ(rowText(m, 3), "NUMBER OF ROCKS? 40000");
  EXPECT_EQ(rowText(m, 4), "Overflow");
  EXPECT_EQ(rowText(m, 5), "Redo from start");
  EXPECT_EQ(rowText(m, 6), "NUMBER OF ROCKS? 123");
}

TEST_F(ScreenTest, BackspaceEditsTheEntry) {
  type(m, "1.7\b5\n");
  EXPECT_EQ(inputNumber(m, "VX"), 1.5f);
  EXPECT_EQ(rowText(m, 1), "VX? 1.5");
}

TEST_F(ScreenTest, TwoCodeKeysAreIgnoredInEntries) {
  m.keys().push(Key::extended(scan::Left));
  type(m, "AB\n");
  EXPECT_EQ(inputText(m, "NAME"), "AB");
}

TEST(EntryNumbers, ParsingAndConversion) {
  EXPECT_EQ(parseEntryNumber(" 12 "), 12);
  EXPECT_EQ(parseEntryNumber("-.5"), -0.5L);
  EXPECT_EQ(parseEntryNumber("1E3"), 1000);
  EXPECT_EQ(parseEntryNumber(""), 0);
  EXPECT_FALSE(parseEntryNumber("12abc"));
  EXPECT_FALSE(parseEntryNumber("."));
  EXPECT_FALSE(parseEntryNumber("1,2"));
  EXPECT_EQ(numberAtStart("12abc"), 12);
  EXPECT_EQ(numberAtStart("  2.5 FT"), 2.5L);
  EXPECT_EQ(numberAtStart("abc"), 0);
  EXPECT_EQ(numberAtStart("1e"), 1);
}

TEST(Keys, NumericValueOfAKey) {
  EXPECT_EQ(Key::character('3').numericValue(), 3);
  EXPECT_EQ(Key::character('a').numericValue(), 0);
  EXPECT_EQ(Key::extended(scan::F1 + 2).numericValue(), 0);
}

// What front ends poll: every change a person could see makes the machine's generation grow, with no
// marking by the code that draws; a look that changes nothing leaves it as it was; leaving a graphics screen
// never takes it back to a value a front end may already have shown.
TEST(Generation, GrowsWithEveryVisibleChange) {
  struct Case {
    const char* name;
    std::function<void(Machine&)> change;
    bool visible;
  };
  const Case cases[] = {
      {"a pixel plotted", [](Machine& m) { m.graphics().plot(5, 5, 3); }, true},
      {"a line drawn", [](Machine& m) { m.graphics().line(0, 0, 40, 40, 2); }, true},
      {"a frame placed", [](Machine& m) { m.graphics().putXor(m.graphics().capture(0, 0, 9, 6), 20, 20); }, true},
      {"a region filled", [](Machine& m) { m.graphics().fill(100, 100, 4, 15); }, true},
      {"a colour mapped", [](Machine& m) { m.graphics().mapColour(1, 6); }, true},
      {"text written", [](Machine& m) { m.write(3, 3, "X"); }, true},
      {"the cursor moved", [](Machine& m) { m.locate(10, 10); }, true},
      {"the cursor hidden", [](Machine& m) { m.showCursor(false); }, true},
      {"the border changed", [](Machine& m) { m.color(7, 0, 4); }, true},
      {"a pixel read", [](Machine& m) { (void)m.graphics().pixel(5, 5); }, false},
      {"a frame captured", [](Machine& m) { (void)m.graphics().capture(0, 0, 9, 6); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NullFrontEnd fe;
    Machine m(fe, true);
    m.graphicsMode(9);
    const uint64_t before = m.generation();
    c.change(m);
    if (c.visible) {
      EXPECT_GT(m.generation(), before);
    } else {
      EXPECT_EQ(m.generation(), before);
    }
  }
  NullFrontEnd fe;
  Machine m(fe, true);
  m.graphicsMode(9);
  for (int i = 0; i < 100; ++i) m.graphics().plot(i, i, 1);
  const uint64_t drawn = m.generation();
  m.textMode();
  EXPECT_GT(m.generation(), drawn);
  m.graphicsMode(9);
  EXPECT_GT(m.generation(), drawn);
}

// One scanner for every number read from text: a typed entry (whole, or its start) and a data file's item.
// The cases where a reading could stop early or run on: points, exponents with and without digits, D
// exponents, signs alone, blanks and tabs around.
TEST(NumberText, EntryStartAndItemAgree) {
  struct Case {
    const char* text;
    const char* prefix;                // numberPrefix
    std::optional<long double> whole;  // parseEntryNumber: the text as one entry
  } cases[] = {
      {"12", "12", 12},     {"\t 7 ", "7", 7},   {"-.5", "-.5", -0.5L}, {"1.", "1.", 1},     {"1.5.2", "1.5", {}},
      {"1E3", "1E3", 1000}, {"2d2", "2d2", 200}, {"1E", "1", {}},       {"1E+", "1", {}},    {"3e-1x", "3e-1", {}},
      {"+", "", {}},        {".", "", {}},       {"  ", "", 0},         {"12 34", "12", {}}, {"-0", "-0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numberPrefix(c.text), c.prefix);
    EXPECT_EQ(parseEntryNumber(c.text), c.whole);
    const std::string p = c.prefix;
    EXPECT_EQ(numberAtStart(c.text), p.empty() ? 0 : std::strtold(cNumberText(p).c_str(), nullptr));
  }
}

}  // namespace
}  // namespace rs
