// Key presses decoded from what terminals send: a table of byte sequences and the PC keys they must give.
#include "platform/frontends/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rs {
namespace {

// Feeds byte strings to decodeTerminalInput and checks the three things it returns: the keys, the
// number of bytes consumed and the interrupt flag. Expected keys are built with two short helpers,
// one for character codes and one for extended scan codes, and both sides are compared as text.
// The decoder's second argument decides what an unfinished sequence at the end means: with false
// it stays unconsumed for the next call, with true it is resolved at once. A caller therefore has
// to keep the bytes after the consumed count and put new input behind them.
Key ch(int c) { return Key::character(static_cast<uint8_t>(c)); }
Key ex(int s) { return Key::extended(static_cast<uint8_t>(s)); }

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

// Key lists are compared in this form so that a failed check prints readable codes: the character
// 3 followed by Up gives "(51)(0,72)".
std::string describe(const std::vector<Key>& keys) {
  std::string s;
  for (Key k : keys) s += k.twoCode() ? "(0," + std::to_string(k.scan) + ")" : "(" + std::to_string(k.code) + ")";
  return s;
}

TEST(KeyDecoder, TableOfTerminalSequences) {
  // A hex escape takes in every hex digit after it, so the literals for Alt+1 and Alt+0 are split
  // to keep the digit a separate byte. The Ctrl+Space row passes a length because its string
  // starts with a zero byte, which would otherwise end it.
  const std::vector<Case> cases = {
      {"digits and letters", "3aZ", {ch('3'), ch('a'), ch('Z')}},
      {"Enter as CR", "\r", {ch(13)}},
      {"Enter as LF", "\n", {ch(13)}},
      {"Backspace as DEL", "\x7f", {ch(8)}},
      {"Backspace as BS", "\b", {ch(8)}},
      {"Tab", "\t", {ch(9)}},
      {"Ctrl+A is code 1", "\x01", {ch(1)}},
      {"space", " ", {ch(32)}},
      {"UTF-8 light shade is 176", "\xe2\x96\x91", {ch(176)}},
      {"UTF-8 e acute is 130", "\xc3\xa9", {ch(130)}},
      {"UTF-8 without a PC character is dropped",
       "\xe2\x82\xac"
       "x",
       {ch('x')}},
      {"stray continuation byte is dropped", "\x80y", {ch('y')}},
      {"Up CSI", "\x1b[A", {ex(72)}},
      {"Down CSI", "\x1b[B", {ex(80)}},
      {"Right CSI", "\x1b[C", {ex(77)}},
      {"Left CSI", "\x1b[D", {ex(75)}},
      {"Up SS3 (application mode)", "\x1bOA", {ex(72)}},
      {"Ctrl+Left ignores the modifier", "\x1b[1;5D", {ex(75)}},
      {"Home CSI H", "\x1b[H", {ex(71)}},
      {"End CSI F", "\x1b[F", {ex(79)}},
      {"Home SS3", "\x1bOH", {ex(71)}},
      {"Home 1~", "\x1b[1~", {ex(71)}},
      {"Home 7~ (rxvt)", "\x1b[7~", {ex(71)}},
      {"End 4~", "\x1b[4~", {ex(79)}},
      {"Ins", "\x1b[2~", {ex(82)}},
      {"Del", "\x1b[3~", {ex(83)}},
      {"PgUp", "\x1b[5~", {ex(73)}},
      {"PgDn", "\x1b[6~", {ex(81)}},
      {"F1 SS3", "\x1bOP", {ex(59)}},
      {"F4 SS3", "\x1bOS", {ex(62)}},
      {"F1 11~", "\x1b[11~", {ex(59)}},
      {"F5 15~", "\x1b[15~", {ex(63)}},
      {"F6 17~", "\x1b[17~", {ex(64)}},
      {"F10 21~", "\x1b[21~", {ex(68)}},
      {"F11 23~", "\x1b[23~", {ex(133)}},
      {"F12 24~", "\x1b[24~", {ex(134)}},
      {"Shift+F5 ignores the modifier", "\x1b[15;2~", {ex(63)}},
      {"linux console F1", "\x1b[[A", {ex(59)}},
      {"linux console F5", "\x1b[[E", {ex(63)}},
      {"Shift+Tab", "\x1b[Z", {ex(15)}},
      {"Alt+q", "\x1bq", {ex(16)}},
      {"Alt+M", "\x1bM", {ex(50)}},
      {"Alt+1",
       "\x1b"
       "1",
       {ex(120)}},
      {"Alt+0",
       "\x1b"
       "0",
       {ex(129)}},
      {"ESC ESC is two Esc keys when nothing follows", "\x1b\x1b", {ch(27), ch(27)}},
      {"ESC before a non-letter is Esc and the key", "\x1b ", {ch(27), ch(32)}},
      {"unknown CSI is swallowed", "\x1b[?1;2cQ", {ch('Q')}},
      {"focus report swallowed",
       "\x1b[I"
       "n",
       {ch('n')}},
      {"unknown tilde key swallowed",
       "\x1b[99~"
       "1",
       {ch('1')}},
      {"keys run together", "1\x1b[Ay\r", {ch('1'), ex(72), ch('y'), ch(13)}},
      {"Ctrl+Space gives nothing", std::string("\0z", 2), {ch('z')}},
  };
  for (const Case& c : cases) {
    const DecodedInput d = decodeTerminalInput(c.bytes, true);
    EXPECT_EQ(describe(d.keys), describe(c.keys)) << c.name;
    // Dropped and swallowed bytes count as consumed too; left over, they would be decoded again on
    // the next call.
    EXPECT_EQ(d.consumed, c.bytes.size()) << c.name;
    EXPECT_FALSE(d.interrupt) << c.name;
  }
}

// A sequence cut off at the end of what has arrived so far waits for its rest, unless no more is coming.
TEST(KeyDecoder, UnfinishedSequencesWaitForTheirRest) {
  struct Cut {
    std::string bytes;
    // Also the offset where the unfinished sequence starts: 1 for an "a" followed by ESC and "[".
    size_t consumedWhileWaiting;
    std::vector<Key> whenFinal;
  };
  const std::vector<Cut> cuts = {
      {"a\x1b", 1, {ch('a'), ch(27)}},
      {"a\x1b[", 1, {ch('a'), ch(27), ch('[')}},
      {"\x1b[1;5", 0, {ch(27), ch('['), ch('1'), ch(';'), ch('5')}},
      {"\x1bO", 0, {ch(27), ch('O')}},
      {"b\xe2\x96", 1, {ch('b')}},
  };
  for (const Cut& c : cuts) {
    const DecodedInput waiting = decodeTerminalInput(c.bytes, false);
    EXPECT_EQ(waiting.consumed, c.consumedWhileWaiting) << describe(waiting.keys);
    // Decodes the same bytes from the start, now as final. A cut escape sequence falls apart into
    // Esc and plain characters, while a cut UTF-8 character gives no key but is still consumed.
    const DecodedInput done = decodeTerminalInput(c.bytes, true);
    EXPECT_EQ(describe(done.keys), describe(c.whenFinal));
    EXPECT_EQ(done.consumed, c.bytes.size());
  }
  // The rest arriving later completes the key.
  std::string buffer = "\x1b[";
  DecodedInput d = decodeTerminalInput(buffer, false);
  EXPECT_TRUE(d.keys.empty());
  // Only the unconsumed tail is carried over, so the decoder sees ESC, "[" and "B" together and
  // gives Down.
  buffer = buffer.substr(d.consumed) + "B";
  d = decodeTerminalInput(buffer, false);
  EXPECT_EQ(describe(d.keys), describe({ex(80)}));
}

TEST(KeyDecoder, CtrlCIsTheInterruptAndStopsDecoding) {
  const DecodedInput d = decodeTerminalInput(
      "12\x03"
      "34",
      false);
  EXPECT_TRUE(d.interrupt);
  EXPECT_EQ(describe(d.keys), describe({ch('1'), ch('2')}));
  // The count includes the Ctrl+C byte itself, and "34" stays unconsumed.
  EXPECT_EQ(d.consumed, 3u);
}

}  // namespace
}  // namespace rs
