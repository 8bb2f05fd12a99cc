// Inputs that the fuzz targets (tests/fuzz) found to break the platform code, kept as ordinary cases.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/entry.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "support/screen_text.h"

namespace rs {
namespace {

using test::rowText;

void typeLine(Machine& m, const std::string& text) {
  for (char c : text) m.keys().push(Key::character(static_cast<uint8_t>(c)));
  m.keys().push(Key::character(keycode::Enter));
}

// An exponent so large that the entry's value is infinite even in extended precision was taken as an
// infinite starting velocity. Like any value beyond the single range it is refused and asked again.
TEST(NumberEntryBeyondTheSingleRange, IsRefusedAndAskedAgain) {
  for (const char* typed : {"1E99999", "-1E99999", "3.5E38"}) {
    SCOPED_TRACE(typed);
    NullFrontEnd fe;
    Machine m(fe, true);
    typeLine(m, typed);
    typeLine(m, "2.5");
    const Ext v = inputNumber(m, "VX");
    EXPECT_EQ(v, 2.5L);
    EXPECT_EQ(rowText(m, 1), std::string("VX? ") + typed);
    EXPECT_EQ(rowText(m, 2), "Overflow");
    EXPECT_EQ(rowText(m, 3), "Redo from start");
    EXPECT_EQ(rowText(m, 4), "VX? 2.5");
  }
}

TEST(NumberEntryBeyondTheSingleRange, TheLargestSingleIsStillTaken) {
  NullFrontEnd fe;
  Machine m(fe, true);
  typeLine(m, "3.4E38");
  const Ext v = inputNumber(m, "VX");
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(static_cast<float>(v), 3.4e38f);
}

// Sixty waits of 999999 turns on one line, 781 bytes of script, took all the memory there was (the turns
// are made one by one). A script may make at most kMaxScriptTurns turns; the largest single wait still fits.
TEST(ScriptTurns, AreLimitedSoThatAShortScriptCannotTakeAllTheMemory) {
  std::string line;
  for (int i = 0; i < 60; ++i) line += "{wait 999999}";
  try {
    parseScript("# title\n{wait}\n" + line + "\n");
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "line 3: more than 2000000 turns in the script");
  }
  const std::vector<ScriptTurn> turns = parseScript("3\n{wait 999999}\n{Enter}\n");
  ASSERT_EQ(turns.size(), 1000001u);
  EXPECT_TRUE(turns[999999].wait);
  EXPECT_EQ(turns.back().keys, std::vector<Key>{Key::character(keycode::Enter)});
}

}  // namespace
}  // namespace rs
