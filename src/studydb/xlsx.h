#pragma once
// A study database as one spreadsheet workbook (Office Open XML, .xlsx): the design summary first, then a
// sheet per table in the schema's order, then the other views. Each sheet's first row names the columns with
// their units spelled out ("speed_fps" is "speed (ft/s)"); then the rows in key order, as the CSV export
// has them: numbers as numbers, text as text, NULL as an empty cell.
//
// A sheet holds at most `rowsPerSheet` rows, its header included (Excel's limit, 1,048,576, by default): a
// table with more rows goes on over further sheets "NAME (2)", "NAME (3)", ..., each with the header again.
// Sheet names are kept within Excel's 31 characters. Excel's cells hold numbers as doubles and at most
// 32,767 characters of text: an integer beyond 2^53 in magnitude is written as its exact digits in a text
// cell, and a longer text (a very long study file in the study table) is cut there, ending in "…". Reals
// keep the 16 significant digits libxlsxwriter writes (the CSV export keeps every digit). The workbook is
// dated when the study finished, so one database always exports to the same bytes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "studydb/database.h"

namespace rs::studydb {

// Excel's rows per sheet.
inline constexpr int64_t xlsxMaxRows = 1048576;
// Excel's characters per sheet name and per text cell.
inline constexpr std::size_t xlsxMaxSheetName = 31;
inline constexpr std::size_t xlsxMaxText = 32767;

class XlsxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The header of a column: the name's words with the unit of its suffix in brackets ("speed_p95_fps" is
// "speed p95 (ft/s)", "retained_pct" is "retained (%)", "case_id" is "case id").
std::string xlsxHeader(std::string_view column);

// The name of sheet `part` (1, 2, ...) of `source`: "source" for the first, "source (2)" on, within 31
// characters (the source's name shortened where it must be).
std::string xlsxSheetName(std::string_view source, int64_t part);

// Writes the workbook to `file` (by name; the caller makes it atomic). `scratchDir` takes the writer's own
// temporary files. XlsxError when it cannot be written; rowsPerSheet must be 2 .. xlsxMaxRows.
void writeXlsx(const Database& db, const std::string& file, const std::string& scratchDir,
               int64_t rowsPerSheet = xlsxMaxRows);

}  // namespace rs::studydb
