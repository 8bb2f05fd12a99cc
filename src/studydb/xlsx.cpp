#include "studydb/xlsx.h"

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

#include "studydb/schema.h"

namespace rs::studydb {

namespace {

// The unit suffixes of the schema's column names, the longer ones first where one ends another.
constexpr std::pair<std::string_view, std::string_view> units[] = {
    {"_slug_ft2", "slug ft²"},
    {"_rad_s", "rad/s"},
    {"_ftlb", "ft lb"},
    {"_fps", "ft/s"},
    {"_pcf", "lb/ft³"},
    {"_pct", "%"},
    {"_slug", "slug"},
    {"_kj", "kJ"},
    {"_kg", "kg"},
    {"_ms", "m/s"},
    {"_lb", "lb"},
    {"_ft", "ft"},
    {"_m", "m"},
    {"_s", "s"},
};

std::string words(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// The first `n` characters of UTF-8 text (n counts code points, as Excel counts characters).
std::string firstCharacters(const std::string& text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == n) return text.substr(0, i);
  return text;
}

std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void check(lxw_error e, const std::string& what) {
  if (e != LXW_NO_ERROR) throw XlsxError("cannot write " + what + ": " + lxw_strerror(e));
}

// The sources in the workbook's order: the design summary, the tables, the other views.
std::vector<std::pair<std::string, std::string>> sources() {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("design_summary", "SELECT * FROM design_summary");
  for (const Table& t : tables())
    out.emplace_back(t.name, "SELECT " + t.columnList() + " FROM " + t.name + " ORDER BY " + t.key);
  for (const View& v : views())
    if (v.name != "design_summary") out.emplace_back(v.name, "SELECT * FROM " + v.name);
  return out;
}

// The workbook's creation time: when the study finished (else began), as the study table records it, so that
// two exports of one database are the same bytes (the writer stamps the document and every ZIP entry with
// this time, else with the clock's). A study that records neither gets the ZIP format's first day.
std::time_t studyTime(const Database& db) {
  std::time_t t = 315532800;  // 1980-01-01T00:00:00Z
  Statement q(db, "SELECT value FROM study WHERE key = ? OR key = ? ORDER BY key = ? DESC LIMIT 1");
  q.bindStatic(1, "finished_utc").bindStatic(2, "started_utc").bindStatic(3, "finished_utc");
  if (!q.step()) return t;
  std::tm tm{};
  const std::string text = q.text(0);
  if (strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm) == nullptr) return t;
  const std::time_t when = timegm(&tm);
  return when > t ? when : t;
}

class Workbook {
 public:
  Workbook(const std::string& file, const std::string& scratchDir, std::time_t created)
      : file_(file), scratch_(scratchDir) {
    // Rows are written in order and go to the writer's scratch files as they come (constant memory), so that
    // the memory held does not grow with the study; ZIP64 lets the file pass 4 GB.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch_.empty() ? nullptr : scratch_.data();
    options.use_zip64 = LXW_TRUE;
    book_ = workbook_new_opt(file_.c_str(), &options);
    if (!book_) throw XlsxError("cannot start the workbook");
    properties_.created = created;
    check(workbook_set_properties(book_, &properties_), "the workbook's properties");
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
  }
  ~Workbook() {
    if (book_) workbook_close(book_);  // after a failure: only frees it (the caller removes the file)
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_worksheet* sheet(const std::string& name, const std::vector<std::string>& headers) {
    lxw_worksheet* s = workbook_add_worksheet(book_, name.c_str());
    if (!s) throw XlsxError("cannot add the sheet " + name);
    for (std::size_t c = 0; c < headers.size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      check(worksheet_set_column(s, col, col, std::clamp(static_cast<double>(characters(headers[c])) + 2, 8.0, 30.0),
                                 nullptr),
            "the sheet " + name);
      check(worksheet_write_string(s, 0, col, headers[c].c_str(), bold_), "the sheet " + name);
    }
    worksheet_freeze_panes(s, 1, 0);
    return s;
  }

  void close() {
    lxw_workbook* b = std::exchange(book_, nullptr);
    check(workbook_close(b), "the workbook");
  }

 private:
  std::string file_, scratch_;
  lxw_workbook* book_ = nullptr;
  lxw_doc_properties properties_{};  // the writer keeps a pointer to it until the workbook is closed
  lxw_format* bold_ = nullptr;
};

void writeCell(lxw_worksheet* s, lxw_row_t row, lxw_col_t col, const Statement& q, int c, const std::string& sheet) {
  constexpr int64_t exact = int64_t{1} << 53;  // integers a double holds exactly
  lxw_error e = LXW_NO_ERROR;
  switch (q.type(c)) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER: {
      const int64_t v = q.integer(c);
      e = (v >= -exact && v <= exact) ? worksheet_write_number(s, row, col, static_cast<double>(v), nullptr)
                                      : worksheet_write_string(s, row, col, std::to_string(v).c_str(), nullptr);
      break;
    }
    case SQLITE_FLOAT: {
      const double v = q.real(c);
      e = std::isfinite(v) ? worksheet_write_number(s, row, col, v, nullptr)
                           : worksheet_write_string(s, row, col,
                                                    std::isnan(v) ? "nan"
                                                    : v > 0       ? "inf"
                                                                  : "-inf",
                                                    nullptr);
      break;
    }
    default: {
      std::string t = q.utf8Text(c);
      if (characters(t) > xlsxMaxText) t = firstCharacters(t, xlsxMaxText - 1) + "…";
      e = worksheet_write_string(s, row, col, t.c_str(), nullptr);
    }
  }
  check(e, "the sheet " + sheet);
}

}  // namespace

std::string xlsxHeader(std::string_view column) {
  for (const auto& [suffix, unit] : units)
    if (column.size() > suffix.size() && column.substr(column.size() - suffix.size()) == suffix)
      return words(column.substr(0, column.size() - suffix.size())) + " (" + std::string(unit) + ")";
  return words(column);
}

std::string xlsxSheetName(std::string_view source, int64_t part) {
  const std::string suffix = part > 1 ? " (" + std::to_string(part) + ")" : "";
  return std::string(source.substr(0, xlsxMaxSheetName - suffix.size())) + suffix;
}

void writeXlsx(const Database& db, const std::string& file, const std::string& scratchDir, int64_t rowsPerSheet) {
  if (rowsPerSheet < 2 || rowsPerSheet > xlsxMaxRows)
    throw std::invalid_argument("rows per sheet must be 2 .. " + std::to_string(xlsxMaxRows));
  Workbook book(file, scratchDir, studyTime(db));
  for (const auto& [name, select] : sources()) {
    Statement q(db, select);
    std::vector<std::string> headers;
    for (int c = 0; c < q.columns(); ++c) headers.push_back(xlsxHeader(q.name(c)));
    int64_t part = 1;
    std::string sheetName = xlsxSheetName(name, part);
    lxw_worksheet* sheet = book.sheet(sheetName, headers);
    int64_t row = 1;
    while (q.step()) {
      if (row == rowsPerSheet) {
        sheetName = xlsxSheetName(name, ++part);
        sheet = book.sheet(sheetName, headers);
        row = 1;
      }
      for (int c = 0; c < q.columns(); ++c)
        writeCell(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(c), q, c, sheetName);
      ++row;
    }
  }
  book.close();
}

}  // namespace rs::studydb
