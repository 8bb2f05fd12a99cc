// The line printer's bytes and failures, the header page's variants, and one whole printed report
// compared with the bytes worked out by hand in fixtures/report.prn.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "support/run_error.h"

#include <filesystem>
#include <thread>

#include "platform/printer.h"
#include "results/result_page_drawing.h"
#include "results/results_fixtures.h"

namespace rs {
namespace {

using test::blanks;
using test::ch;
using test::errorCode;
using test::expectedReport;
using test::fileBytes;
using test::Pager;
using test::Records;
using test::ReportFixture;
using test::TempDir;

// The lines of printed bytes, each without its CR LF; a missing CR LF at the end is a fault.
std::vector<std::string> printedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "bytes after the last line break";
      break;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// ---- the printer ----

TEST(LinePrinterTest, LinesEndWithCrLfAndWrapAfter80Columns) {
  TempDir dir;
  LinePrinter p(dir.file("PRINTER.PRN"));
  p.text("AB").endLine();
  p.text(std::string(80, 'x')).endLine();  // exactly 80: one line
  p.text(std::string(81, 'y'));            // the 81st goes to the next line first
  EXPECT_EQ(p.column(), 2);
  p.endLine();
  p.text("ABCDEF").tab(3).text("Z").endLine();  // tab beyond its column: line break, blanks to 3
  p.text("\xB4\xDF\xDB");
  p.feed().endLine();
  EXPECT_EQ(fileBytes(p.fileName()), "AB\r\n" + std::string(80, 'x') + "\r\n" + std::string(80, 'y') + "\r\ny\r\n" +
                                         "ABCDEF\r\n  Z\r\n\xB4\xDF\xDB\x0C\r\n");
}

TEST(LinePrinterTest, AppendsAndSendsOnlyFinishedLines) {
  TempDir dir;
  const std::string name = dir.file("PRINTER.PRN");
  appendFile(name, "EARLIER REPORT\r\n");
  LinePrinter p(name);
  p.text("ONE").endLine();
  p.text("UNFINISHED");
  EXPECT_EQ(fileBytes(name), "EARLIER REPORT\r\nONE\r\n");
  p.reset();  // the unfinished line is dropped
  EXPECT_EQ(p.column(), 1);
  p.text("TWO").endLine();
  EXPECT_EQ(fileBytes(name), "EARLIER REPORT\r\nONE\r\nTWO\r\n");
}

TEST(LinePrinterTest, FailuresArePrinterErrorsAndDropTheLine) {
  TempDir dir;
  const std::string name = dir.file("PRINTER.PRN");
  std::filesystem::create_directory(name);  // a folder of that name
  LinePrinter p(name);
  p.text("LOST");
  EXPECT_EQ(errorCode([&] { p.endLine(); }), err::DeviceFault);
  EXPECT_EQ(p.column(), 1);
  std::filesystem::remove(name);
  p.text("NEXT").endLine();
  EXPECT_EQ(fileBytes(name), "NEXT\r\n");

  LinePrinter full("/dev/full");  // a full disk
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(errorCode([&] { full.text("X").endLine(); }), err::OutOfPaper);
  }

  LinePrinter missing(dir.file("NO/SUCH/FOLDER/PRINTER.PRN"));
  EXPECT_EQ(errorCode([&] { missing.endLine(); }), err::DeviceFault);

  if (::geteuid() != 0) {  // permissions do not hold back the superuser
    const std::string ro = dir.file("ro");
    std::filesystem::create_directory(ro);
    std::filesystem::permissions(ro, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    LinePrinter locked(ro + "/PRINTER.PRN");
    EXPECT_EQ(errorCode([&] { locked.endLine(); }), err::DeviceFault);
  }
}

// Programs printing at the same time: each report is appended whole, never mixed with lines of another.
TEST(LinePrinterTest, ReportsPrintedAtOnceNeverInterleave) {
  TempDir dir;
  const std::string name = dir.file("PRINTER.PRN");
  constexpr int kPrinters = 4, kReports = 8, kLines = 30;
  std::vector<std::thread> printers;
  for (int t = 0; t < kPrinters; ++t)
    printers.emplace_back([&, t] {
      LinePrinter p(name);  // each its own open file, as another program would have
      for (int r = 0; r < kReports; ++r) {
        for (int l = 0; l < kLines; ++l) {
          p.text("PRINTER " + std::to_string(t) + " REPORT " + std::to_string(r)).endLine();
          std::this_thread::yield();
        }
        p.endReport();
      }
    });
  for (std::thread& t : printers) t.join();
  const std::vector<std::string> lines = printedLines(fileBytes(name));
  ASSERT_EQ(lines.size(), size_t{kPrinters * kReports * kLines});
  for (size_t i = 0; i < lines.size(); i += kLines)
    for (size_t l = 1; l < kLines; ++l)
      ASSERT_EQ(lines[i + l], lines[i]) << "report from line " << i + 1 << " is mixed";
}

// A FIFO named as the printer is a real printer (a spooler reads it): the report goes through it whole,
// held open from its first line to its end; with nothing reading it, the printer is not ready.
TEST(LinePrinterTest, AFifoIsAPrinter) {
  TempDir dir;
  const std::string name = dir.file("PRINTER.PRN");
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  std::string received;
  std::thread spooler([&] {
    const int fd = ::open(name.c_str(), O_RDONLY);
    char buf[256];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;)
      if (n > 0) received.append(buf, static_cast<size_t>(n));
    ::close(fd);
  });
  LinePrinter p(name);
  p.text("FIRST").endLine();
  p.text("SECOND").endLine();
  p.endReport();
  spooler.join();
  EXPECT_EQ(received, "FIRST\r\nSECOND\r\n");

