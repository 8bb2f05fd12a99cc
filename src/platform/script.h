#pragma once
// The headless runner's script: one line per turn of the user.
//
//   # comment            skipped, as are empty lines
//   abc{Enter}           keys typed in one turn; {Space} {Backspace} {Esc} {Tab} {Quote} name keys,
//                        {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F10}
//                        are two-code keys; other characters are typed as they stand (UTF-8 taken to the
//                        PC character set)
//   {wait}  {wait 3}     one turn (or three) in which nothing is typed and the clock runs on
//
// A line of keys with {wait} in it is split into its turns in order.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace rs {

struct ScriptTurn {
  bool wait = false;      // a turn in which nothing is typed
  std::vector<Key> keys;  // the keys typed in this turn
};

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The most turns a script may make: a few hundred bytes of large {wait n} counts would otherwise take all
// the memory there is.
inline constexpr size_t kMaxScriptTurns = 2'000'000;

// Parses a script; an unknown {token}, an unclosed brace or more than kMaxScriptTurns turns is a ScriptError
// naming the line.
std::vector<ScriptTurn> parseScript(const std::string& text);

}  // namespace rs
