/*
 * Lays out the results of a rockfall run as text pages, once for the screen and once for the
 * printer. Screen pages place the cursor through Machine; printed pages can only move forward
 * through an ItemSink. Both feed the same line helpers, which draw bars and scales from a window
 * or step computed beforehand, so the two versions show the same figures. Nothing is stored here
 * between calls, but the output position carries over: summaryPageTop comes first, then
 * summaryStatistics, then bounceHeightDistribution, which goes on from the row where the
 * statistics stopped.
 */
#include "results/result_page_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/errors.h"
#include "platform/printer.h"
#include "results/statistics.h"

namespace rs {

namespace {

// The characters of the histograms and graphs, on the screen and on paper.
constexpr uint8_t axisChar = 180;   // vertical line with a tick to the left
constexpr uint8_t halfBlock = 223;  // one rock of a bounce-height bar
constexpr uint8_t fullBlock = 219;  // one filled cell of a velocity bar or a graph

// The longest bounce-height bar; a longer class shows its count after it.
constexpr int longestBar = 65;
// Graph columns shown: 1 to 59, in screen columns 10 to 68.
constexpr int firstGraphColumn = 1;
constexpr int lastGraphColumn = 59;

// Texts and fields used on the screen and on paper.
constexpr const char* analysisPointX = "ANALYSIS POINT X =";
constexpr const char* analysisPointY = " Y =";
constexpr const char* maximumVelocity = "MAXIMUM VELOCITY = ### FT./SEC.";
constexpr const char* averageVelocity = "AVERAGE VELOCITY = ### FT./SEC.";
constexpr const char* minimumVelocity = "MIMIMUM VELOCITY = ### FT./SEC.";
constexpr const char* heightDistributionTitle = "ANALYSIS POINT BOUNCE HEIGHT DISTRIBUTION";
constexpr const char* velocityDistributionTitle = "ANALYSIS POINT VELOCITY DISTRIBUTION";
constexpr const char* bounceHeightGraphTitle = "BOUNCE HEIGHT GRAPH";
constexpr const char* velocityGraphTitle = "VELOCITY GRAPH";
constexpr const char* cellPageTitle = "DATA COLLECTED AT END OF EACH CELL";
constexpr const char* frequencyCaption = "FREQUENCY";
constexpr const char* velocityCaption = "VELOCITY";
constexpr const char* distanceCaption = "HORIZONTAL DISTANCE";
// Seven columns wide, which leaves column 8 blank before the axis character that the line helpers
// put in column 9.
constexpr const char* levelField = "    ###";
// Six fields for the cell number and the five columns headed by cellHeadingLines. Moving a field
// means moving the tabs there too, and the gap in columns 45 to 55 is where cellPageNote writes.
constexpr const char* cellRowFormat = "  ##          ###           ###        ##.##           ###           ###";
constexpr const char* noRocksPassed = "   NO ROCKS PASSED POINT";
constexpr const char* xInterval = "X INTERVAL";
constexpr const char* rocksStopped = "ROCKS STOPPED";

Ext x(int v) { return static_cast<Ext>(v); }

// Where a text of `length` characters starts when centred on `centre`: centre - length / 2, an exact half
// to the even neighbour.
int centredStart(int centre, size_t length) { return cint(Ext(centre) - Ext(static_cast<long long>(length)) / 2); }

// A page title in row 2, centred; error 5 when it would start left of column 1.
void writeTitle(Machine& m, int centre, const std::string& title) {
  // With centre 40 a title of 12 characters starts in column 34. One of 78 still starts in column
  // 1; one of 79 gives 0.5, which rounds to 0 and raises the error.
  m.locate(2, centredStart(centre, title.size()));
  m.out().text(title).endLine();
}

// The first endLine closes the current line if text is still open on it, so callers that want n
// blank rows must end their text first.
void emptyLines(ItemSink& out, int n) {
  for (int i = 0; i < n; ++i) out.endLine();
}

// ---- the parts the screen pages and the printed pages share ----

// One line per bounce-height class from heightMax down to 1.
void heightClassLines(ItemSink& out, const AnalysisStats& a) {
  // Height class 0 gets no line, and with heightMax 0 nothing is drawn at all.
  for (int h = a.heightMax; h >= 1; --h) {
    out.formatted(levelField, {x(h)}).tab(9);
    out.putChar(axisChar);
    const int n = storeAt(a.heightHistogram, h);
    for (int i = 0; i < std::min(n, longestBar); ++i) out.putChar(halfBlock);
    // The count also appears at exactly 65, where the bar is still complete: 64 rocks give a bar
    // alone, 65 a full bar and the number, 80 the same 65 blocks followed by 80.
    if (n >= longestBar) out.number(x(n));
    out.endLine();
  }
}

// The frequency scale under the bounce-height bars: each number ends above a bar of that length.
void frequencyScale(ItemSink& out) {
  // Bars start in column 10, so a bar of 10 ends in column 19, and "10" written at column 18 ends
  // there as well.
  out.tab(9).text("O").tab(18).text("10").tab(28).text("20").tab(38).text("30");
  out.tab(48).text("40").tab(58).text("50").tab(68).text("60").endLine();
}

// One line per level of the velocity bars, the level in `field`, class v in column 10 + v - low.
void velocityLevelLines(ItemSink& out, const AnalysisStats& a, const VelocityWindow& w, const char* field) {
  // Text runs downwards, so the highest level comes first. Each line stands for one rock: a class
  // of 3 fills its column on levels 3, 2 and 1 only.
  for (int level = w.rowCount; level >= 1; --level) {
    out.formatted(field, {x(level)}).tab(9);
    out.putChar(axisChar);
    for (int v = w.low; v <= w.high; ++v) out.putChar(storeAt(a.speedHistogram, v) >= level ? fullBlock : ' ');
    out.endLine();
  }
}

// The speed scale: the first digit of each number under its class.
void speedScale(ItemSink& out, const VelocityWindow& w) {
  out.tab(9).number(x(w.low));
  // The middle number appears only when the window is wide enough to keep it apart from the two
  // end numbers. With low 20 and range 30, half is 15 and 35 is written at column 24, its first
  // digit in column 25, where class 35 has its bar.
  if (w.range > 10) out.tab(9 + w.half).number(x(w.low + w.half));
  out.tab(9 + w.range).number(x(w.high)).endLine();
}

// The lines of a graph: a cell is filled when the column's value exceeds the line's level.
void graphLines(ItemSink& out, const std::array<Int16, pathColumnCount>& values, const GraphScale& s) {
  // The level starts one above the largest value and the comparison is strict, so the first two
  // lines stay empty in a graph of step 1. With max 12 the levels run from 13 down to 1, and a
  // column of value 12 is filled from level 11 downwards.
  int level = s.max + 1;
  for (int line = 1; line <= s.lines; ++line) {
    out.formatted(levelField, {x(level)}).tab(9);
    out.putChar(axisChar);
    for (int c = firstGraphColumn; c <= lastGraphColumn; ++c) out.putChar(values[c] > level ? fullBlock : ' ');
    out.endLine();
    level -= s.step;
  }
}

// The distance scale under a graph: the distance of every tenth graph column, its first digit under the
// column.
void distanceScale(ItemSink& out, Single columnScale) {
  out.tab(9).text("0");
  // Graph column c stands in screen column 9 + c, so column 10 has its number written from 18 and
  // its first digit in 19. The last number belongs to column 60, one past the last column drawn. A
  // zero columnScale raises its error here, after the graph itself is out.
  for (int k = 1; k <= 6; ++k) out.tab(8 + 10 * k).number(static_cast<Ext>(distanceAtColumn(10 * k, columnScale)));
  out.endLine();
}

// The three heading lines of the cell table.
void cellHeadingLines(ItemSink& out) {
  out.tab(13).text("MAXIMUM").tab(27).text("AVERAGE").tab(39).text("STANDARD");
  out.tab(54).text("AVERAGE").tab(68).text("MAXIMUM").endLine();
  out.text(" CELL #").tab(13).text("VELOCITY").tab(27).text("VELOCITY").tab(39).text("DEVIATION");
  out.tab(54).text("BOUNCE").tab(68).text("BOUNCE").endLine();
  out.tab(13).text("(FT/SEC)").tab(27).text("(FT/SEC)").tab(39).text("VELOCITY");
  out.tab(54).text("HEIGHT (FT)").tab(68).text("HEIGHT (FT)").endLine();
}

// The figures of a cell that rocks left (exitCount at least 1), without a line break.
void cellDataRow(ItemSink& out, int i, const CellStats& c) {
  // The line stays open because the callers differ: cellDataPage may leave the last row
  // unfinished, while printTablesPage ends every row itself.
  const CellShown s = showCell(c, computeCellSummary(c));
  // The values fill the fields from left to right, so their order must follow the headings:
  // maximum, average and deviation of the velocity, then average and maximum bounce height.
  out.formatted(cellRowFormat, {x(i), x(s.exitSpeedMax), s.averageExitSpeed, s.exitSpeedDeviation, s.averageExitHeight,
                                x(s.exitHeightMax)});
}

// One line per counted interval in which rocks stopped.
void stopRows(ItemSink& out, const ResultsInput& in, const char* format) {
  // Interval j covers 10 ft, so j = 3 is listed as 30 to 40. Empty intervals are skipped, and the
  // heading may therefore stand without rows.
  for (int j = 0; j < in.derived.stopIntervalCount; ++j) {
    const int n = storeAt(in.stops.count, j);
    if (n > 0) out.formatted(format, {x(10 * j), x(10 * (j + 1))}).tab(42).number(x(n)).endLine();
  }
}

// ---- printed pages ----

// Blanks before a printed heading text: 40 - length / 2, halves to even, none when that is below 0.
int headingBlanks(size_t length) { return std::max(0, centredStart(40, length)); }

// The heading block of every printed page.
void printHeading(ItemSink& p, const ReportHeading& h) {
  emptyLines(p, 6);
  // headingBlanks counts blanks before the text, not its column: a title of 12 characters gets 34
  // blanks and starts in column 35, one further right than writeTitle would put it on the screen.
  p.skip(headingBlanks(h.title.size())).text(h.title).endLine();
  p.endLine();
  p.skip(headingBlanks(h.location.size())).text(h.location).endLine();
}

// The end of pages 2 to 5: the screen cleared, the form feed on the line of the last text.
void endResultPage(ItemSink& p, Machine& m) {
  // Callers leave their caption line open, since the form feed has to land on that line.
  m.cls();
  p.putChar(formFeed);
  p.endLine();
}

}  // namespace

// ---- scales ----

VelocityWindow velocityWindow(const AnalysisStats& a) {
  VelocityWindow w;
  w.high = a.speedMax;
  w.range = a.speedMax - a.speedMin;
  w.low = a.speedMin;
  // At most 66 classes are shown, in columns 10 to 75, and the slowest are dropped first: speeds
  // 20 to 100 have a range of 80, so the window becomes 35 to 100.
  if (w.range > 65) {
    w.range = 65;
    w.low = a.speedMax - 65;
  }
  // An odd range has its half rounded to the even neighbour: 65 gives 32, 11 gives 6.
  w.half = cint(Ext(w.range) / 2);
  // The search covers all classes from speedMin, even those cut off below low. When the fullest
  // class is one of these, the upper lines hold no bar.
  for (int v = a.speedMin; v <= a.speedMax; ++v) w.rowCount = std::max<int>(w.rowCount, storeAt(a.speedHistogram, v));
  return w;
}

namespace {

// Only the columns that graphLines draws count, so a large value outside them cannot flatten the
// graph. Starting from 0 keeps the result from going negative.
int largestShown(const std::array<Int16, pathColumnCount>& values) {
  int largest = 0;
  for (int c = firstGraphColumn; c <= lastGraphColumn; ++c) largest = std::max<int>(largest, values[c]);
  return largest;
}

}  // namespace

GraphScale bounceHeightGraphScale(const PathProfile& path) {
  GraphScale s;
  s.max = largestShown(path.heightMax);
  s.step = 1;
  while (s.max > 20 * s.step) ++s.step;
  s.lines = cint(Ext(s.step + s.max) / s.step);
  return s;
}

GraphScale velocityGraphScale(const PathProfile& path) {
  GraphScale s;
  s.max = largestShown(path.speedMax);
  // Steps are even here. With max 45, step 2 reaches only 40, so 4 is taken; last is INT(49 / 4) =
  // 12 and 9 lines remain, from level 46 down to 14.
  s.step = 2;
  while (s.max > 20 * s.step) s.step += 2;
  // The lines are counted from step up to INT((step + max) / step).
  const int last = static_cast<int>(intf(Ext(s.step + s.max) / s.step));
  // Without speeds, max 0 and step 2 give last = 1 and no lines; the lower bound keeps still
  // smaller results from becoming a negative count.
  s.lines = std::max(0, last - s.step + 1);
  return s;
}

long long distanceAtColumn(int graphColumn, Single columnScale) {
  // Tested before dividing, because a float division by zero would yield infinity, which cannot be
  // converted to an integer.
  if (columnScale.value() == 0.0f) raise(err::DivisionByZero);
  // The quotient must be rounded to float before the floor. With a columnScale of 0.1 the stored
  // float is slightly larger than 0.1, yet 10 divided by it rounds to 100 in single precision; in
  // double the floor would give 99.
  const float quotient = static_cast<float>(graphColumn) / columnScale.value();
  return static_cast<long long>(std::floor(quotient));
}

long stoppedRockCount(const ResultsInput& in) {
  long n = 0;
  // Adds up the same intervals that stopRows lists, so a sum of 0 means that page would have no
  // rows.
  for (int j = 0; j < in.derived.stopIntervalCount; ++j) n += storeAt(in.stops.count, j);
  return n;
}

// ---- screen pages ----

void summaryPageTop(Machine& m, const std::string& slopeFileName) {
  m.textMode();
  m.color(yellowOnBlue);
  m.cls();
  // Comes after cls, which would wipe the title.
  writeTitle(m, 40, slopeFileName);
}

void noRocksMessage(Machine& m) {
  m.write(10, 25, "NO ROCKS PAST ANALYSIS POINT");
  m.out().endLine();
}

void summaryStatistics(Machine& m, const ResultsInput& in) {
  // The summary is computed from the raw totals first, then showAnalysis turns it into the values
  // for display; printStatisticsPage takes the same two steps, so screen and paper agree.
  const AnalysisShown s = showAnalysis(in.analysis, computeAnalysisSummary(in.analysis, in.rock));
  ItemSink& out = m.out();
  m.locate(4, 2);
  out.text(analysisPointX).number(x(in.slope.analysisX)).text(analysisPointY);
  out.number(x(in.derived.analysisSurfaceYInt)).endLine();
  m.locate(5, 2);
  out.formatted(maximumVelocity, {x(s.speedMax)}).endLine();
  m.locate(6, 2);
  out.formatted(averageVelocity, {x(s.averageSpeed)}).endLine();
  m.locate(7, 2);
  out.formatted(minimumVelocity, {x(s.speedMin)}).endLine();
  // Goes back up to row 4 for the right-hand block. The velocity lines on the left end in column
  // 32, clear of column 37.
  m.locate(4, 37);
  out.formatted("STANDARD DEVIATION (VELOCITY) = ### FPS", {s.speedDeviation}).endLine();
  m.locate(5, 37);
  out.formatted("AVERAGE BOUNCE HEIGHT         = ### FEET", {x(s.averageHeight)}).endLine();
  m.locate(6, 37);
  out.formatted("MAXIMUM BOUNCE HEIGHT         = ### FEET", {x(s.heightMax)}).endLine();
  m.locate(7, 37);
  // Has to stay the last line written: its endLine leaves the cursor in row 8, where
  // bounceHeightDistribution begins.
  out.formatted("MAXIMUM KINETIC ENERGY = ########## FT.LBS", {s.kineticEnergy}).endLine();
}

void bounceHeightDistribution(Machine& m, const AnalysisStats& a) {
  ItemSink& out = m.out();
  out.endLine();
  out.text("    BOUNCE").skip(12).text(heightDistributionTitle).endLine();
  out.text("    HEIGHT").endLine();
  out.endLine();
  // On the summary page the classes start in row 12. With heightMax 8 they end in row 19, the
  // scale follows in row 22 and the caption in row 23; every further foot moves these down one
  // row.
  heightClassLines(out, a);
  emptyLines(out, 2);
  frequencyScale(out);
  out.tab(20).text(frequencyCaption);
}

void velocityDistributionPage(Machine& m, const ResultsInput& in) {
  ItemSink& out = m.out();
  // Writes from row 2 without clearing, as do the two graph pages and cellDataPage, so the caller
  // has to provide an empty screen.
  writeTitle(m, 40, in.slopeFileName);
  emptyLines(out, 2);
  out.tab(22).text(velocityDistributionTitle).endLine();
  emptyLines(out, 2);
  out.text("     FREQUENCY").endLine();
  out.endLine();
  // One window serves both the bars and the speed scale; computing them from different windows
  // would put the numbers under the wrong classes.
  const VelocityWindow w = velocityWindow(in.analysis);
  velocityLevelLines(out, in.analysis, w, levelField);
  out.endLine();
  speedScale(out, w);
  out.endLine();
  out.tab(15).text(velocityCaption);
}

void bounceHeightGraphPage(Machine& m, const ResultsInput& in) {
  ItemSink& out = m.out();
  writeTitle(m, 41, in.slopeFileName + " " + bounceHeightGraphTitle);
  // Shares row 2 with the title, in columns 5 to 10, and the endLine after it moves on to row 3. A
  // title of up to 60 characters, centred on 41, starts in column 11 or later and stays clear of
  // it.
  m.write(2, 5, "BOUNCE");
  out.endLine();
  out.text("    HEIGHT").endLine();
  graphLines(out, in.path.heightMax, bounceHeightGraphScale(in.path));
  out.endLine();
  distanceScale(out, in.derived.columnScale);
  out.tab(20).text(distanceCaption);
}

void velocityGraphPage(Machine& m, const ResultsInput& in) {
  ItemSink& out = m.out();
  writeTitle(m, 40, in.slopeFileName + " " + velocityGraphTitle);
  out.text("   VELOCITY").endLine();
  graphLines(out, in.path.speedMax, velocityGraphScale(in.path));
  out.endLine();
  distanceScale(out, in.derived.columnScale);
  out.tab(20).text(distanceCaption);
}

void cellDataPage(Machine& m, const ResultsInput& in, const PageVariant& variant) {
  ItemSink& out = m.out();
  writeTitle(m, 40, std::string(cellPageTitle) + " FOR " + in.slopeFileName);
  out.endLine();
  cellHeadingLines(out);
  out.endLine();
  const int cellCount = in.slope.cellCount;
  for (int i = 1; i <= cellCount; ++i) {
    const CellStats& c = storeAt(in.cellStats, i);
    // The test also protects cellDataRow, which needs at least one rock that left the cell.
    if (c.exitCount == 0) {
      if (variant.formattedEmptyCell) {
        out.formatted(std::string("  ##") + noRocksPassed, {x(i)});
      } else {
        out.number(x(i)).text(noRocksPassed);
      }
      // An empty cell's row always ends with a line break, even as the last one; breakLastCellRow
      // governs data rows only.
      out.endLine();
    } else {
      cellDataRow(out, i, c);
      // Cell 1 stands in row 8, so cell 18 reaches row 25, where another line break would scroll
      // the title up.
      if (i < cellCount || variant.breakLastCellRow) out.endLine();
    }
  }
}

void cellPageNote(Machine& m) {
  // The note goes to fixed rows 14 to 17, level with cells 7 to 10, and fits the blank columns
  // between the velocity deviation and the average bounce height. Write it after the table, whose
  // rows would otherwise run over it.
  m.write(14, 49, "SPACE");
  m.out().endLine();
  m.write(15, 49, " BAR ");
  m.out().endLine();
  m.write(16, 48, "RESUMES");
  m.out().endLine();
  m.write(17, 48, "PROGRAM");
  m.out().endLine();
}

void stoppingPlacePage(Machine& m, const ResultsInput& in, const PageVariant& variant) {
  ItemSink& out = m.out();
  // Continues from the cursor's row and neither clears nor writes a title; the caller prepares the
  // screen.
  out.endLine();
  out.tab(12).text(xInterval).tab(38).text(rocksStopped).endLine();
  if (variant.gapUnderStopHeading) out.endLine();
  stopRows(out, in, "      #### FT. TO #### FT.");
}

void stoppingPagePrompt(Machine& m) { m.write(24, 26, "PRESS SPACE BAR TO CONTINUE"); }

// ---- printed pages ----

ReportHeading reportHeading(const ResultsInput& in) {
  return ReportHeading{in.slopeFileName + "  ROCKFALL  SIMULATION", "LOCATION: " + in.slope.location};
}

void printHeaderPage(ItemSink& p, const ResultsInput& in, const ReportHeading& h) {
  printHeading(p, h);
  emptyLines(p, 3);
  const RockSpec& r = in.rock;
  const Ext weight = rockWeight(r);
  switch (r.shape) {
    case shapeCylinder:
      p.skip(4).number(weight).text("LB. CYLINDRICAL ROCKS").endLine();
      // The stored radius is doubled because the report gives diameters: 1.5 is printed as 3.
      p.skip(4).number(Ext(r.cylinderRadius) * 2).text("FT. BY").number(x(r.cylinderLength)).text("FT.").endLine();
      break;
    case shapeSphere:
      p.skip(4).number(weight).text("LB. SPHERICAL ROCKS  ").endLine();
      p.skip(4).number(Ext(r.radius) * 2).text(" FT. DIAMETER").endLine();
      break;
    default:  // the disk, and any other shape number
      p.skip(4).number(weight).text("LB. DISK SHAPED ROCKS").endLine();
      p.skip(5).text("DIAMETER =").number(Ext(r.radius) * 2).text("FT.").endLine();
      p.skip(5).text("THICKNESS =").number(r.thickness).text("FT.").endLine();
      break;
  }
  p.endLine();
  p.skip(5).formatted("NUMBER OF CELLS      ##", {x(in.slope.cellCount)}).endLine();
  p.skip(5).formatted("NUMBER OF ROCKS    ####", {x(in.settings.rockCount)}).endLine();
  p.skip(5).formatted("ANALYSIS POSITION  #### FT.", {x(in.slope.analysisX)}).endLine();
  p.endLine();
  p.skip(5).formatted("INITIAL Y ZONE ... #### FT. TO #### FT.", {x(in.slope.startYLow), x(in.slope.startYHigh)});
  // The first endLine closes the zone's row, the second leaves an empty one.
  p.endLine();
  p.endLine();
  p.skip(5).formatted("INITIAL X VELOCITY ### FT./SEC.", {in.settings.startVX}).endLine();
  p.skip(5).formatted("INITIAL Y VELOCITY ### FT./SEC.", {in.settings.startVY}).endLine();
  emptyLines(p, 3);
  p.skip(11).text("SURFACE").skip(5).text("TANGENTIAL").skip(5).text("NORM. COEF.").skip(4).text("BEGINNING");
  p.skip(6).text("ENDING").endLine();
  p.text(" CELL #   ROUGHNESS    COEFFICIENT    RESTITUTION       X,Y           X,Y").endLine();
  // From 14 cells on, the table starts directly under its headings, which saves a line on the
  // page.
  if (in.slope.cellCount < 14) p.endLine();
  for (int i = 1; i <= in.slope.cellCount; ++i) {
    const SlopeCell& c = in.slope.cell(i);
    p.formatted("   ##        #.#          .##            .##        #### ,####    #### ,####",
                {x(i), c.roughness, c.tangentialCoeff, c.normalCoeff, x(c.beginX), x(c.beginY), x(c.endX), x(c.endY)});
    p.endLine();
  }
  // Every cell row has already been ended, so this form feed stands on a line of its own. The page
  // has no Machine and leaves the screen as it is.
  p.putChar(formFeed);
  p.endLine();
}

void printStatisticsPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h) {
  const AnalysisShown s = showAnalysis(in.analysis, computeAnalysisSummary(in.analysis, in.rock));
  printHeading(p, h);
  emptyLines(p, 4);
  p.skip(5).text(analysisPointX).number(x(in.slope.analysisX)).text(analysisPointY);
  p.number(x(in.derived.analysisSurfaceYInt));
  // Paper cannot go back up as summaryStatistics does, so each line carries its left and right
  // figure together. The left velocity texts end in column 36, before the tab to 41.
  p.tab(41).formatted("STANDARD DEVIATION (VELOCITY)  = ### FPS", {s.speedDeviation}).endLine();
  p.skip(5).formatted(maximumVelocity, {x(s.speedMax)});
  p.tab(41).formatted("AVERAGE BOUNCE HEIGHT  = ### FEET", {x(s.averageHeight)}).endLine();
  p.skip(5).formatted(averageVelocity, {x(s.averageSpeed)});
  p.tab(41).formatted("MAXIMUM BOUNCE HEIGHT  = ### FEET", {x(s.heightMax)}).endLine();
  p.skip(5).formatted(minimumVelocity, {x(s.speedMin)});
  p.tab(41).formatted("MAX KINETIC ENERGY = ########## FT.LBS.", {s.kineticEnergy}).endLine();
  emptyLines(p, 3);
  p.text("     BOUNCE").skip(10).text(heightDistributionTitle).endLine();
  p.text("     HEIGHT").endLine();
  p.endLine();
  heightClassLines(p, in.analysis);
  emptyLines(p, 2);
  frequencyScale(p);
  p.tab(20).text(frequencyCaption);
  endResultPage(p, m);
}

void printVelocityDistributionPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h) {
  printHeading(p, h);
  emptyLines(p, 4);
  p.skip(22).text(velocityDistributionTitle).endLine();
  emptyLines(p, 2);
  p.text("    FREQUENCY").endLine();
  p.endLine();
  const VelocityWindow w = velocityWindow(in.analysis);
  // One blank fewer than on the screen; the bars still begin in column 10 because the axis is
  // placed by tab, not by the width of this field.
  velocityLevelLines(p, in.analysis, w, "   ###");
  p.endLine();
  speedScale(p, w);
  p.endLine();
  p.tab(15).text(velocityCaption);
  endResultPage(p, m);
}

void printBounceHeightGraphPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h) {
  printHeading(p, h);
  emptyLines(p, 4);
  p.skip(30).text(bounceHeightGraphTitle).endLine();
  emptyLines(p, 2);
  p.text("   BOUNCE").endLine();
  p.text("   HEIGHT").endLine();
  p.endLine();
  // The scale comes from the same function as on the screen, so both graphs have equal steps and
  // line counts.
  graphLines(p, in.path.heightMax, bounceHeightGraphScale(in.path));
  emptyLines(p, 2);
  distanceScale(p, in.derived.columnScale);
  p.tab(20).text(distanceCaption);
  endResultPage(p, m);
}

void printVelocityGraphPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h) {
  printHeading(p, h);
  emptyLines(p, 4);
  // tab names the column, so this title starts in column 34, whereas skip(30) on the bounce-height
  // page makes its title start in column 31.
  p.tab(34).text(velocityGraphTitle).endLine();
  p.endLine();
  p.text("   VELOCITY").endLine();
  p.endLine();
  graphLines(p, in.path.speedMax, velocityGraphScale(in.path));
  p.endLine();
  distanceScale(p, in.derived.columnScale);
  p.tab(20).text(distanceCaption);
  endResultPage(p, m);
}

void printTablesPage(ItemSink& p, Machine& m, const ResultsInput& in, const ReportHeading& h) {
  printHeading(p, h);
  emptyLines(p, 5);
  p.skip(23).text(cellPageTitle).endLine();
  emptyLines(p, 2);
  cellHeadingLines(p);
  p.endLine();
  for (int i = 1; i <= in.slope.cellCount; ++i) {
    const CellStats& c = storeAt(in.cellStats, i);
    if (c.exitCount == 0) {
      p.tab(3).number(x(i)).text(noRocksPassed);
    } else {
      cellDataRow(p, i, c);
    }
    // Ends data rows and empty-cell rows alike; no PageVariant applies on paper.
    p.endLine();
  }
  emptyLines(p, 2);
  // The heading is printed even when no rock stopped, since stopRows then simply adds nothing.
  p.tab(12).text(xInterval).tab(38).text(rocksStopped).endLine();
  p.endLine();
  stopRows(p, in, "      #### FT. TO ####");
  // endResultPage is not used here because no caption line is open and the report's last page
  // sends two form feeds, each on its own line.
  m.cls();
  p.putChar(formFeed);
  p.endLine();
  p.putChar(formFeed);
  p.endLine();
}

}  // namespace rs
