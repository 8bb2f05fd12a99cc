#pragma once
// Paper sizes of the reports, and the one the user's locale prints on.
#include <string>

namespace rs {

enum class Paper { a4, letter };

struct PaperSize {
  double widthPt = 0;   // pt (1/72 in), portrait
  double heightPt = 0;  // pt
};

PaperSize paperSize(Paper paper);

// "a4" or "letter" (any case); a ReportError for anything else.
Paper parsePaper(const std::string& name);

// The paper of a locale name ("en_US.UTF-8"): its LC_PAPER height, letter when it is 279 mm, else A4.
// A locale the system does not have falls back on its territory (US, CA, MX, ... print on letter).
Paper paperForLocale(const std::string& localeName);

// The paper of the user's environment: LC_ALL, then LC_PAPER, then LANG, as setlocale reads them.
Paper paperFromEnvironment();

}  // namespace rs