  LinePrinter off(name);  // no spooler now
  EXPECT_EQ(errorCode([&] { off.text("LOST").endLine(); }), err::DeviceFault);
  EXPECT_TRUE(std::filesystem::is_fifo(name));
}

// ---- the header page ----

class HeaderPageTest : public ::testing::Test {
 protected:
  TempDir dir;
  Records r;

  std::vector<std::string> page1() {
    LinePrinter p(dir.file("P1.PRN"));
    printHeaderPage(p, r.input(), reportHeading(r.input()));
    return printedLines(fileBytes(p.fileName()));
  }
};

TEST_F(HeaderPageTest, RockLinesPerShape) {
  struct Case {
    int shape;
    std::vector<std::string> lines;
  };
  r.sim.rock.mass = 3.1;  // 99.2 lb: 99
  r.sim.rock.radius = 1;
  r.sim.rock.thickness = .5;
  r.sim.rock.cylinderRadius = 1.25;
  r.sim.rock.cylinderLength = 4;
  for (const Case& c : {Case{1, {"     99 LB. DISK SHAPED ROCKS", "     DIAMETER = 2 FT.", "     THICKNESS = .5 FT."}},
                        Case{7, {"     99 LB. DISK SHAPED ROCKS", "     DIAMETER = 2 FT.", "     THICKNESS = .5 FT."}},
                        Case{0, {"     99 LB. DISK SHAPED ROCKS", "     DIAMETER = 2 FT.", "     THICKNESS = .5 FT."}},
                        // 2.5 ft by 4 ft: both numbers unformatted, each with its sign blank and blank.
                        Case{2, {"     99 LB. CYLINDRICAL ROCKS", "     2.5 FT. BY 4 FT.", ""}},
                        Case{3, {"     99 LB. SPHERICAL ROCKS  ", "     2  FT. DIAMETER", ""}}}) {
    r.sim.rock.shape = c.shape;
    std::filesystem::remove(dir.file("P1.PRN"));
    const auto lines = page1();
    ASSERT_GT(lines.size(), 14u);
    // 6 empty lines, title, empty line, location, 3 empty lines: the rock from line 13.
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[12 + i], c.lines[i]) << "shape " << c.shape;
  }
}

// The weight of a 300 ft sphere (2332460800 lb) is beyond 32 bits: printed in the plain number form.
TEST_F(HeaderPageTest, WeightOfABigRock) {
  r.sim.rock.shape = shapeSphere;
  r.sim.rock.density = 165;
  computeRockProperties(r.sim.rock, 300);
  const auto lines = page1();
  ASSERT_GT(lines.size(), 14u);
  EXPECT_EQ(lines[12], "     2.332461E+09 LB. SPHERICAL ROCKS  ");
  EXPECT_EQ(lines[13], "     300  FT. DIAMETER");
}

