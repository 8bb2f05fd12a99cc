// The headless runner: a script typed turn by turn into a small screen of the test's own, with a snapshot at
// every block and the exit statuses of the contract.
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "platform/machine.h"
#include "platform/script.h"
#include "platform/snapshot.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A little program: a title for two seconds, then a question that takes 1 or 2 while "?" blinks.
int tinyProgram(Machine& m) {
  m.color(14, 1, 2);
  m.cls();
  m.showCursor(false);
  m.write(1, 1, "TITLE");
  m.startTimer(2);
  m.waitTimer();
  m.stopTimer();
  m.cls();
  m.write(3, 10, "CHOOSE 1 OR 2?");
  bool on = true;
  m.startTimer(1);
  for (;;) {
    WaitResult r = m.waitKeyOrTimer();
    if (r.timer) {
      on = !on;
      m.write(3, 23, on ? "?" : " ");
      continue;
    }
    int v = r.key.numericValue();
    if (v == 1 || v == 2) {
      m.stopTimer();
      m.tone(50, 0.5);
      return v;
    }
  }
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("headless-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the tiny program on a script; returns the exit status as the runner would.
  int run(const std::string& script, int* answer = nullptr) {
    HeadlessFrontEnd fe(parseScript(script), dir.string());
    Machine m(fe, true);
    int status = 0;
    try {
      int a = tinyProgram(m);
      if (answer) *answer = a;
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    fe.ended(m, status);
    return status;
  }

  fs::path dir;
};

TEST_F(HeadlessTest, SnapshotAtEveryBlockAndStatusThreeWhenTheScriptRunsOut) {
  EXPECT_EQ(run("# the title, then let the clock run\n{wait}\n"), HeadlessFrontEnd::kScriptExhausted);
  EXPECT_TRUE(fs::exists(dir / "0001.txt"));
  EXPECT_TRUE(fs::exists(dir / "0002.txt"));
  EXPECT_FALSE(fs::exists(dir / "0003.txt"));
  std::string first = slurp(dir / "0001.txt");
  EXPECT_EQ(first.substr(0, 81), "TITLE" + std::string(75, ' ') + "\n");
  std::string second = slurp(dir / "0002.txt");
  EXPECT_NE(second.find("CHOOSE 1 OR 2?"), std::string::npos);
  std::string attr = slurp(dir / "0002.attr");
  EXPECT_EQ(attr.substr(0, attr.find('\n')), "mode text80 border 2 cursor 3,24 off");
  std::istringstream rows(attr);
  std::string line;
  std::getline(rows, line);
  int n = 0;
  while (std::getline(rows, line)) {
    ++n;
    ASSERT_EQ(line.size(), 160u);
    EXPECT_EQ(line.substr(0, 2), "1E");
  }
  EXPECT_EQ(n, 25);
}

TEST_F(HeadlessTest, WaitTurnsLetTheTimerFire) {
  EXPECT_EQ(run("{wait}\n{wait 1}\n"), HeadlessFrontEnd::kScriptExhausted);
  // After one blink event the "?" is off.
  std::string third = slurp(dir / "0003.txt");
  EXPECT_NE(third.find("CHOOSE 1 OR 2 "), std::string::npos);
  EXPECT_EQ(third.find("CHOOSE 1 OR 2?"), std::string::npos);
}

TEST_F(HeadlessTest, TypeAheadDuringATimedWaitStaysQueued) {
  int answer = 0;
  EXPECT_EQ(run("2\n", &answer), 0);
  EXPECT_EQ(answer, 2);
  // One snapshot at the title's block, one when the program ended.
  EXPECT_TRUE(fs::exists(dir / "0002.txt"));
  EXPECT_FALSE(fs::exists(dir / "0003.txt"));
  EXPECT_EQ(slurp(dir / "speaker.log"), "50 0.5\n");
}

// Keys typed while the program does not read them (the title's timed wait) wait in the PC's buffer of 15
// keys; each key beyond is dropped with a short beep. The 16th key here, the answer 2, is dropped: the
// program answers with the next turn's 1. Keys typed while it waits for one are taken as they come.
TEST_F(HeadlessTest, KeyBufferHoldsFifteenKeysAndBeepsForMore) {
  int answer = 0;
  EXPECT_EQ(run(std::string(15, 'x') + "22\n1\n", &answer), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(slurp(dir / "speaker.log"), "1000 1\n1000 1\n50 0.5\n");
  fs::remove(dir / "speaker.log");
  EXPECT_EQ(run("{wait}\n" + std::string(40, 'x') + "2\n", &answer), 0);
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(slurp(dir / "speaker.log"), "50 0.5\n");
}

TEST_F(HeadlessTest, KeysThatDoNotAnswerAreReadAndTheNextTurnFollows) {
  int answer = 0;
  EXPECT_EQ(run("{wait}\nx9\n1\n", &answer), 0);
  EXPECT_EQ(answer, 1);
}

TEST(Script, TokensAndTurns) {
  auto turns = parseScript("# comment\n\nab{Enter}\n{wait 2}\n{F1}{Quote}{Space}x{wait}y\n");
  ASSERT_EQ(turns.size(), 6u);
  EXPECT_EQ(turns[0].keys, (std::vector<Key>{Key::character('a'), Key::character('b'), Key::character(13)}));
  EXPECT_TRUE(turns[1].wait);
  EXPECT_TRUE(turns[2].wait);
  EXPECT_EQ(turns[3].keys,
            (std::vector<Key>{Key::extended(59), Key::character('"'), Key::character(' '), Key::character('x')}));
  EXPECT_TRUE(turns[4].wait);
  EXPECT_EQ(turns[5].keys, (std::vector<Key>{Key::character('y')}));
}

TEST(Script, UnicodeIsTakenToThePcCharacterSet) {
  auto turns = parseScript("\xC3\xA9\n");  // é is code 130
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(turns[0].keys[0].code, 130);
}

TEST(Script, BadTokensAreErrors) {
  EXPECT_THROW(parseScript("{Bogus}\n"), ScriptError);
  EXPECT_THROW(parseScript("{Enter\n"), ScriptError);
  EXPECT_THROW(parseScript("{wait x}\n"), ScriptError);
}

// Every attribute byte, each in its own cell, is written as its two upper-case hex digits, row by row.
TEST(SnapshotAttributes, EveryAttributeByteAsTwoHexDigits) {
  NullFrontEnd fe;
  Machine m(fe, true);
  for (int a = 0; a < 256; ++a) {
    const int row = 1 + a / 80, column = 1 + a % 80;
    m.textScreen().put(row, column, TextCell{m.textScreen().at(row, column).code, static_cast<uint8_t>(a)});
  }
  std::istringstream rows(snapshotAttributes(m));
  std::string line;
  std::getline(rows, line);
  EXPECT_EQ(line.rfind("mode text80 ", 0), 0u);
  const char* hex = "0123456789ABCDEF";
  for (int r = 1; r <= 25; ++r) {
    ASSERT_TRUE(std::getline(rows, line)) << r;
    ASSERT_EQ(line.size(), 160u);
    for (int c = 1; c <= 80; ++c) {
      const int a = m.textScreen().at(r, c).attr;
      ASSERT_EQ(line.substr(2 * (c - 1), 2), (std::string{hex[a >> 4], hex[a & 15]})) << r << "," << c;
    }
  }
  EXPECT_FALSE(std::getline(rows, line));
}

// Snapshots go under their exact names even where a name differing in case exists, and a folder that
// cannot take them fails the runner, not the program.
TEST(SnapshotFiles, ExactNamesAndFailuresOfTheRunner) {
  const fs::path dir = fs::temp_directory_path() / ("snapshot-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  { std::ofstream(dir / "0001.TXT") << "older"; }
  NullFrontEnd fe;
  Machine m(fe, true);
  m.out().text("HELLO");
  writeSnapshot(m, dir.string(), 1);
  EXPECT_EQ(slurp(dir / "0001.TXT"), "older");
  EXPECT_EQ(slurp(dir / "0001.txt").substr(0, 6), "HELLO ");
  EXPECT_EQ(slurp(dir / "0001.attr").rfind("mode text80 ", 0), 0u);
  EXPECT_THROW(writeSnapshot(m, (dir / "missing").string(), 2), std::runtime_error);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rs
