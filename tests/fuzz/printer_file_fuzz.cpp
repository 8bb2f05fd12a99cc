// Any bytes as a PRINTER.PRN laid out as the line printer prints them: either refused as not a printed
// report, or forms of at most 66 lines of at most 80 columns, none empty, no line with trailing blanks or
// a control code, and every printed character of the input found on the forms in its order.
#include <string>

#include "fuzz_check.h"
#include "report/printed_report.h"
#include "report/report_error.h"

using namespace rs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::bytesOf(data, size);
  std::vector<PrintedForm> forms;
  try {
    forms = layOutPrinterFile(bytes, "PRINTER.PRN");
  } catch (const ReportError&) {
    return 0;
  }
  FUZZ_CHECK(!forms.empty());
  std::string printed;
  for (const PrintedForm& form : forms) {
    FUZZ_CHECK(!form.lines.empty() && form.lines.size() <= static_cast<size_t>(printerLinesPerForm));
    bool marks = false;
    for (const std::string& line : form.lines) {
      FUZZ_CHECK(line.size() <= static_cast<size_t>(printerColumns));
      FUZZ_CHECK(line.empty() || line.back() != ' ');
      for (char c : line) {
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
        if (c != ' ') printed += c;
      }
      marks = marks || !line.empty();
    }
    FUZZ_CHECK(marks);
  }
  std::string expected;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) > 32) expected += c;
  FUZZ_CHECK(printed == expected);
  return 0;
}
