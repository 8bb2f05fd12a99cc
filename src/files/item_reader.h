#pragma once
// The item notation, as read: the reader of slope data files, DISSAT.DAT and
// ROCKSIZE.DAT. It works over the bytes of a whole file (read with rs::readFile).
//
// - Items are taken one after the other; a line end (CR LF, or a lone CR or LF) separates items exactly as a
//   comma does, so the reader does not depend on how the items are spread over lines.
// - Blanks (spaces and tabs) before an item are skipped.
// - A numeric item runs to the next comma or line end. Its value is the decimal number at its start
//   (optional sign, digits, decimal point, exponent with E or D): "0.85", ".85", "-.5", "1E+07" and
//   "12abc" (which reads 12) are numbers; an item that does not start with a number (letters, an empty item)
//   reads as 0. A value too large for a single is error 6; a value read into an integer is rounded with CINT
//   (halves to the even neighbour) and is error 6 outside -32768..32767.
// - A string item that begins with a double quote runs to the next double quote (it may hold commas and line
//   ends; without a closing quote it runs to the end of the file); what follows the closing quote up to the
//   next comma or line end is skipped. Without a leading quote it runs to the next comma or line end,
//   trailing blanks (spaces and tabs) removed.
// - Asking for an item when no characters are left is error 62 ("Input past end of file").
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/numbers.h"

namespace rs {

class ItemReader {
 public:
  explicit ItemReader(std::string bytes) : bytes_(std::move(bytes)) {}

  // The end-of-file test: true when no characters are left to read.
  bool atEnd() const { return pos_ >= bytes_.size(); }
  // Whether only blanks and line ends are left (or nothing).
  bool onlyBlanksLeft() const;

  // The next item as a number (extended value of its decimal text, 0 when it is not a number).
  Ext readNumber();
  // The next item read into a single (the decimal rounded once to the nearest single); error 6 when too large.
  Single readSingle();
  // The next item read into an integer: CINT of its value; error 6 outside -32768..32767.
  int16_t readInteger();
  // The next item as a string.
  std::string readString();

 private:
  // Skips blanks, raises 62 at the end, and returns the raw text of a non-string item, consuming its separator.
  std::string_view nextField();
  void skipSeparator();

  std::string bytes_;
  size_t pos_ = 0;
};

}  // namespace rs
