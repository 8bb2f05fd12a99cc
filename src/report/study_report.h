#pragma once
// The study report: first a summary (what the study ran, the contents, a row per case of its design figures,
// the spread between runs, the study file and the slopes' cells); then per case a title block, the slope to
// scale with its kept trajectories, the envelopes along the slope, the detail at each named collector and the
// analysis position, the runout, the ditch and fence designs and the runs that ended with an error. As a PDF
// with an outline (a bookmark per case and section), and each figure as a file of its own on request.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/paper.h"
#include "report/study_data.h"
#include "report/units.h"

namespace rs {

struct StudyReportOptions {
  std::string databasePath;
  std::string pdfPath;
  UnitSystem units = UnitSystem::us;
  std::vector<int64_t> caseIds;  // empty: every case
  std::string svgDir;            // empty: no SVG files
  std::string pngDir;            // empty: no PNG files
  Paper paper = Paper::a4;
};

struct StudyReportSummary {
  int pages = 0;
  int cases = 0;
  std::vector<std::string> figureFiles;  // the SVG and PNG files written
};

// Writes the report. A ReportError when the database is not a study's or a file cannot be written.
StudyReportSummary writeStudyReport(const StudyReportOptions& options);

// An input or a position as the report writes it (measured figures take report/digits.h): four significant
// digits, never an exponent, no trailing zeros after the point (2.000 as 2, 172.50 as 172.5), "-0" as 0.
std::string formatShort(double value);

// The x beyond which at most `fraction` of the rocks travel: the first runout point whose fraction
// beyond is at or below it; none when more than that leave the slope or travel past its last point.
std::optional<double> runoutDistance(const std::vector<RunoutPoint>& runout, double fraction);

}  // namespace rs