TEST_F(HeaderPageTest, ThirteenCellsHaveAnEmptyLineUnderTheHeadingsFourteenNone) {
  for (int cells : {13, 14}) {
    Records run(cells);
    LinePrinter p(dir.file("P" + std::to_string(cells) + ".PRN"));
    printHeaderPage(p, run.input(), reportHeading(run.input()));
    const auto lines = printedLines(fileBytes(p.fileName()));
    const auto heading = std::find(lines.begin(), lines.end(),
                                   " CELL #   ROUGHNESS    COEFFICIENT    RESTITUTION       X,Y           X,Y");
    ASSERT_NE(heading, lines.end());
    const std::string next = *(heading + 1);
    if (cells == 13) {
      EXPECT_EQ(next, "");
      EXPECT_EQ((heading + 2)->substr(0, 5), "    1");
    } else {
      EXPECT_EQ(next.substr(0, 5), "    1");
    }
    EXPECT_EQ(*(lines.end() - 2), "   " + std::to_string(cells) + blanks(8) + "0.5" + blanks(10) + ".85" + blanks(12) +
                                      ".35" + blanks(8) + std::to_string(100 * (cells - 1)) + " ," + "  40" +
                                      blanks(4) + std::to_string(100 * cells) + " ," + "   0");
    EXPECT_EQ(lines.back(), "\x0C");
  }
}

TEST_F(HeaderPageTest, ValuesTooWideForTheirFieldsArePercentForms) {
  r.sim.slope.cell(1).tangentialCoeff = 1;
  r.sim.slope.cell(1).normalCoeff = -.5;
  r.sim.slope.cell(1).roughness = 12.25;
  const auto lines = page1();
  // The three wider fields make the line 82 characters long: the last two go to the next printer line.
  EXPECT_EQ(*(lines.end() - 5), "    1" + blanks(8) + "%12.3" + blanks(10) + "%1.00" + blanks(12) + "%-.50" +
                                    blanks(8) + "   0" + " ," + " 120" + blanks(4) + " 100" + " ,  ");
  EXPECT_EQ(*(lines.end() - 4), "80");
  EXPECT_EQ((lines.end() - 5)->size(), 80u);
}

TEST_F(HeaderPageTest, HeadingLinesAreCentredByBlanksAndNeverLessThanNone) {
  r.name = std::string(60, 'N');
  r.sim.slope.location = "UNKNOWN" + blanks(12);  // trailing blanks are sent too
  const auto lines = page1();
  // 82 long: 40 - 41 is below 0, so no blanks; the 81st character goes to the next line.
  EXPECT_EQ(lines[6], std::string(60, 'N') + "  ROCKFALL  SIMULATI");
  EXPECT_EQ(lines[7], "ON");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9], blanks(26) + "LOCATION: UNKNOWN" + blanks(12));  // 29 long: 40 - 14.5 = 25.5, to 26
}

// ---- a whole report ----

TEST(PrintedReportTest, TheReportOfAKnownRun) {
  TempDir dir;
  const std::string printer = dir.file("PRINTER.PRN");
  ReportFixture run;
  Pager pager;
  // Six pages viewed, print, back to the main menu.
  pager.answer = test::keysInOrder({ch(' '), ch(' '), ch(' '), ch(' '), ch(' '), ch(' '), ch('2'), ch('3')});
  Machine m{pager, true};
  m.usePrinterFile(printer);
  showResults(m, run.input());
  ASSERT_EQ(pager.screens.size(), 8u);  // printing waits for nothing
  const std::string expected = expectedReport();
  ASSERT_FALSE(expected.empty());
  const std::string got = fileBytes(printer);
  EXPECT_EQ(got, expected);
  // Where they differ, the first differing line tells more than the whole report.
  const auto gotLines = printedLines(got), wantLines = printedLines(expected);
  for (size_t i = 0; i < std::min(gotLines.size(), wantLines.size()); ++i) {
    if (gotLines[i] != wantLines[i]) {
      ADD_FAILURE() << "line " << i + 1 << ":\n  got  [" << gotLines[i] << "]\n  want [" << wantLines[i] << "]";
      break;
    }
  }
  EXPECT_EQ(gotLines.size(), wantLines.size());
}

TEST(PrintedReportTest, PrintingTwiceAppendsTheSameReportAgain) {
  TempDir dir;
  const std::string printer = dir.file("PRINTER.PRN");
  ReportFixture run;
  Pager pager;
  pager.answer = test::keysInOrder({ch(' '), ch(' '), ch(' '), ch(' '), ch(' '), ch(' '), ch('2'), ch('2'), ch('1'),
                                    ch(' '), ch(' '), ch(' '), ch(' '), ch(' '), ch(' '), ch('3')});
  Machine m{pager, true};
  m.usePrinterFile(printer);
  showResults(m, run.input());
  // Choosing 1 after printing shows the pages with their waits again and prints nothing.
  EXPECT_EQ(fileBytes(printer), expectedReport() + expectedReport());
  EXPECT_EQ(pager.screens.size(), 16u);
}

}  // namespace
}  // namespace rs
