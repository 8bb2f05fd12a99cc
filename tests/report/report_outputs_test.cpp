// The report's files on a full disk: every write of the PDF, SVG and PNG files is checked to the end, the
// half-written file goes, and whatever was at the name before stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "report/printed_report.h"
#include "report/report_error.h"
#include "report/study_report.h"
#include "study_fixture.h"
#include "support/file_size_limit.h"

namespace rs {
namespace {

using test::TempDir;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under the folder, with its size.
std::map<std::string, std::uintmax_t> filesUnder(const std::filesystem::path& dir) {
  std::map<std::string, std::uintmax_t> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[std::filesystem::relative(e.path(), dir).string()] = e.file_size();
  return out;
}

TEST(ReportOutputs, AFullDiskFailsTheReportAndLeavesThePreviousFile) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> write;
  };
  const Case cases[] = {
      {"study report",
       [](const TempDir& dir) {
         StudyReportOptions o;
         o.databasePath = dir.file("study.sqlite");
         o.pdfPath = dir.file("out.pdf");
         writeStudyReport(o);
       }},
      {"study report with figure files",
       [](const TempDir& dir) {
         StudyReportOptions o;
         o.databasePath = dir.file("study.sqlite");
         o.pdfPath = dir.file("out.pdf");
         o.svgDir = dir.file("figs");
         o.pngDir = dir.file("figs");
         writeStudyReport(o);
       }},
      {"printed report", [](const TempDir& dir) { printFileToPdf(dir.file("P.PRN"), dir.file("out.pdf"), Paper::a4); }},
  };
  for (const Case& c : cases) {
    for (const rlim_t room : {rlim_t{0}, rlim_t{2000}, rlim_t{5000}}) {
      SCOPED_TRACE(std::string(c.name) + ", room for " + std::to_string(room) + " bytes");
      TempDir dir;
      test::writeFixtureStudy(dir);
      test::writeFile(dir.file("P.PRN"), "ROCKSIM\r\n" + std::string(3000, 'X') + "\r\n\f");
      test::writeFile(dir.file("out.pdf"), "the previous report");
      const auto before = filesUnder(dir.path());
      try {
        test::FileSizeLimit full(room);
        c.write(dir);
        ADD_FAILURE() << "written on a full disk";
      } catch (const ReportError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("")), std::string::npos) << e.what();
      }
      EXPECT_EQ(contents(dir.file("out.pdf")), "the previous report");
      auto after = filesUnder(dir.path());
      // Figure files written whole before the disk filled may stay; nothing half-written does.
      for (auto it = after.begin(); it != after.end();)
        it = it->first.rfind("figs/", 0) == 0 && it->first.find("/.") == std::string::npos ? after.erase(it) : ++it;
      EXPECT_EQ(after, before);
    }
    // With room, the same writes make whole files.
    TempDir dir;
    test::writeFixtureStudy(dir);
    test::writeFile(dir.file("P.PRN"), "ROCKSIM\r\n\f");
    c.write(dir);
    const std::string pdf = contents(dir.file("out.pdf"));
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos);
  }
}

}  // namespace
}  // namespace rs
