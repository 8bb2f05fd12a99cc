/*
 * Collects a report's characters in line_ and appends each finished line to the file, which is
 * opened by the first line sent and stays open between lines.
 */
#include "platform/printer.h"

#include "platform/errors.h"
#include "platform/files.h"

namespace rs {

void LinePrinter::putChar(uint8_t code) {
  if (column_ > kColumns) lineBreak();
  line_ += static_cast<char>(code);
  ++column_;
}

void LinePrinter::lineBreak() {
  line_ += "\r\n";
  std::string bytes;
  // Line and column are reset before the write, so a failed line is not sent again later.
  bytes.swap(line_);
  column_ = 1;
  try {
    if (!stream_) stream_ = fileSystem().openAppend(file_);
    stream_->write(bytes);
  } catch (const RunError& e) {
    stream_.reset();
    raise(e.code() == err::DiskFull ? err::OutOfPaper : err::DeviceFault);
  }
}

void LinePrinter::reset() {
  line_.clear();
  column_ = 1;
}

}  // namespace rs
