#pragma once
// The single result pages on the screen and on the printer, and the scales they compute. The order in
// which they are shown, the waits between them and the menu are in results_flow.cpp.
#include <array>
#include <string>

#include "platform/items.h"
#include "platform/machine.h"
#include "results/results_input.h"

namespace rs {

// How the demonstration's pages differ from the interactive program's.
struct PageVariant {
  // A cell no rock left: "  ##   NO ROCKS PASSED POINT" (the number formatted) instead of the plain
  // number followed by "   NO ROCKS PASSED POINT".
  bool formattedEmptyCell = false;
  // Every cell row ends with a line break; otherwise the last data row does not, so that a full table
  // does not scroll.
  bool breakLastCellRow = false;
  // An empty row between the stopping-place heading and its rows.
  bool gapUnderStopHeading = false;
  // The stopping-place page is left out when no rock stopped within the counted intervals.
  bool stopPageOnlyWithStops = false;
};

inline constexpr PageVariant interactivePages{};
inline constexpr PageVariant demonstrationPages{true, true, true, true};

// ---- scales ----

// The classes shown on the velocity distribution page and the number of its lines.
struct VelocityWindow {
  int low = 0, high = 0, range = 0, half = 0;
  int rowCount = 0;  // the largest class count from speedMin to speedMax
};
VelocityWindow velocityWindow(const AnalysisStats& a);

// The bars of a graph page: the step between lines, the largest value (at least 0) and the number of
// lines; the first line stands for max + 1, each next one for step less.
struct GraphScale {
  int step = 1, max = 0, lines = 0;
};
GraphScale bounceHeightGraphScale(const PathProfile& path);
GraphScale velocityGraphScale(const PathProfile& path);

// The horizontal distance written under graph column 10k: INT(10k / columnScale), divided in single
// precision.
long long distanceAtColumn(int graphColumn, Single columnScale);

// Rocks stopped within the intervals the stopping-place page lists.
long stoppedRockCount(const ResultsInput& in);

// ---- screen pages ----

// Text screen, yellow on blue with a green border, cleared; the file name centred in row 2.
void summaryPageTop(Machine& m, const std::string& slopeFileName);
// The page's message when no rock passed the analysis position.
void noRocksMessage(Machine& m);
// The statistics in rows 4 to 7 (passCount at least 1), the cursor left at row 8.
void summaryStatistics(Machine& m, const ResultsInput& in);
// The bounce-height distribution from the cursor's row on (row 8 of the summary page).
void bounceHeightDistribution(Machine& m, const AnalysisStats& a);
void velocityDistributionPage(Machine& m, const ResultsInput& in);
void bounceHeightGraphPage(Machine& m, const ResultsInput& in);
void velocityGraphPage(Machine& m, const ResultsInput& in);
void cellDataPage(Machine& m, const ResultsInput& in, const PageVariant& variant);
// "SPACE" / " BAR " / "RESUMES" / "PROGRAM" beside the cell table.
void cellPageNote(Machine& m);
void stoppingPlacePage(Machine& m, const ResultsInput& in, const PageVariant& variant);
void stoppingPagePrompt(Machine& m);

// ---- printed pages ----

// The two heading texts of every printed page, built when a report begins.
struct ReportHeading {
  std::string title;     // the file name followed by "  ROCKFALL  SIMULATION"
  std::string location;  // "LOCATION: " followed by the slope's location
};
ReportHeading reportHeading(const ResultsInput& in);

// Page 1: the rock, the run settings and the slope table.
void printHeaderPage(ItemSink& p, const ResultsInput& in, const ReportHeading& h);
// Pages 2 to 6; each clears the screen `m` just before its form feed.
void printStatisticsPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h);
void printVelocityDistributionPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h);
void printBounceHeightGraphPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h);
void printVelocityGraphPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h);
void printTablesPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h);

}  // namespace rs
