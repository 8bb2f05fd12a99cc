// The printed report (PRINTER.PRN) as the line printer lays it out, and as a PDF read back with poppler.
#include "report/printed_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/cp437.h"
#include "report/report_error.h"
#include "report_tools.h"

namespace rs {
namespace {

using test::TempDir;

const std::string kFixture = std::string(ROCKSIM_SOURCE_DIR) + "/tests/results/fixtures/report.prn";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Given a byte stream, the printer puts these lines on these forms.
struct LayoutCase {
  const char* name;
  std::string bytes;
  std::vector<std::vector<std::string>> forms;
};

TEST(PrinterLayout, FormsAndLinesAsThePrinterPutsThem) {
  const std::string full(80, 'A');
  std::vector<std::string> sixtySix;
  for (int i = 1; i <= 66; ++i) sixtySix.push_back("L" + std::to_string(i));
  std::string sixtySevenLines;
  for (int i = 1; i <= 67; ++i) sixtySevenLines += "L" + std::to_string(i) + "\r\n";
  const LayoutCase cases[] = {
      {"lines end with CR LF, trailing blanks dropped", "AB  \r\n\r\n C\r\n", {{"AB", "", " C"}}},
      {"a form feed after text on the line prints the line first",
       "ONE\r\nTWO\x0c\r\nTHREE\r\n",
       {{"ONE", "TWO"}, {"", "THREE"}}},
      {"the report's closing second form feed gives no empty form",
       "P1\x0c\r\nP2\x0c\r\n\x0c\r\n",
       {{"P1"}, {"", "P2"}}},
      {"a character past column 80 goes on the next line", full + "B\r\n", {{full, "B"}}},
      {"a line past the 66th goes on the next form", sixtySevenLines, {sixtySix, {"L67"}}},
      {"a tab moves to the next multiple of 8 columns", "A\tB\r\n", {{"A       B"}}},
      {"a last line without its line end is still printed", "X\r\nY", {{"X", "Y"}}},
      {"PC characters stay single bytes", "\xb4\xdb\xdf\r\n", {{"\xb4\xdb\xdf"}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PrintedForm> forms = layOutPrinterFile(c.bytes, "PRINTER.PRN");
    ASSERT_EQ(forms.size(), c.forms.size());
    for (std::size_t i = 0; i < forms.size(); ++i) EXPECT_EQ(forms[i].lines, c.forms[i]) << "form " << i;
  }
}

TEST(PrinterLayout, BytesThatAreNotAPrintedReportAreRefusedWithTheReason) {
  struct Bad {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Bad cases[] = {
      {"empty", "", "empty"},
      {"binary",
       std::string("\x7f"
                   "ELF\x02\x01\x01\x00\x00",
                   9),
       "control code 2"},
      {"a text file with LF line ends", "line one\nline two\n", "line feed without its carriage return"},
      {"a CR alone", "over\rprint\r\n", "carriage return without its line feed"},
      {"only form feeds", "\x0c\r\n\x0c\r\n", "nothing is printed"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      layOutPrinterFile(c.bytes, "some/FILE.PRN");
      ADD_FAILURE() << "accepted";
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find("some/FILE.PRN"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(PrinterLayout, MissingFileAndFolderAreClearErrors) {
  TempDir dir;
  EXPECT_THROW(printFileToPdf(dir.file("NONE.PRN"), dir.file("out.pdf"), Paper::a4), ReportError);
  EXPECT_THROW(printFileToPdf(dir.path().string(), dir.file("out.pdf"), Paper::a4), ReportError);
  test::writeFile(dir.file("PRINTER.PRN"), "A\r\n");
  EXPECT_THROW(printFileToPdf(dir.file("PRINTER.PRN"), dir.file("no/such/folder/out.pdf"), Paper::a4), ReportError);
}

// The report's pages as the file holds them: split at form feeds and CR LF, as UTF-8, without the blank
// lines above and below the text and with the indent common to all lines taken off (pdftotext starts its
// columns at the page's leftmost character).
std::vector<std::string> pageText(std::vector<std::string> lines) {
  for (std::string& l : lines) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
  }
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::size_t indent = std::string::npos;
  for (const std::string& l : lines)
    if (!l.empty()) indent = std::min(indent, l.find_first_not_of(' '));
  for (std::string& l : lines) l = l.empty() ? l : l.substr(indent);
  return lines;
}

std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + sep.size())
    parts.push_back(s.substr(start, at - start));
  parts.push_back(s.substr(start));
  return parts;
}

std::vector<std::vector<std::string>> pagesOfPrn(const std::string& bytes) {
  std::vector<std::vector<std::string>> pages;
  for (const std::string& page : split(bytes, "\x0c")) {
    std::vector<std::string> lines;
    for (const std::string& line : split(page, "\r\n")) lines.push_back(cp437ToUtf8(line));
    lines = pageText(lines);
    if (!lines.empty()) pages.push_back(lines);
  }
  return pages;
}

std::vector<std::string> withoutBlankLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(out), [](const std::string& l) { return !l.empty(); });
  return out;
}

// How many lines below the page's first each printed line stands.
std::vector<int> rowsOfLines(const std::vector<std::string>& lines) {
  std::vector<int> rows;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty()) rows.push_back(static_cast<int>(i));
  return rows;
}

struct PdfPages {
  std::vector<std::vector<std::string>> text;  // each page's lines with text, as pdftotext sets them
  std::vector<std::vector<int>> rows;          // each page's lines of words, in line pitches below its first
};

PdfPages readPdf(const std::string& pdf, int pageCount) {
  PdfPages out;
  // The pitches from the page itself: the title's box over its characters (a word's box reaches a little
  // past its last advance, and pdftotext wants a pitch no wider than the true one); the lines of
  // NUMBER OF CELLS and NUMBER OF ROCKS, one under the other.
  const std::vector<test::Word> first = test::pdfWords(pdf, 1);
  auto find = [&](const std::string& text, std::size_t from = 0) {
    auto it = std::find_if(first.begin() + static_cast<std::ptrdiff_t>(from), first.end(),
                           [&](const test::Word& w) { return w.text == text; });
    return it == first.end() ? -1 : static_cast<int>(it - first.begin());
  };
  const int title = find("SLOPE12.DAT");
  const int cells = find("NUMBER");
  const int rocks = cells < 0 ? -1 : find("NUMBER", static_cast<std::size_t>(cells) + 1);
  if (title < 0 || rocks < 0) return out;
  const double pitchX = (first[title].xMax - first[title].xMin) / 11 * 0.995;
  const double pitchY = first[rocks].yMin - first[cells].yMin;
  const std::string text = test::run("pdftotext -fixed " + std::to_string(pitchX) + " " + test::quoted(pdf) + " -");
  for (const std::string& page : split(text, "\x0c")) {
    std::vector<std::string> lines = withoutBlankLines(pageText(split(page, "\n")));
    if (!lines.empty()) out.text.push_back(lines);
  }
  for (int p = 1; p <= pageCount; ++p) {
    std::vector<double> ys;
    for (const test::Word& w : test::pdfWords(pdf, p))
      if (ys.empty() || std::abs(w.yMin - ys.back()) > pitchY / 4) ys.push_back(w.yMin);
    std::sort(ys.begin(), ys.end());
    std::vector<int> rows;
    for (double y : ys) rows.push_back(static_cast<int>(std::lround((y - ys.front()) / pitchY)));
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    out.rows.push_back(rows);
  }
  return out;
}

// Given two reports appended in one PRINTER.PRN, we should get both reports' six pages in order, each page's
// lines as the file holds them, at their columns and rows, on either paper.
TEST(PrintedPdf, TwoAppendedReportsGiveTheirPagesAndLinesInOrder) {
  TempDir dir;
  const std::string report = test::readFile(kFixture);
  ASSERT_FALSE(report.empty());
  // The second report differs, so that an order mixed up would show.
  std::string second = report;
  for (std::size_t at; (at = second.find("HIGHWAY 9 CUT")) != std::string::npos;)
    second.replace(at, 13, "ROUTE 20 CUT ");
  test::writeFile(dir.file("PRINTER.PRN"), report + second);
  const std::vector<std::vector<std::string>> expected = pagesOfPrn(report + second);
  ASSERT_EQ(expected.size(), 12u);
  for (Paper paper : {Paper::a4, Paper::letter}) {
    SCOPED_TRACE(paper == Paper::a4 ? "A4" : "letter");
    const std::string pdf = dir.file(paper == Paper::a4 ? "a4.pdf" : "letter.pdf");
    EXPECT_EQ(printFileToPdf(dir.file("PRINTER.PRN"), pdf, paper), 12);
    EXPECT_EQ(test::pdfPages(pdf), 12);
    const std::string info = test::run("pdfinfo " + test::quoted(pdf));
    EXPECT_NE(info.find(paper == Paper::a4 ? "(A4)" : "(letter)"), std::string::npos) << info;
    const PdfPages got = readPdf(pdf, 12);
    ASSERT_EQ(got.text.size(), expected.size());
    ASSERT_EQ(got.rows.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
      EXPECT_EQ(got.text[p], withoutBlankLines(expected[p])) << "page " << p + 1;
      EXPECT_EQ(got.rows[p], rowsOfLines(expected[p])) << "page " << p + 1;
    }
  }
}

// The graph's full blocks, one above the other, print as one unbroken bar: the glyphs fill their cells.
TEST(PrintedPdf, FullBlocksOfAGraphColumnJoinIntoOneBar) {
  TempDir dir;
  test::writeFile(dir.file("PRINTER.PRN"), "  X\r\n" + repeat("  \xdb\r\n", 10) + "  X\r\n");
  const std::string pdf = dir.file("bar.pdf");
  printFileToPdf(dir.file("PRINTER.PRN"), pdf, Paper::a4);
  const std::vector<test::Word> words = test::pdfWords(pdf, 1);
  ASSERT_EQ(words.size(), 12u);
  const test::Picture page = test::renderPage(pdf, 1, 150, dir);
  // Down the middle of the column from the first block's top to the last block's bottom: all dark.
  const int x = page.px(words[1].cx());
  const int top = page.px(words[1].yMin) + 3;
  const int bottom = page.px(words[10].yMax) - 3;
  ASSERT_GT(bottom - top, 100);
  int light = 0;
  for (int y = top; y <= bottom; ++y)
    if (page.at(x, y)[0] > 128) ++light;
  EXPECT_EQ(light, 0) << "of " << bottom - top << " pixel rows";
  // And across the cell: the block is as wide as the X above it is spaced from its neighbours.
  const int mid = (top + bottom) / 2;
  int dark = 0;
  for (int dx = -20; dx <= 20; ++dx)
    if (page.at(x + dx, mid)[0] < 128) ++dark;
  const double cellPx = page.px(words[1].xMax) - page.px(words[1].xMin);
  EXPECT_NEAR(dark, cellPx, 3);
}

}  // namespace
}  // namespace rs
