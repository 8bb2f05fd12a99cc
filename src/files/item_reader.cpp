#include "files/item_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/errors.h"
#include "platform/number_text.h"

namespace rs {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
// A blank before an item or after an unquoted string: a space, or a tab from a hand-edited file.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void ItemReader::skipSeparator() {
  if (atEnd()) return;
  const char c = bytes_[pos_];
  if (c == ',') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
  } else if (c == '\n') {
    ++pos_;
  }
}

std::string_view ItemReader::nextField() {
  while (pos_ < bytes_.size() && isBlank(bytes_[pos_])) ++pos_;
  if (atEnd()) raise(err::InputPastEnd);
  const size_t start = pos_;
  while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_])) ++pos_;
  std::string_view field(bytes_.data() + start, pos_ - start);
  skipSeparator();
  return field;
}

Ext ItemReader::readNumber() {
  const std::string_view prefix = numberPrefix(nextField());
  if (prefix.empty()) return 0;
  const Ext v = prefixToExt(prefix);
  if (std::isinf(v)) raise(err::Overflow);
  return v;
}

Single ItemReader::readSingle() {
  const std::string_view prefix = numberPrefix(nextField());
  if (prefix.empty()) return Single();
  const float f = prefixToFloat(prefix);
  if (std::isinf(f)) raise(err::Overflow);
  return Single::fromFloat(f);
}

bool ItemReader::onlyBlanksLeft() const {
  for (size_t i = pos_; i < bytes_.size(); ++i)
    if (!isBlank(bytes_[i]) && !isLineEnd(bytes_[i])) return false;
  return true;
}

int16_t ItemReader::readInteger() { return cint(readNumber()); }

std::string ItemReader::readString() {
  while (pos_ < bytes_.size() && isBlank(bytes_[pos_])) ++pos_;
  if (atEnd()) raise(err::InputPastEnd);
  if (bytes_[pos_] == '"') {
    const size_t start = ++pos_;
    size_t close = bytes_.find('"', start);
    if (close == std::string::npos) close = bytes_.size();
    std::string text = bytes_.substr(start, close - start);
    pos_ = close < bytes_.size() ? close + 1 : close;
    while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_])) ++pos_;
    skipSeparator();
    return text;
  }
  std::string text(nextField());
  while (!text.empty() && isBlank(text.back())) text.pop_back();
  return text;
}

}  // namespace rs
