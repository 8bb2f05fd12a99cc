/*
 * Text, numbers, tabs and formatted values all come down to putChar, one character at a time, with
 * lineBreak for a tab already passed.
 */
#include "platform/items.h"

#include "platform/number_form.h"

namespace rs {

ItemSink& ItemSink::text(std::string_view s) {
  for (char c : s) putChar(static_cast<uint8_t>(c));
  return *this;
}

ItemSink& ItemSink::number(Ext v) { return text(numberItem(v)); }

ItemSink& ItemSink::tab(int n) {
  if (n < 1) n = 1;
  // On an 80-column line, tab 85 becomes 84 % 80 + 1 = 5.
  if (n > lineWidth()) n = ((n - 1) % lineWidth()) + 1;
  if (column() > n) {
    lineBreak();
  }
  while (column() < n) putChar(' ');
  return *this;
}

ItemSink& ItemSink::skip(int n) {
  for (int i = 0; i < n; ++i) putChar(' ');
  return *this;
}

ItemSink& ItemSink::formatted(std::string_view format, std::initializer_list<Ext> values) {
  return text(formatUsing(format, values));
}

}  // namespace rs
