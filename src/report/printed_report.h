#pragma once
// The printed report (PRINTER.PRN) laid out as the line printer prints it, and drawn into a PDF.
//
// The file is the byte stream the printer received: PC characters, lines ended by CR LF, pages ended by
// a form feed. The printer used continuous forms of 66 lines of 80 columns (6 lines and 10 characters per
// inch); a form feed moves to the top of the next form, a line past the 66th continues on the next form, a
// character past the 80th column on the next line.
#include <string>
#include <vector>

#include "report/paper.h"

namespace rs {

inline constexpr int printerColumns = 80;
inline constexpr int printerLinesPerForm = 66;

// One printed form: its lines as PC character codes, each at most printerColumns long, without trailing
// blanks; the first is the top line of the form.
struct PrintedForm {
  std::vector<std::string> lines;
};

// Lays out the bytes of a PRINTER.PRN as the printer prints them. Forms with no character on them (the
// paper a report's closing second form feed only moves on) are left out. `fileName` names the input in
// errors. A ReportError when the bytes are not a printed report: an empty file, a control code the report
// never holds (only CR LF, form feed and tab are), or a CR or LF that is not part of a CR LF.
std::vector<PrintedForm> layOutPrinterFile(const std::string& bytes, const std::string& fileName);

// Draws the forms into a PDF, one page each, the 80 x 66 grid centred on the paper in a monospaced font,
// every PC character drawn as its glyph. A ReportError when the file cannot be written.
void writePrintedPdf(const std::vector<PrintedForm>& forms, Paper paper, const std::string& pdfPath);

// Reads `prnPath`, lays it out and writes `pdfPath`; returns the number of pages written.
int printFileToPdf(const std::string& prnPath, const std::string& pdfPath, Paper paper);

}  // namespace rs
