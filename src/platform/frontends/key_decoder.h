#pragma once
// Turns the bytes a terminal sends for key presses into the PC's key codes. Pure: no terminal is touched.
//
//   printable text (UTF-8)          the PC character of the code point, when the PC character set has it
//   Enter (CR or LF)                13          Backspace (DEL 127 or BS 8)   8
//   Tab                             9           Esc (alone)                   27
//   other control bytes 1..31       their code (Ctrl+A = 1, ...); Ctrl+C is the interrupt, not a key
//   CSI / SS3 cursor, editing and function keys: two-code keys (0, scan code); modifiers are ignored
//   Alt+letter / Alt+digit (ESC then the character): two-code keys, as the PC's Alt combinations
//   any other escape sequence       swallowed
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace rs {

struct DecodedInput {
  std::vector<Key> keys;   // the key presses, in order
  bool interrupt = false;  // Ctrl+C was typed; nothing after it is decoded
  size_t consumed = 0;     // bytes used; the rest is the start of an unfinished sequence
};

// Decodes as much of bytes as forms whole key presses. An escape sequence or UTF-8 character cut off at the
// end is left unconsumed, unless `final` (no more bytes came in time): then a lone ESC is the Esc key and
// a cut-off sequence or character is dropped.
DecodedInput decodeTerminalInput(std::string_view bytes, bool final);

}  // namespace rs
