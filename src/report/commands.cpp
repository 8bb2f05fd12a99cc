#include "report/commands.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "platform/exit_status.h"

#include "report/paper.h"
#include "report/printed_report.h"
#include "report/report_error.h"
#include "report/study_report.h"
#include "report/text.h"

namespace rs {

namespace {

struct ReportCommands {
  bool print = false;  // the printed report, not a study's
  std::string input;   // DB.sqlite or PRINTER.PRN
  std::string pdf;
  std::string units = "us";
  std::vector<int64_t> cases;
  std::string svgDir, pngDir;
  std::string paper;  // empty: the locale's
};

int runReportCommand(const ReportCommands& c, std::ostream& out, std::ostream& err);

Paper paperOf(const ReportCommands& c) { return c.paper.empty() ? paperFromEnvironment() : parsePaper(c.paper); }

}  // namespace

CommandRunner defineReport(CLI::App& report) {
  auto c = std::make_shared<ReportCommands>();
  report.add_option("DB", c->input, "the study's database (SQLite)")->required();
  report.add_option("--pdf", c->pdf, "the PDF to write")->required();
  report.add_option("--units", c->units, "us (ft, ft/s, ft\u00b7lb, lb: as stored) or si (m, m/s, kJ, kg)")
      ->check(CLI::IsMember({"us", "si"}, CLI::ignore_case))
      ->capture_default_str();
  report.add_option("--case", c->cases, "only these cases, in this order (case_id; default: every case)")
      ->check(CLI::PositiveNumber);
  report.add_option("--svg", c->svgDir, "also write each figure as DIR/NAME.svg");
  report.add_option("--png", c->pngDir, "also write each figure as DIR/NAME.png");
  report.add_option("--paper", c->paper, "a4 or letter (default: the locale's paper)")
      ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case));
  return [c](const CommandContext& ctx) { return runReportCommand(*c, ctx.out, ctx.err); };
}

CommandRunner definePrint(CLI::App& print) {
  auto c = std::make_shared<ReportCommands>();
  c->print = true;
  print.add_option("PRN", c->input, "the printed report file")->required();
  print.add_option("--pdf", c->pdf, "the PDF to write")->required();
  print.add_option("--paper", c->paper, "a4 or letter (default: the locale's paper)")
      ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case));
  return [c](const CommandContext& ctx) { return runReportCommand(*c, ctx.out, ctx.err); };
}

namespace {

int runReportCommand(const ReportCommands& c, std::ostream& out, std::ostream& err) {
  int status = exitDone;
  try {
    if (!c.print) {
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
    status = exitUsage;
  } catch (const ReportError& e) {
    err << "rocksim_study: " << e.what() << "\n";
    status = exitFailure;
  }
  releaseTextResources();
  return status;
}

}  // namespace

}  // namespace rs
