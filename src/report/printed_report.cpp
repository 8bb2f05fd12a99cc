#include "report/printed_report.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "platform/cp437.h"
#include "platform/output_file.h"
#include "report/report_error.h"
#include "report/text.h"

namespace rs {

namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kFf = 12;
constexpr unsigned char kTab = 9;
constexpr int kTabStop = 8;  // the printer's tab stops, every 8 columns

std::string offsetText(std::size_t offset) { return "at byte " + std::to_string(offset); }

std::string notAReport(const std::string& fileName, const std::string& why) {
  return fileName + " is not a printed report (PRINTER.PRN): " + why;
}

void trimRight(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

bool hasMarks(const PrintedForm& form) {
  for (const std::string& line : form.lines)
    if (!line.empty()) return true;
  return false;
}

// The printer's head and paper while the bytes arrive.
class Printer {
 public:
  void character(unsigned char c) {
    if (line_.size() == static_cast<std::size_t>(printerColumns)) lineFeed();
    line_ += static_cast<char>(c);
  }
  void tab() {
    const std::size_t next = (line_.size() / kTabStop + 1) * kTabStop;
    if (next >= static_cast<std::size_t>(printerColumns)) {
      lineFeed();
      return;
    }
    line_.append(next - line_.size(), ' ');
  }
  void lineFeed() {
    trimRight(line_);
    form_.lines.push_back(line_);
    line_.clear();
    if (form_.lines.size() == static_cast<std::size_t>(printerLinesPerForm)) endForm();
  }
  // A form feed prints what is on the line and moves to the top of the next form.
  void formFeed() {
    if (!line_.empty()) lineFeed();
    endForm();
  }
  std::vector<PrintedForm> finish() {
    if (!line_.empty()) lineFeed();
    endForm();
    return std::move(forms_);
  }

 private:
  void endForm() {
    if (hasMarks(form_)) {
      while (!form_.lines.empty() && form_.lines.back().empty()) form_.lines.pop_back();
      forms_.push_back(std::move(form_));
    }
    form_ = PrintedForm{};
  }
  std::string line_;
  PrintedForm form_;
  std::vector<PrintedForm> forms_;
};

}  // namespace

std::vector<PrintedForm> layOutPrinterFile(const std::string& bytes, const std::string& fileName) {
  if (bytes.empty()) throw ReportError(notAReport(fileName, "the file is empty"));
  Printer printer;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == kCr) {
      if (i + 1 >= bytes.size() || static_cast<unsigned char>(bytes[i + 1]) != kLf)
        throw ReportError(notAReport(fileName, "a carriage return without its line feed " + offsetText(i)));
      printer.lineFeed();
      ++i;
    } else if (c == kLf) {
      throw ReportError(notAReport(fileName, "a line feed without its carriage return " + offsetText(i)));
    } else if (c == kFf) {
      printer.formFeed();
    } else if (c == kTab) {
      printer.tab();
    } else if (c < 32) {
      char code[8];
      std::snprintf(code, sizeof code, "%u", c);
      throw ReportError(notAReport(fileName, std::string("control code ") + code + " " + offsetText(i)));
    } else {
      printer.character(c);
    }
  }
  std::vector<PrintedForm> forms = printer.finish();
  if (forms.empty()) throw ReportError(notAReport(fileName, "nothing is printed in it"));
  return forms;
}

void writePrintedPdf(const std::vector<PrintedForm>& forms, Paper paper, const std::string& pdfPath) {
  const PaperSize size = paperSize(paper);
  // 10 characters and 6 lines per inch, shrunk where needed to keep half an inch of margin all round.
  const double pitchX = 7.2;
  const double pitchY = 12.0;
  const double margin = 36.0;
  const double scale = std::min({1.0, (size.widthPt - 2 * margin) / (pitchX * printerColumns),
                                 (size.heightPt - 2 * margin) / (pitchY * printerLinesPerForm)});
  const double cellW = pitchX * scale;
  const double cellH = pitchY * scale;
  const double left = (size.widthPt - cellW * printerColumns) / 2;
  const double top = (size.heightPt - cellH * printerLinesPerForm) / 2;

  PdfDocument pdf(pdfPath, size);
  pdf.setTitle("Printed report");
  MonoCell cell(pdf.context(), cellW, cellH);
  for (const PrintedForm& form : forms) {
    for (std::size_t row = 0; row < form.lines.size(); ++row) {
      const std::string& line = form.lines[row];
      for (std::size_t col = 0; col < line.size(); ++col) {
        const auto code = static_cast<unsigned char>(line[col]);
        if (code == ' ') continue;
        cell.draw(left + cellW * static_cast<double>(col), top + cellH * static_cast<double>(row),
                  cp437ToUnicode(code));
      }
    }
    pdf.endPage();
  }
  pdf.finish();
}

int printFileToPdf(const std::string& prnPath, const std::string& pdfPath, Paper paper) {
  if (sameFile(pdfPath, prnPath))
    throw ReportUsageError(pdfPath + " is the same file as the printed report " + prnPath + "; nothing was written");
  std::string bytes;
  try {
    bytes = readRegularFile(prnPath);
  } catch (const FileError& e) {
    if (e.errnum() == 0) throw ReportUsageError(std::string(e.what()) + ", not a printed report");
    throw ReportError(e.what());
  }
  const std::vector<PrintedForm> forms = layOutPrinterFile(bytes, prnPath);
  writePrintedPdf(forms, paper, pdfPath);
  return static_cast<int>(forms.size());
}

}  // namespace rs
