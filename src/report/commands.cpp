#include "report/commands.h"

#include "report/paper.h"
#include "report/printed_report.h"
#include "report/report_error.h"
#include "report/study_report.h"
#include "report/text.h"

namespace rs {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

Paper paperOf(const ReportCommands& c) { return c.paper.empty() ? paperFromEnvironment() : parsePaper(c.paper); }

}  // namespace

void addReportCommands(CLI::App& app, ReportCommands& c) {
  c.report = app.add_subcommand("report", "write a study's database as a PDF report with its figures");
  c.report->add_option("DB", c.input, "the study's database (SQLite)")->required();
  c.report->add_option("--pdf", c.pdf, "the PDF to write")->required();
  c.report->add_option("--units", c.units, "us (ft, ft/s, ft\u00b7lb, lb: as stored) or si (m, m/s, kJ, kg)")
      ->check(CLI::IsMember({"us", "si"}, CLI::ignore_case))
      ->capture_default_str();
  c.report->add_option("--case", c.cases, "only these cases, in this order (case_id; default: every case)")
      ->check(CLI::PositiveNumber);
  c.report->add_option("--svg", c.svgDir, "also write each figure as DIR/NAME.svg");
  c.report->add_option("--png", c.pngDir, "also write each figure as DIR/NAME.png");
  c.report->add_option("--paper", c.paper, "a4 or letter (default: the locale's paper)")
      ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case));

  c.print = app.add_subcommand("print", "lay out a printed report (PRINTER.PRN) as the line printer did, as a PDF");
  c.print->add_option("PRN", c.input, "the printed report file")->required();
  c.print->add_option("--pdf", c.pdf, "the PDF to write")->required();
  c.print->add_option("--paper", c.paper, "a4 or letter (default: the locale's paper)")
      ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case));
}

std::optional<int> runReportCommands(const ReportCommands& c, std::ostream& out, std::ostream& err) {
  const bool report = c.report != nullptr && c.report->parsed();
  const bool print = c.print != nullptr && c.print->parsed();
  if (!report && !print) return std::nullopt;
  int status = kExitDone;
  try {
    if (report) {
      StudyReportOptions o;
      o.databasePath = c.input;
      o.pdfPath = c.pdf;
      o.units = parseUnits(c.units);
      o.caseIds = c.cases;
      o.svgDir = c.svgDir;
      o.pngDir = c.pngDir;
      o.paper = paperOf(c);
      const StudyReportSummary s = writeStudyReport(o);
      out << c.pdf << ": " << s.cases << (s.cases == 1 ? " case, " : " cases, ") << s.pages
          << (s.pages == 1 ? " page" : " pages");
      if (!s.figureFiles.empty()) out << ", " << s.figureFiles.size() << " figure files";
      out << "\n";
    } else {
      const int pages = printFileToPdf(c.input, c.pdf, paperOf(c));
      out << c.pdf << ": " << pages << (pages == 1 ? " page" : " pages") << "\n";
    }
  } catch (const ReportUsageError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    status = kExitUsage;
  } catch (const ReportError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    status = kExitFailure;
  }
  releaseTextResources();
  return status;
}

}  // namespace rs
