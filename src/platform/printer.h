#pragma once
// The line printer: lines of 80 columns sent as the bytes a printer on the parallel port would receive.
//
// The "printer" is the file PRINTER.PRN in the current directory. Every report is appended to it, so the
// file holds the printed reports one after another and can be kept, viewed or copied to a real printer:
// PC character set bytes, CR LF at the end of every line, character 12 for a form feed.
//
// A line is sent when it ends (a line break, or the 81st character, which goes to the next line first);
// an unfinished line is not sent. A failure to open or write the file is a printer failure:
//   error 27 (Out of paper) when the disk is full,
//   error 25 (Device fault) for every other failure (a read-only folder, a folder of that name, ...).
// What was sent before the failure stays in the file; the line that failed is dropped.
//
// The file is held from the first line of a report to endReport: reports that other programs print at the
// same time wait, so reports never interleave. A FIFO or a character device of that name is a real printer
// (a spooler reading a FIFO); one that takes no bytes within a few seconds is not ready (error 25).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/items.h"

namespace rs {

inline constexpr const char* printerFileName = "PRINTER.PRN";
inline constexpr uint8_t formFeed = 12;

class LinePrinter : public ItemSink {
 public:
  static constexpr int kColumns = 80;

  explicit LinePrinter(std::string fileName = printerFileName) : file_(std::move(fileName)) {}

  int lineWidth() const override { return kColumns; }
  int column() const override { return column_; }
  void putChar(uint8_t code) override;
  // Sends the line with CR LF. Raises the printer's error when the line cannot be sent.
  void lineBreak() override;

  // A form feed as a character of the line (sent with the line's end).
  LinePrinter& feed() {
    putChar(formFeed);
    return *this;
  }

  // Drops a line begun but not sent (after a failure) and starts again at column 1.
  void reset();
  // The report is complete (or abandoned): the file is let go for other reports.
  void endReport() { stream_.reset(); }

  const std::string& fileName() const { return file_; }

 private:
  std::string file_;
  std::unique_ptr<AppendStream> stream_;
  std::string line_;
  int column_ = 1;
};

}  // namespace rs
