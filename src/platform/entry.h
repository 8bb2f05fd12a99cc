#pragma once
// Typed entries: a prompt, "? ", and a line edited at the cursor and ended by Enter.
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace rs {

// Reads one line at the cursor: typed characters echo, Backspace removes the last one, Enter ends the line
// (the cursor goes to the next line). Two-code keys and other control codes are ignored.
std::string readLine(Machine& m);

// Writes the prompt and "? ", then reads a line as text.
std::string inputText(Machine& m, std::string_view prompt);

// Writes the prompt and "? " and reads a number. Text that is not a number is refused with the line
// "Redo from start" and the prompt is shown again; an empty line is 0.
Ext inputNumber(Machine& m, std::string_view prompt);

// The same for a whole-number entry: a value outside -32768..32767 is refused with the line "Overflow"
// before "Redo from start". A fraction is rounded to the nearest whole number, halves to even.
int16_t inputInteger(Machine& m, std::string_view prompt);

// Parses an entry typed for a number: blanks around it, an optional sign, digits with at most one point, an
// optional exponent (E or D). Nothing else. Empty text is 0. Returns nothing when it is not a number.
std::optional<Ext> parseEntryNumber(std::string_view text);

// The number at the start of a text, as a program converts typed text: leading blanks skipped, then the
// longest number found there; 0 when the text does not start with one.
Ext numberAtStart(std::string_view text);

}  // namespace rs
