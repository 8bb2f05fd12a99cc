#pragma once
// The item notation, as written (slope data files, DISSAT.DAT, ROCKSIZE.DAT):
// - the items of one record stand on one line, separated by a single comma, no blanks; a record ends with
//   carriage return and line feed;
// - an integer in decimal, "-" in front when negative;
// - a real as a single in its shortest form of at most 7 significant digits, no zero before the point, no
//   point when whole (.85, -.5, 20, 1E+07), by rs::dataNumber;
// - a string between double quotes, with no escape (the callers never give it a double quote).
#include <string>
#include <string_view>

#include "platform/numbers.h"

namespace rs {

class ItemWriter {
 public:
  ItemWriter& integer(long long v);
  ItemWriter& real(Ext v);
  ItemWriter& string(std::string_view s);
  // Ends the record: CR LF; the next item starts a new line.
  ItemWriter& endRecord();

  const std::string& bytes() const { return out_; }

 private:
  void separate();
  std::string out_;
  bool lineStart_ = true;
};

}  // namespace rs
