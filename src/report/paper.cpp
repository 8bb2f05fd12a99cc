/*
 * Gives the page size of a paper and picks the paper from a typed name or the user's locale. The
 * environment lookup passes the first locale variable that holds text to the locale lookup, which
 * asks glibc for the paper height and turns to the territory in the name when that locale cannot
 * be loaded. A4 is the answer wherever nothing points to US Letter.
 */
#include "report/paper.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "report/report_error.h"

namespace rs {

PaperSize paperSize(Paper paper) {
  // ISO 216 A4 is 210 x 297 mm; US Letter 8.5 x 11 in.
  if (paper == Paper::letter) return {612.0, 792.0};
  // Millimetres to points: 210 / 25.4 * 72 is about 595.28 and 297 / 25.4 * 72 about 841.89.
  return {210.0 / 25.4 * 72.0, 297.0 / 25.4 * 72.0};
}

Paper parsePaper(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "a4") return Paper::a4;
  if (lower == "letter") return Paper::letter;
  throw ReportError("unknown paper \"" + name + "\": a4 or letter");
}

namespace {

// Territories whose locales print on US Letter.
constexpr std::array<std::string_view, 12> kLetterTerritories = {"US", "CA", "MX", "PH", "CL", "CO",
                                                                 "CR", "GT", "PA", "PR", "SV", "VE"};

Paper paperForTerritory(std::string_view name) {
  const auto underscore = name.find('_');
  if (underscore == std::string_view::npos) return Paper::a4;
  // The two characters after the underscore, so "en_US.UTF-8" gives "US"; an underscore at the
  // very end gives an empty view, which matches no entry.
  std::string_view territory = name.substr(underscore + 1, 2);
  for (std::string_view t : kLetterTerritories)
    if (t == territory) return Paper::letter;
  return Paper::a4;
}

}  // namespace

Paper paperForLocale(const std::string& localeName) {
  locale_t loc = newlocale(LC_PAPER_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return paperForTerritory(localeName);
  // glibc answers _NL_PAPER_HEIGHT with the height in mm in place of a pointer.
  const auto heightMm = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, loc)));
  freelocale(loc);
  return heightMm == 279 ? Paper::letter : Paper::a4;
}

Paper paperFromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') return paperForLocale(value);
  }
  return Paper::a4;
}

}  // namespace rs
