/*
 * Builds the text in one buffer, where a flag marks the start of a record: each later item puts a
 * comma before itself, so no record ends with one.
 */
#include "files/item_writer.h"

#include "platform/number_form.h"

namespace rs {

void ItemWriter::separate() {
  if (!lineStart_) out_ += ',';
  lineStart_ = false;
}

ItemWriter& ItemWriter::integer(long long v) {
  separate();
  out_ += std::to_string(v);
  return *this;
}

ItemWriter& ItemWriter::real(Ext v) {
  separate();
  out_ += dataNumber(v);
  return *this;
}

ItemWriter& ItemWriter::string(std::string_view s) {
  separate();
  out_ += '"';
  out_ += s;
  out_ += '"';
  return *this;
}

ItemWriter& ItemWriter::endRecord() {
  out_ += "\r\n";
  lineStart_ = true;
  return *this;
}

}  // namespace rs
