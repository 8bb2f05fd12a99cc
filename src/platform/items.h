#pragma once
// Output items: a line is built from items written one after another at the current position.
// The same rules serve the screen and the line printer; each device says how a character is placed
// and how a line is broken.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/numbers.h"

namespace rs {

class ItemSink {
 public:
  virtual ~ItemSink() = default;

  // Width of a line in characters (80, or 40 on the CGA graphics text grid).
  virtual int lineWidth() const = 0;
  // The 1-based column at which the next character goes; lineWidth() + 1 after a full line.
  virtual int column() const = 0;
  // Places one character of the PC character set at the current position and advances. A character due
  // past the last column goes to column 1 of the next line first.
  virtual void putChar(uint8_t code) = 0;
  // Ends the line: the next character goes to column 1 of the next line.
  virtual void lineBreak() = 0;

  // Text (bytes of the PC character set), written character by character.
  ItemSink& text(std::string_view s);
  // A number in the plain form, as an item: sign position, digits, one blank.
  ItemSink& number(Ext v);
  // Blanks up to column n; nothing when already there; when the position is beyond n, a line break and
  // blanks from column 1 up to n.
  ItemSink& tab(int n);
  // n blanks.
  ItemSink& skip(int n);
  // Formatted output of the values through the format.
  ItemSink& formatted(std::string_view format, std::initializer_list<Ext> values);
  // Ends the line (the items before it are not followed by the no-break mark).
  ItemSink& endLine() {
    lineBreak();
    return *this;
  }
};

}  // namespace rs
