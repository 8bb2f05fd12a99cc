#include "report/study_report.h"
#include "engine/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "platform/output_file.h"
#include "report/digits.h"
#include "report/draw_text.h"
#include "report/figures.h"
#include "report/report_error.h"
#include "report/text.h"
#include "studydb/upgrade.h"

namespace rs {

namespace {

constexpr double kMargin = 48;            // pt, all round
constexpr double kEnvelopeBlockPt = 240;  // pt, the row of envelopes with its caption (three lines)
const Font kStudyTitleFont{15, true, false};
const Font kCaseTitleFont{11.5, true, false};
const Font kHeadingFont{10.5, true, false};
const Font kBodyFont{8.5, false, false};
const Font kBodyBold{8.5, true, false};
const Font kFooterFont{7, false, false};

std::string xText(double x) {
  // Collector positions: whole feet or one decimal (172.5).
  char buf[32];
  if (std::abs(x - std::round(x)) < 1e-9)
    std::snprintf(buf, sizeof buf, "%.0f", x);
  else
    std::snprintf(buf, sizeof buf, "%g", x);
  return buf;
}

// The pages of the report as they fill: a cursor down the page, a new page when a block does not fit.
class PageFlow {
 public:
  PageFlow(PdfDocument& pdf, PaperSize size) : pdf_(pdf), size_(size) {}
  cairo_t* cr() { return pdf_.context(); }
  double left() const { return kMargin; }
  double width() const { return size_.widthPt - 2 * kMargin; }
  double y() const { return y_; }
  void advance(double h) { y_ += h; }
  // Makes room for a block of height h: a new page when it does not fit below the cursor.
  void need(double h) {
    if (!open_ || (y_ + h > bottom() && y_ > kMargin + 1)) newPage();
  }
  void newPage() {
    if (open_) endPage();
    open_ = true;
    y_ = kMargin;
  }
  void setFooter(const std::string& footer) { footer_ = footer; }
  // The page the cursor is on (1-based): the one the next block goes on once need() made room for it.
  int page() const { return pages_ + (open_ ? 1 : 0); }
  // The height left below the cursor on this page.
  double room() const { return bottom() - y_; }
  int finish() {
    if (open_) endPage();
    return pages_;
  }

 private:
  double bottom() const { return size_.heightPt - kMargin; }
  void endPage() {
    ++pages_;
    cairo_set_source_rgb(cr(), 0.35, 0.35, 0.35);
    drawText(cr(), size_.widthPt / 2, size_.heightPt - kMargin + 14, footer_ + " \u2014 page " + std::to_string(pages_),
             kFooterFont, Align::centre);
    pdf_.endPage();
    open_ = false;
  }
  PdfDocument& pdf_;
  PaperSize size_;
  double y_ = kMargin;
  bool open_ = false;
  int pages_ = 0;
  std::string footer_;
};

// Where the report's parts fall: learnt by a first pass that lays the report out without keeping it, and
// given to the contents of the pass that writes it.
struct PageMap {
  std::map<int64_t, int> casePages;  // case id -> its first page
  int inputPage = 0;
};

struct Report {
  const StudyData& data;
  const Units units;
  const StudyReportOptions& options;
  PageFlow& flow;
  StudyReportSummary& summary;
  PdfDocument& pdf;
  const bool layoutOnly;  // the first pass: no figure files, no outline
  const PageMap& known;   // the pages of the first pass (empty in it)
  PageMap pages;          // the pages of this pass
  int caseMark = 0;       // the outline entry of the case being written

  // An outline entry (bookmark) opening the page the cursor is on.
  int mark(int parent, const std::string& title) { return layoutOnly ? 0 : pdf.addOutline(parent, title, flow.page()); }

  cairo_t* cr() { return flow.cr(); }

  void line(const std::string& text, const Font& font, double gapAfter = 2) {
    const double h = wrappedHeight(cr(), text, font, flow.width());
    flow.need(h);
    cairo_set_source_rgb(cr(), 0, 0, 0);
    drawWrapped(cr(), flow.left(), flow.y(), text, font, flow.width());
    flow.advance(h + gapAfter);
  }

  // A figure at the cursor, and in its own files when asked.
  void figure(const Figure& fig) {
    flow.need(fig.heightPt);
    drawFigureWithTitle(cr(), Box{flow.left(), flow.y(), fig.widthPt, fig.heightPt}, fig);
    flow.advance(fig.heightPt + 8);
    exportFigure(fig);
  }

  // Figures of the same height in one row, each its share of the width, and the caption under them on the
  // same page.
  void figureRow(const std::vector<Figure>& figs, const std::string& caption = "") {
    if (figs.empty()) return;
    const double h = figs.front().heightPt;
    flow.need(h + (caption.empty() ? 0 : 8 + wrappedHeight(cr(), caption, kBodyFont, flow.width())));
    const double w = flow.width() / static_cast<double>(figs.size());
    for (std::size_t i = 0; i < figs.size(); ++i) {
      drawFigureWithTitle(cr(), Box{flow.left() + w * static_cast<double>(i), flow.y(), w - 6, h}, figs[i]);
      exportFigure(figs[i]);
    }
    flow.advance(h + 8);
    if (!caption.empty()) line(caption, kBodyFont, 8);
  }

  // A figure file may not take the place of the database the report is made from.
  void checkFigureFile(const std::string& dir, const Figure& fig, const char* ext) const {
    const std::string path = (std::filesystem::path(dir) / (fig.fileStem + ext)).string();
    if (sameFile(path, options.databasePath))
      throw ReportUsageError(path + " is the same file as the database " + options.databasePath +
                             "; nothing more was written");
  }

  void exportFigure(Figure fig) {
    if (layoutOnly) return;
    if (!fig.fileTitle.empty()) fig.title = fig.fileTitle;
    if (!options.svgDir.empty()) checkFigureFile(options.svgDir, fig, ".svg");
    if (!options.pngDir.empty()) checkFigureFile(options.pngDir, fig, ".png");
    if (!options.svgDir.empty()) {
      writeFigureSvg(fig, options.svgDir);
      summary.figureFiles.push_back((std::filesystem::path(options.svgDir) / (fig.fileStem + ".svg")).string());
    }
    if (!options.pngDir.empty()) {
      writeFigurePng(fig, options.pngDir);
      summary.figureFiles.push_back((std::filesystem::path(options.pngDir) / (fig.fileStem + ".png")).string());
    }
  }

  std::string len(double ft) const { return formatShort(units.length(ft)) + " " + units.lengthUnit(); }

  // A rock's value: its distribution when the case draws it, else the value.
  std::string rockValue(const ReportCase& c, const char* name, const std::string& fixed) const {
    const ReportDraw* d = c.drawOf(name);
    return d ? drawText(*d, units) : fixed;
  }

  // Measured figures with their units, in the digits of digits.h.
  std::string speedText(double fps) const {
    return formatMeasure(units.speed(fps), Measure::speed) + " " + units.speedUnit();
  }
  std::string heightText(double ft) const {
    return formatMeasure(units.length(ft), Measure::height) + " " + units.lengthUnit();
  }
  // An energy; in a US report with the kJ the fence standard states it in.
  std::string energyText(double ftLb) const {
    std::string t = formatMeasure(units.energy(ftLb), Measure::energy) + " " + units.energyUnit();
    if (units.system() == UnitSystem::us)
      t += " (" + formatMeasure(Units(UnitSystem::si).energy(ftLb), Measure::energy) + " kJ)";
    return t;
  }
  static std::string shareText(double percent) { return formatMeasure(percent, Measure::share) + " %"; }
  static std::string shareOf(int64_t part, int64_t whole) {
    return shareText(whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  }

  std::string rockText(const ReportCase& c) const {
    std::string t = c.shape;
    bool drawn = false;
    for (const char* name : {"diameter_ft", "length_ft", "thickness_ft", "density_pcf"})
      drawn |= c.drawOf(name) != nullptr;
    if (c.diameterFt) t += ", diameter " + rockValue(c, "diameter_ft", len(*c.diameterFt));
    const std::optional<int> shape = shapeOf(c.shape);
    if (shape == shapeCylinder && c.lengthFt) t += ", length " + rockValue(c, "length_ft", len(*c.lengthFt));
    if (shape == shapeDisk && c.thicknessFt) t += ", thickness " + rockValue(c, "thickness_ft", len(*c.thicknessFt));
    t += ", density " +
         rockValue(c, "density_pcf", formatShort(units.density(c.densityPcf)) + " " + units.densityUnit());
    // A weight in lb; in SI the same quantity is the rock's mass in kg. A drawn rock's is that of the rock of
    // the distributions' centres.
    t += std::string(units.system() == UnitSystem::si ? ", mass " : ", weight ") +
         formatMeasure(units.weight(c.weightLb), Measure::mass) + " " + units.weightUnit() +
         (drawn ? " (a rock of the centre values)" : "");
    return t;
  }

  // The drawn values that are neither the rock's nor the start velocity's, as "cell 5 normal coefficient:
  // normal, mean 0.2, ... per run; ...".
  std::string otherDrawsText(const ReportCase& c) const {
    std::string t;
    for (const ReportDraw& d : c.draws) {
      static const char* const shown[] = {"diameter_ft", "length_ft",    "thickness_ft",
                                          "density_pcf", "start_vx_fps", "start_vy_fps"};
      if (std::find(std::begin(shown), std::end(shown), d.name) != std::end(shown)) continue;
      t += (t.empty() ? "" : "; ") + drawLabel(d.name) + ": " + drawText(d, units);
    }
    return t;
  }

  std::string unitsText() const {
    return std::string(units.name()) + " (" + units.lengthUnit() + ", " + units.speedUnit() + ", " +
           units.energyUnit() + ", " + units.weightUnit() + ")";
  }

  std::string studyTitle() const {
    return data.info.title.empty() ? std::filesystem::path(data.databasePath).filename().string() : data.info.title;
  }

  // A case's start velocity: the distribution of each drawn component, else the study's (its file's, or the
  // default it took); none when the study recorded none.
  std::optional<std::string> caseStartVelocity(const ReportCase& c) const {
    const ReportDraw* vx = c.drawOf("start_vx_fps");
    const ReportDraw* vy = c.drawOf("start_vy_fps");
    if (!vx && !vy) {
      if (!data.info.startVxFps || !data.info.startVyFps) return std::nullopt;
      return startVelocityText();
    }
    auto part = [&](const ReportDraw* d, const std::optional<double>& fixed) {
      return d       ? drawText(*d, units)
             : fixed ? formatShort(units.speed(*fixed)) + " " + units.speedUnit()
                     : std::string("\u2013");
    };
    return "x " + part(vx, data.info.startVxFps) + "; y " + part(vy, data.info.startVyFps);
  }

  std::string startVelocityText() const {
    return "x " + formatShort(units.speed(*data.info.startVxFps)) + ", y " +
           formatShort(units.speed(*data.info.startVyFps)) + " " + units.speedUnit();
  }

  // Rows of a key in bold and its value, wrapped beside it.
  void keyValues(const std::vector<std::pair<std::string, std::string>>& rows) {
    constexpr double valueX = 95;
    for (const auto& [key, value] : rows) {
      const double h = wrappedHeight(cr(), value, kBodyFont, flow.width() - valueX) + 1.5;
      flow.need(h);
      cairo_set_source_rgb(cr(), 0, 0, 0);
      drawText(cr(), flow.left(), flow.y(), key, kBodyBold);
      drawWrapped(cr(), flow.left() + valueX, flow.y(), value, kBodyFont, flow.width() - valueX);
      flow.advance(h);
    }
    flow.advance(8);
  }

  void titleBlock(const ReportCase& c) {
    const StudyInfo& info = data.info;
    line(studyTitle(), kStudyTitleFont, 4);
    line(caseTitle(c), kCaseTitleFont, 6);
    int64_t rocksPerRun = c.runs.empty() ? 0 : c.runs.front().rocks;
    const bool sameRocks =
        std::all_of(c.runs.begin(), c.runs.end(), [&](const ReportRun& r) { return r.rocks == rocksPerRun; });
    std::string runsText = std::to_string(c.runs.size()) + (c.runs.size() == 1 ? " run \u00d7 " : " runs \u00d7 ") +
                           (sameRocks ? std::to_string(rocksPerRun) : std::string("varying")) +
                           " rocks = " + std::to_string(c.rocks()) + " rocks";
    std::string seedText = "\u2013";
    if (!c.runs.empty()) {
      seedText = std::to_string(c.runs.front().seed);
      if (c.runs.size() > 1)
        seedText += " to " + std::to_string(c.runs.back().seed) + " (run r starts at the study seed + r)";
    } else if (info.seed) {
      seedText = std::to_string(*info.seed);
    }
    std::vector<std::pair<std::string, std::string>> rows = {
        {"Slope file", c.slope},         {"Location", c.location}, {"Rock", rockText(c)},
        {"Runs \u00d7 rocks", runsText}, {"Seed", seedText},
    };
    if (const std::optional<std::string> v = caseStartVelocity(c)) rows.push_back({"Start velocity", *v});
    if (const std::string other = otherDrawsText(c); !other.empty()) rows.push_back({"Drawn", other});
    rows.push_back({"Analysis position", "x = " + len(c.analysisXFt)});
    if (!c.offSlope.empty()) {
      std::string xs;
      bool fence = false;
      for (const OffSlopeCollector& k : c.offSlope) {
        xs += (xs.empty() ? "x = " : ", ") + len(k.xFt);
        if (k.role != "plain" || !k.name.empty())
          xs += " (" + (k.role == "plain" ? std::string() : k.role + (k.name.empty() ? "" : " ")) +
                (k.name.empty() ? std::string() : "\u201c" + k.name + "\u201d") + ")";
        fence = fence || k.role == "fence";
      }
      rows.push_back({"Off the slope", xs + ": collectors of the study file beyond this slope's ends, not measured" +
                                           (fence ? std::string("; a fence there has no design values") : "")});
    }
    keyValues(rows);
  }

  std::string caseTitle(const ReportCase& c) const {
    return "Case " + std::to_string(c.caseId) + ": " + c.slope + " \u2014 " + c.location;
  }

  std::string stem(const ReportCase& c, const std::string& what) const {
    return "case" + std::to_string(c.caseId) + "-" + what;
  }

  void slopeFigure(const ReportCase& c) {
    SlopeDrawing s;
    s.xLabel = std::string("x (") + units.lengthUnit() + ")";
    s.yLabel = std::string("elevation (") + units.lengthUnit() + ")";
    s.problem = c.slopeShape.problem;
    const auto& cells = c.slopeShape.cells;
    double xSpan = 1, ySpan = 1;
    if (!cells.empty()) {
      s.surface.emplace_back(units.length(cells.front().beginXFt), units.length(cells.front().beginYFt));
      double lo = cells.front().beginYFt, hi = lo;
      for (const ReportCell& cell : cells) {
        s.surface.emplace_back(units.length(cell.endXFt), units.length(cell.endYFt));
        s.cellNumberAt.emplace_back(units.length((cell.beginXFt + cell.endXFt) / 2),
                                    units.length((cell.beginYFt + cell.endYFt) / 2));
        lo = std::min({lo, cell.beginYFt, cell.endYFt});
        hi = std::max({hi, cell.beginYFt, cell.endYFt});
      }
      hi = std::max({hi, c.slopeShape.startYLowFt, c.slopeShape.startYHighFt});
      s.startX = units.length(cells.front().beginXFt);
      s.startYLow = units.length(c.slopeShape.startYLowFt);
      s.startYHigh = units.length(c.slopeShape.startYHighFt);
      xSpan = std::max(1.0, cells.back().endXFt - cells.front().beginXFt);
      ySpan = std::max(1.0, hi - lo);
    }
    for (double x : detailCollectors(data.info, c))
      if (std::abs(x - c.analysisXFt) > 1e-9) s.collectors.emplace_back(units.length(x), formatShort(units.length(x)));
    s.analysisX = units.length(c.analysisXFt);
    for (const ReportPath& p : c.paths) {
      Points pts;
      for (const auto& [x, y] : p.points) pts.emplace_back(units.length(x), units.length(y));
      s.paths.push_back(std::move(pts));
    }
    // As tall as the slope's proportions ask, within limits.
    const double plotW = flow.width() - 56;
    // No taller than leaves room for the envelopes and their caption below it on the case's first page.
    const double tallest = std::clamp(flow.room() - 50 - 8 - kEnvelopeBlockPt, 110.0, 320.0);
    const double height = std::clamp(plotW * (ySpan * 1.1) / (xSpan * 1.08), 110.0, tallest) + 50;
    const std::string kept = c.paths.empty()       ? std::string("no kept trajectories")
                             : c.paths.size() == 1 ? std::string("1 kept trajectory")
                                                   : std::to_string(c.paths.size()) + " kept trajectories";
    figure(Figure{stem(c, "slope"), "Slope to scale: cells, start zone, collectors and " + kept, flow.width(), height,
                  [s](cairo_t* cr, const Box& b) { drawSlope(cr, b, s); },
                  "Case " + std::to_string(c.caseId) + ", " + c.slope + ": slope to scale with " + kept});
  }

  // Speed, bounce height and energy along the slope: the runs' largest values in each of the slope's
  // columns (the largest of all runs, and the median of the runs' own), with the 95th percentile of the
  // crossings at each collector.
  void envelopes(const ReportCase& c) {
    struct Quantity {
      const char* what;
      const char* title;
      const char* name;
      const Percentiles CollectorSummary::*field;
      double ProfileSpan::*largest;
      double ProfileSpan::*median;
      bool energy;
      double (Units::*convert)(double) const;
      const char* (Units::*unit)() const;
    };
    const Quantity quantities[] = {
        {"speed-envelope", "Speed", "speed", &CollectorSummary::speed, &ProfileSpan::speedMaxFps,
         &ProfileSpan::speedMedianFps, false, &Units::speed, &Units::speedUnit},
        {"height-envelope", "Bounce height", "bounce height", &CollectorSummary::height, &ProfileSpan::heightMaxFt,
         &ProfileSpan::heightMedianFt, false, &Units::length, &Units::lengthUnit},
        {"energy-envelope", "Energy", "kinetic energy", &CollectorSummary::energy, nullptr, nullptr, true,
         &Units::energy, &Units::energyUnit},
    };
    const bool profile =
        std::any_of(c.profile.begin(), c.profile.end(), [](const ProfileSpan& p) { return p.runs > 0; });
    const bool manyRuns = c.runs.size() > 1;
    std::vector<Figure> figs;
    for (const Quantity& q : quantities) {
      LineChart chart;
      chart.xLabel = std::string("x (") + units.lengthUnit() + ")";
      chart.yLabel = std::string(q.name) + " (" + (units.*q.unit)() + ")";
      auto conv = [&](double v) { return (units.*q.convert)(v); };
      if (profile) {
        // Steps over the columns; a column no run sampled breaks the line.
        auto steps = [&](bool largest, const Colour& colour, double width, bool dashed, const std::string& label) {
          std::vector<Series> out;
          bool open = false;
          for (const ProfileSpan& p : c.profile) {
            std::optional<double> v;
            if (p.runs > 0)
              v = q.energy ? (largest ? p.energyMaxFtlb : p.energyMedianFtlb)
                           : std::optional<double>(p.*(largest ? q.largest : q.median));
            if (!v) {
              open = false;
              continue;
            }
            if (!open) out.push_back(Series{{}, colour, width, dashed, false, out.empty() ? label : ""});
            open = true;
            out.back().points.emplace_back(units.length(p.xFromFt), conv(*v));
            out.back().points.emplace_back(units.length(p.xToFt), conv(*v));
          }
          return out;
        };
        for (Series& s : steps(true, palette::maximum, 1.2, false, "largest")) chart.series.push_back(std::move(s));
        if (manyRuns)
          for (Series& s : steps(false, palette::median, 0.9, true, "median")) chart.series.push_back(std::move(s));
        Series p95{{}, palette::p95, 1.1, false, true, "95 % at collectors", false};
        for (const CollectorSummary& s : c.collectors)
          if (const auto& v = (s.*q.field).value[2]) p95.points.emplace_back(units.length(s.xFt), conv(*v));
        if (!p95.points.empty()) chart.series.push_back(p95);
      } else {
        Series max{{}, palette::maximum, 1.3, false, true, "maximum"};
        Series p95{{}, palette::p95, 1.1, true, true, "95th percentile"};
        for (const CollectorSummary& s : c.collectors) {
          const Percentiles& p = s.*q.field;
          if (p.value[5]) max.points.emplace_back(units.length(s.xFt), conv(*p.value[5]));
          if (p.value[2]) p95.points.emplace_back(units.length(s.xFt), conv(*p.value[2]));
        }
        chart.series = {max, p95};
      }
      Figure fig{stem(c, q.what),
                 std::string(q.title) + " envelope",
                 flow.width() / 3 - 6,
                 180,
                 [chart](cairo_t* cr, const Box& b) { drawLineChart(cr, b, chart); },
                 std::string(q.title) + " along the slope, case " + std::to_string(c.caseId) + ": the runs' largest " +
                     q.name + " in each column of the slope"};
      figs.push_back(std::move(fig));
    }
    figureRow(figs, profile ? std::string("Largest: the largest value of all runs in each of the run's 60 columns of "
                                          "the slope's length (speed and height as the run keeps them, in whole "
                                          "ft/s and ft; the height of the lowest point, sampled while faster than "
                                          "4 ft/s; the energy at the same samples)") +
                                  (manyRuns ? "; median: the median of the runs' own largest" : "") +
                                  "; dots: the 95th percentile of the rocks' crossings at each collector."
                            : std::string("At the collectors only: no run kept its values along the slope."));
  }

  void percentileTable(const CollectorSummary& s) {
    const double h = textHeight(cr(), kBodyFont) + 2;
    flow.need(h * 5 + 6);  // the head and up to four rows together
    const double x0 = flow.left();
    const double col0 = 130;
    const double colW = (flow.width() - col0) / 6;
    const char* heads[] = {"50 %", "90 %", "95 %", "98 %", "99 %", "max"};
    cairo_set_source_rgb(cr(), 0, 0, 0);
    drawText(cr(), x0, flow.y(), "percentile", kBodyBold);
    for (int i = 0; i < 6; ++i)
      drawText(cr(), x0 + col0 + colW * (i + 1) - 6, flow.y(), heads[i], kBodyBold, Align::right);
    flow.advance(h);
    cairo_set_line_width(cr(), 0.5);
    cairo_move_to(cr(), x0, flow.y() - 1);
    cairo_line_to(cr(), x0 + flow.width(), flow.y() - 1);
    cairo_stroke(cr());
    struct Row {
      std::string label;
      const Percentiles& p;
      double (Units::*convert)(double) const;
      Measure kind;
      const Units& in;
    };
    const Units si(UnitSystem::si);
    std::vector<Row> rows = {
        {std::string("speed (") + units.speedUnit() + ")", s.speed, &Units::speed, Measure::speed, units},
        {std::string("bounce height (") + units.lengthUnit() + ")", s.height, &Units::length, Measure::height, units},
        {std::string("kinetic energy (") + units.energyUnit() + ")", s.energy, &Units::energy, Measure::energy, units},
    };
    // The fence standard states energies in kJ: a US report gives them too.
    if (units.system() == UnitSystem::us)
      rows.push_back({"kinetic energy (kJ)", s.energy, &Units::energy, Measure::energy, si});
    for (const Row& r : rows) {
      drawText(cr(), x0, flow.y(), r.label, kBodyFont);
      for (int i = 0; i < 6; ++i) {
        const std::string v =
            r.p.value[i] ? formatMeasure((r.in.*r.convert)(*r.p.value[i]), r.kind) : std::string("\u2013");
        drawText(cr(), x0 + col0 + colW * (i + 1) - 6, flow.y(), v, kBodyFont, Align::right);
      }
      flow.advance(h);
    }
    flow.advance(6);
  }

  void collectorSection(const ReportCase& c, double x) {
    const CollectorSummary* sum = nullptr;
    for (const CollectorSummary& s : c.collectors)
      if (std::abs(s.xFt - x) < 1e-6) sum = &s;
    const double histH = 140;
    const bool analysis = std::abs(x - c.analysisXFt) < 1e-9;
    const std::string heading = (analysis ? "Analysis position, x = " : "Collector at x = ") + len(x);
    if (sum == nullptr) {
      line(heading, kHeadingFont, 3);
      mark(caseMark, heading);
      line("No summary of this collector is stored.", kBodyFont, 8);
      return;
    }
    // Two wholes, each named: every rock released, and (beyond the toe) the rocks that reached it.
    std::string passed = "Passed: " + std::to_string(sum->passes) + " of the " + std::to_string(sum->rocks) +
                         " rocks released (" + shareOf(sum->passes, sum->rocks) + ")";
    if (c.catchment && x >= c.catchment->toeXFt && c.catchment->reachingToe > 0)
      passed += "; " + std::to_string(sum->passes) + " of the " + std::to_string(c.catchment->reachingToe) +
                " that reached the toe (" + shareOf(sum->passes, c.catchment->reachingToe) + ")";
    std::vector<std::string> texts = {passed};
    if (analysis) {
      const std::string measured =
          "Measured where each rock really is at x, after any bounce short of it. Of the runs' own analysis "
          "figures (measured at the first 0.1 s step past x, on its parabola), ";
      const auto& from = data.info.upgradedFrom;
      texts.push_back(from && *from < studydb::belowSurfaceCountedSince
                          ? measured + "the program that wrote this database (schema version " + std::to_string(*from) +
                                ") did not count how many lay below the surface line."
                          : measured + std::to_string(c.analysisBelowSurface) + " lay below the surface line.");
    }
    texts.push_back(
        "The bounce height is that of the rock's lowest point above the surface line; its centre is one radius "
        "higher.");
    // The section whole on one page: heading, texts, histograms and the percentile table (a head and a row
    // per quantity, the kJ one in US reports).
    double height = textHeight(cr(), kHeadingFont) + 3 + histH + 8;
    for (const std::string& t : texts) height += wrappedHeight(cr(), t, kBodyFont, flow.width()) + 4;
    const int tableRows = units.system() == UnitSystem::us ? 5 : 4;
    height += (textHeight(cr(), kBodyFont) + 2) * tableRows + 6;
    flow.need(height);
    line(heading, kHeadingFont, 3);
    mark(caseMark, heading);
    for (std::size_t i = 0; i < texts.size(); ++i) line(texts[i], kBodyFont, i + 1 == texts.size() ? 4 : 2);
    const auto found = c.passesAt.find(x);
    const std::vector<ReportPass> none;
    const std::vector<ReportPass>& passes = found == c.passesAt.end() ? none : found->second;
    struct H {
      const char* what;
      const char* title;
      std::string label;
      double (Units::*convert)(double) const;
      double ReportPass::*field;
    };
    const H hists[] = {
        {"speed", "Speed", std::string("speed (") + units.speedUnit() + ")", &Units::speed, &ReportPass::speedFps},
        {"height", "Bounce height", std::string("bounce height (") + units.lengthUnit() + ")", &Units::length,
         &ReportPass::heightFt},
        {"energy", "Kinetic energy", std::string("kinetic energy (") + units.energyUnit() + ")", &Units::energy,
         &ReportPass::energyFtLb},
    };
    const double w = flow.width() / 3;
    const std::string where = " at x = " + len(x) + ", case " + std::to_string(c.caseId);
    std::vector<Figure> figs;
    for (int i = 0; i < 3; ++i) {
      Histogram hist;
      hist.xLabel = hists[i].label;
      hist.emptyText = "no rock passed";
      for (const ReportPass& p : passes) hist.values.push_back((units.*hists[i].convert)(p.*hists[i].field));
      Figure fig{stem(c, "x" + xText(x) + "-" + hists[i].what),
                 hists[i].title,
                 w - 6,
                 histH,
                 [hist](cairo_t* cr, const Box& b) { drawHistogram(cr, b, hist); },
                 hists[i].title + where};
      figs.push_back(std::move(fig));
    }
    figureRow(figs);
    percentileTable(*sum);
  }

  void runoutSection(const ReportCase& c) {
    LineChart chart;
    chart.xLabel = std::string("x (") + units.lengthUnit() + ")";
    chart.yLabel = "fraction of rocks beyond x";
    chart.yMax = 1;
    Series s{{}, palette::ink, 1.3, false, false, ""};
    for (const RunoutPoint& p : c.runout) s.points.emplace_back(units.length(p.xFt), p.fractionBeyond);
    chart.series = {s};
    chart.levels = {{0.05, "5 %"}, {0.01, "1 %"}};
    flow.need(175 + 8 + 2 * (textHeight(cr(), kBodyFont) + 6));  // the figure and its two lines
    mark(caseMark, "Runout");
    auto pct = [](double fraction) { return shareText(100 * fraction); };
    std::string text = "No runout is stored: no rock of this case was recorded.", leftText;
    if (!c.runout.empty()) {
      text.clear();
      // The share beyond the slope's last x is the share that left the slope over its end.
      const double left = c.runout.back().fractionBeyond;
      chart.beyond = BeyondBar{left, palette::leftSlope, "left the slope", pct(left)};
      if (left >= 1 - 1e-12)
        chart.note =
            "Every rock left the slope beyond its end (x = " + len(c.runout.back().xFt) + "): none stopped on it.";
      for (auto [fraction, name, colour] :
           {std::tuple{0.05, "5 %", palette::p95}, std::tuple{0.01, "1 %", palette::maximum}}) {
        const std::optional<double> x = runoutDistance(c.runout, fraction);
        if (x) {
          chart.markers.push_back({units.length(*x), colour, std::string(name) + ": " + formatShort(units.length(*x))});
          text += std::string(name) + " of the rocks released travel beyond x = " + len(*x) + ".  ";
        } else {
          text += std::string("More than ") + name + " of the rocks released travel beyond the slope's last x (" +
                  len(c.runout.back().xFt) + ").  ";
        }
      }
      leftText = pct(left) +
                 " of the rocks left the slope beyond its end (the bar at the right); the dashed lines "
                 "are the 5 % and 1 % levels.";
    }
    figure(Figure{stem(c, "runout"), "Runout: the fraction of rocks that stopped beyond x or left the slope",
                  flow.width(), 175, [chart](cairo_t* cr, const Box& b) { drawLineChart(cr, b, chart); },
                  "Runout, case " + std::to_string(c.caseId) + ": the fraction of rocks beyond x"});
    line(text, kBodyFont, leftText.empty() ? 6 : 1);
    if (!leftText.empty()) line(leftText, kBodyFont, 6);
    endpointFigure(c);
  }

  // Where the rocks ended: a histogram of the stopping places along the slope, with those that left it.
  void endpointFigure(const ReportCase& c) {
    Histogram h;
    h.xLabel = std::string("x where the rock stopped (") + units.lengthUnit() + ")";
    h.emptyText =
        c.stopsKept ? "no rock stopped on the slope" : "the database keeps no stopping places (record = \"summary\")";
    for (double x : c.stopXsFt) h.values.push_back(units.length(x));
    if (!c.slopeShape.cells.empty())
      h.span =
          std::pair{units.length(c.slopeShape.cells.front().beginXFt), units.length(c.slopeShape.cells.back().endXFt)};
    if (c.catchment) {
      h.markers.push_back({units.length(c.catchment->toeXFt), palette::startZone, "toe"});
      if (c.catchment->ditchEdgeXFt)
        h.markers.push_back({units.length(*c.catchment->ditchEdgeXFt), palette::analysis, "ditch edge"});
    }
    if (c.stopsKept)
      h.beyond = BeyondBar{static_cast<double>(c.leftSlope), palette::leftSlope, "left the slope",
                           std::to_string(c.leftSlope)};
    figure(Figure{stem(c, "endpoints"), "Where the rocks stopped, and how many left the slope", flow.width(), 150,
                  [h](cairo_t* cr, const Box& b) { drawHistogram(cr, b, h); },
                  "Stopping places, case " + std::to_string(c.caseId) + ": rocks per class of x"});
  }

  void errorSection(const ReportCase& c) {
    flow.need(60);
    line("Runs that ended with an error", kHeadingFont, 3);
    std::vector<const ReportRun*> failed;
    for (const ReportRun& r : c.runs)
      if (r.status != "done") failed.push_back(&r);
    if (failed.empty()) {
      line("None: every run of this case ended without an error.", kBodyFont, 8);
      return;
    }
    const double h = textHeight(cr(), kBodyFont) + 2;
    const double cols[] = {0, 40, 110, 160, 200};
    auto row = [&](const std::string(&cells)[5], const Font& font) {
      const double messageW = flow.width() - cols[4];
      const double rowH = std::max(h, wrappedHeight(cr(), cells[4], font, messageW) + 2);
      flow.need(rowH);
      cairo_set_source_rgb(cr(), 0, 0, 0);
      for (int i = 0; i < 4; ++i) drawText(cr(), flow.left() + cols[i], flow.y(), cells[i], font);
      drawWrapped(cr(), flow.left() + cols[4], flow.y(), cells[4], font, messageW);
      flow.advance(rowH);
    };
    row({"run", "seed", "at rock", "error", "message"}, kBodyBold);
    for (const ReportRun* r : failed)
      row({std::to_string(r->runIndex), std::to_string(r->seed),
           r->errorRock ? std::to_string(*r->errorRock) : "\u2013",
           r->errorCode ? std::to_string(*r->errorCode) : "\u2013", r->errorMessage},
          kBodyFont);
    flow.advance(8);
  }

  void caseReport(const ReportCase& c) {
    flow.newPage();
    flow.setFooter((data.info.title.empty() ? std::string("Study report") : data.info.title) + " \u2014 case " +
                   std::to_string(c.caseId));
    pages.casePages[c.caseId] = flow.page();
    caseMark = mark(0, caseTitle(c) + ", " + rockShort(c));
    titleBlock(c);
    slopeFigure(c);
    envelopes(c);
    for (double x : detailCollectors(data.info, c)) collectorSection(c, x);
    runoutSection(c);
    ditchSection(c);
    fenceSection(c);
    errorSection(c);
  }

  enum class Spread { tight, fill };

  // A table of text cells: the first row its head (bold; "\n" breaks a head cell into lines), the first
  // column left-aligned and the others right-aligned. Each column is as wide as its widest cell with a gap
  // before the next, so that no two cells touch; `fill` shares the rest of the page's width among the
  // columns. A table too wide for the page is set in smaller type until it fits. A table that runs onto a
  // new page repeats its head there.
  void table(const std::vector<std::vector<std::string>>& rows, Spread spread) {
    if (rows.empty()) return;
    constexpr double gap = 10;  // pt, at least, between the cells of two columns
    std::size_t columns = 0;
    for (const auto& r : rows) columns = std::max(columns, r.size());
    auto split = [](const std::string& cell) {
      std::vector<std::string> lines;
      std::size_t from = 0;
      for (std::size_t at; (at = cell.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(cell.substr(from, at - from));
      lines.push_back(cell.substr(from));
      return lines;
    };
    Font body = kBodyFont, bold = kBodyBold;
    std::vector<double> widths(columns, 0);
    for (double size = kBodyFont.sizePt; size >= 5.99; size -= 0.5) {
      body.sizePt = bold.sizePt = size;
      std::fill(widths.begin(), widths.end(), 0.0);
      for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < rows[r].size(); ++i)
          for (const std::string& l : split(rows[r][i]))
            widths[i] = std::max(widths[i], textWidth(cr(), l, r == 0 ? bold : body));
      double total = gap * static_cast<double>(columns - 1);
      for (double w : widths) total += w;
      if (total <= flow.width()) break;
    }
    double total = gap * static_cast<double>(columns - 1);
    for (double w : widths) total += w;
    const double extra =
        spread == Spread::fill ? std::max(0.0, flow.width() - total) / static_cast<double>(columns) : 0.0;
    std::vector<double> starts(columns, 0);  // each column's left edge, from the table's
    for (std::size_t i = 1; i < columns; ++i) starts[i] = starts[i - 1] + widths[i - 1] + extra + gap;
    const double tableWidth = starts.back() + widths.back() + extra;
    const double h = textHeight(cr(), body) + 2;
    std::size_t headLines = 1;
    for (const std::string& cell : rows[0]) headLines = std::max(headLines, split(cell).size());
    const double headH = h * static_cast<double>(headLines);
    auto drawRow = [&](const std::vector<std::string>& row, const Font& font) {
      double rowLines = 1;
      for (std::size_t i = 0; i < row.size(); ++i) {
        const std::vector<std::string> lines = split(row[i]);
        rowLines = std::max(rowLines, static_cast<double>(lines.size()));
        for (std::size_t k = 0; k < lines.size(); ++k) {
          const double y = flow.y() + h * static_cast<double>(k);
          if (i == 0)
            drawText(cr(), flow.left(), y, lines[k], font);
          else
            drawText(cr(), flow.left() + starts[i] + widths[i] + extra, y, lines[k], font, Align::right);
        }
      }
      flow.advance(h * rowLines);
    };
    auto drawHead = [&]() {
      cairo_set_source_rgb(cr(), 0, 0, 0);
      drawRow(rows[0], bold);
      cairo_set_line_width(cr(), 0.5);
      cairo_move_to(cr(), flow.left(), flow.y() - 1);
      cairo_line_to(cr(), flow.left() + tableWidth, flow.y() - 1);
      cairo_stroke(cr());
    };
    flow.need(headH + h * std::min<double>(static_cast<double>(rows.size() - 1), 4) + 4);
    drawHead();
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const int page = flow.page();
      flow.need(h);
      if (flow.page() != page) drawHead();
      cairo_set_source_rgb(cr(), 0, 0, 0);
      drawRow(rows[r], body);
    }
    flow.advance(6);
  }

  // A width or a distance from the toe, to 0.1 of the unit.
  std::string optLen(const std::optional<double>& ft, const char* none = "beyond the slope") const {
    return ft ? formatMeasure(units.length(*ft), Measure::width) + " " + units.lengthUnit() : std::string(none);
  }

  // Ditch design, as the catchment design guide presents it: of the rocks that reach the toe, the share
  // retained within each distance from it.
  void ditchSection(const ReportCase& c) {
    if (!c.catchment) return;
    const ReportCatchment& k = *c.catchment;
    flow.need(textHeight(cr(), kHeadingFont) + 340);  // the section whole: texts, figure, widths
    line("Ditch design (toe at x = " + len(k.toeXFt) + ")", kHeadingFont, 3);
    mark(caseMark, "Ditch design");
    line(std::to_string(k.reachingToe) + " of the " + std::to_string(k.rocks) + " rocks released reached the toe (" +
             shareOf(k.reachingToe, k.rocks) + "); " + std::to_string(k.leftSlope) + " of them left the slope.",
         kBodyFont, 2);
    line(
        "Retained: the rocks that reached the toe and came to rest within the distance from it (a rock that left "
        "the slope is retained nowhere on it). Shares below are of the rocks that reached the toe.",
        kBodyFont, 4);
    LineChart chart;
    chart.xLabel = std::string("distance from the toe (") + units.lengthUnit() + ")";
    chart.yLabel = "% of the arriving rocks retained";
    chart.yMax = 100;
    Series curve{{}, palette::ink, 1.3, false, false, ""};
    for (const auto& [d, pct] : k.curve) curve.points.emplace_back(units.length(d), pct);
    chart.series = {curve};
    chart.levels = {{95, "95 %"}, {99, "99 %"}};
    if (k.widthsFt[2]) chart.markers.push_back({units.length(*k.widthsFt[2]), palette::p95, "W95"});
    if (k.ditchEdgeXFt)
      chart.markers.push_back({units.length(*k.ditchEdgeXFt - k.toeXFt), palette::analysis, "ditch edge"});
    figure(Figure{stem(c, "retention"), "Cumulative percentage retained against distance from the toe", flow.width(),
                  175, [chart](cairo_t* cr, const Box& b) { drawLineChart(cr, b, chart); },
                  "Retention, case " + std::to_string(c.caseId) + ": % of the rocks reaching the toe retained"});
    std::vector<std::vector<std::string>> rows = {{"retains", "width from the toe"}};
    const char* names[] = {"50 %", "90 %", "95 %", "99 %"};
    for (int i = 0; i < 4; ++i) rows.push_back({names[i], optLen(k.widthsFt[i])});
    table(rows, Spread::tight);
    line("First impact beyond the toe, from the toe: median " + optLen(k.impactP50Ft) + ", 90 % " +
             optLen(k.impactP90Ft) + ", largest " + optLen(k.impactMaxFt) + ".",
         kBodyFont, 2);
    if (k.w95Runs > 1)
      line("Between runs, each run's own W95 lies from " + optLen(k.w95RunMinFt) + " to " + optLen(k.w95RunMaxFt) +
               " (" + std::to_string(k.w95Runs) + " runs): the wider that spread, the more rocks the study needs.",
           kBodyFont, 2);
    if (k.ditchEdgeXFt && k.retainedAtDitchEdgePct) {
      line("The ditch edge at x = " + len(*k.ditchEdgeXFt) + " (" + len(*k.ditchEdgeXFt - k.toeXFt) +
               " from the toe) retains " + shareText(*k.retainedAtDitchEdgePct) + " of the rocks that reach the toe.",
           kBodyFont, 8);
    }
  }

  // Fence design after EAD 340059-00-0106 and UNI 11211-4 (study/design.h gives the method).
  void fenceSection(const ReportCase& c) {
    for (const ReportFence& f : c.fences) {
      flow.need(textHeight(cr(), kHeadingFont) + 250);  // the section whole: both tables
      const std::string heading =
          "Fence design at x = " + len(f.xFt) + (f.name.empty() ? std::string() : " (" + f.name + ")");
      line(heading, kHeadingFont, 3);
      mark(caseMark, heading);
      const std::string p = std::to_string(f.percentile) + "th percentile";
      table({{"characteristic value (" + std::to_string(f.passes) + " crossings)", "value"},
             {"translational speed v_t, " + p, speedText(f.speedFps)},
             {"passing height of the centre h_t, " + p, heightText(f.heightCentreFt)},
             {"passing height of the lowest point, " + p, heightText(f.heightLowestFt)},
             {"kinetic energy, 95th / 98th percentile",
              energyText(f.energyP95Ftlb) + " / " + energyText(f.energyP98Ftlb)},
             {"of it translational / rotational (95th percentile each)",
              energyText(f.translationalP95Ftlb) + " / " + energyText(f.rotationalP95Ftlb)}},
            Spread::fill);
      line(
          "The passing height of the centre is the one the fence standard asks for; that of the lowest point is "
          "the bounce height of the collectors (the centre less one radius).",
          kBodyFont, 2);
      if (f.runsCrossed > 1)
        line("Between runs, each run's own " + p + " lies from " + speedText(f.speedRunMinFps) + " to " +
                 speedText(f.speedRunMaxFps) + " (speed) and from " + heightText(f.heightRunMinFt) + " to " +
                 heightText(f.heightRunMaxFt) + " (centre height), over " + std::to_string(f.runsCrossed) +
                 " runs: the wider that spread, the more rocks the study needs.",
             kBodyFont, 6);
      // The design values in the units the standard states them in, whatever the report's.
      auto si = [](double v, Measure kind, const char* unit) { return formatMeasure(v, kind) + " " + unit; };
      char gammas[96], massFactors[96], border[48], melText[64], selText[64], nominal[32];
      std::snprintf(gammas, sizeof gammas, "γTr %.2f · γDp %.2f", f.gammaTr, f.gammaDp);
      std::snprintf(massFactors, sizeof massFactors, " (γVol %.2f · γγ %.2f on ", f.gammaVol, f.gammaGamma);
      std::snprintf(border, sizeof border, " (f_min %.2f m)", f.freeBorderM);
      std::snprintf(melText, sizeof melText, "class %lld (MEL ≥ ", static_cast<long long>(f.melClass));
      std::snprintf(selText, sizeof selText, "class %lld (SEL ≥ ", static_cast<long long>(f.selClass));
      std::snprintf(nominal, sizeof nominal, "%.1f m", f.nominalHeightM);
      char gammaMel[32], gammaSel[32];
      std::snprintf(gammaMel, sizeof gammaMel, ", γE %.1f)", f.gammaEMel);
      std::snprintf(gammaSel, sizeof gammaSel, ", γE %.1f)", f.gammaESel);
      table({{"design value", "value"},
             {"design speed v_d = v_t · " + std::string(gammas), si(f.designSpeedMs, Measure::speed, "m/s")},
             {"design mass m_d",
              si(f.designMassKg, Measure::mass, "kg") + massFactors + si(f.massKg, Measure::mass, "kg") + ")"},
             {"design energy E_d = ½ m_d v_d²", si(f.designEnergyKJ, Measure::energy, "kJ")},
             {"design height h_d = h_t · γTr · γDp + f_min", si(f.designHeightM, Measure::height, "m") + border},
             {"energy class designed on MEL", melText + si(f.requiredMelKJ, Measure::energy, "kJ") + gammaMel},
             {"energy class designed on SEL", selText + si(f.requiredSelKJ, Measure::energy, "kJ") + gammaSel},
             {"nominal height h_N ≥ h_d", nominal}},
            Spread::fill);
    }
  }

  // The rock of a case in a few words: its diameter, and its shape when it is not a sphere.
  // The rock by its diameter, or the diameter's distribution (and its shape when it is not a sphere).
  std::string rockShort(const ReportCase& c) const {
    const ReportDraw* drawn = c.drawOf("diameter_ft");
    return (c.shape == "sphere" ? std::string() : c.shape + " ") + (drawn          ? drawShort(*drawn, units)
                                                                    : c.diameterFt ? len(*c.diameterFt)
                                                                                   : "");
  }

  // The report's first pages: what the study ran, the contents, a row per case of the figures a design
  // signs off, how far the runs agree, and the input (the study file and the slopes' cells).
  void frontPages() {
    flow.newPage();
    flow.setFooter(studyTitle() + " \u2014 summary");
    mark(0, "Summary");
    line(studyTitle(), kStudyTitleFont, 2);
    line("Study summary", kCaseTitleFont, 6);
    const StudyInfo& info = data.info;
    std::vector<std::pair<std::string, std::string>> rows = {
        {"Study file", info.studyFile.empty() ? std::string("\u2013") : info.studyFile},
        {"Cases", std::to_string(data.cases.size())},
    };
    if (info.seed) rows.push_back({"Seed", std::to_string(*info.seed) + " (run r of a case starts at the seed + r)"});
    // The cases' start velocity when they share it (a drawn one as its distribution), else each case's own.
    if (!data.cases.empty()) {
      const std::optional<std::string> first = caseStartVelocity(data.cases.front());
      const bool same = std::all_of(data.cases.begin(), data.cases.end(),
                                    [&](const ReportCase& c) { return caseStartVelocity(c) == first; });
      if (!same)
        rows.push_back({"Start velocity", "differs between the cases: see each case"});
      else if (first)
        rows.push_back({"Start velocity", *first});
    }
    rows.push_back({"Program", info.version.empty() ? std::string("\u2013") : info.version});
    rows.push_back({"Date", info.date.empty() ? std::string("\u2013") : info.date});
    rows.push_back({"Database", std::filesystem::path(data.databasePath).filename().string() +
                                    (info.upgradedFrom
                                         ? " (upgraded from schema version " + std::to_string(*info.upgradedFrom) + ")"
                                         : std::string())});
    rows.push_back({"Units", unitsText()});
    keyValues(rows);
    contents();
    designTable();
    spreadTable();
    inputTables();
  }

  // Each case and the page it begins on (known from the layout pass).
  void contents() {
    line("Contents", kHeadingFont, 3);
    std::vector<std::vector<std::string>> rows = {{"case", "page"}};
    auto pageOf = [](int page) { return page > 0 ? std::to_string(page) : std::string(); };
    for (const ReportCase& c : data.cases) {
      const auto found = known.casePages.find(c.caseId);
      rows.push_back({caseTitle(c) + ", " + rockShort(c) + ", " + std::to_string(c.rocks()) + " rocks",
                      pageOf(found == known.casePages.end() ? 0 : found->second)});
    }
    rows.push_back({"Input: the study file and the slopes' cells", pageOf(known.inputPage)});
    table(rows, Spread::fill);
  }

  // A row per case (and per fence): the figures a design signs off.
  void designTable() {
    line("Design figures", kHeadingFont, 3);
    line(
        "to toe: the share of the rocks released that reached the toe. at edge: the share of the rocks that "
        "reached the toe retained within the ditch edge. W95, W99: the widths from the toe that retain 95 and "
        "99 % of the rocks reaching it (\u201cbeyond\u201d: not retained on the slope). At each fence: the 95th "
        "percentile speed v95 and passing height of the centre h95, the 95th and 98th percentile kinetic energy, "
        "the design energy E_d and height h_d in the units the fence standard states them in.",
        kBodyFont, 4);
    const std::string l = units.lengthUnit(), v = units.speedUnit(), e = units.energyUnit();
    std::vector<std::vector<std::string>> rows = {{"case\nslope, rock", "to toe\n%", "at edge\n%", "W95\n" + l,
                                                   "W99\n" + l, "fence\n", "v95\n" + v, "h95\n" + l, "E95\n" + e,
                                                   "E98\n" + e, "E_d\nkJ", "h_d\nm"}};
    auto width = [&](const std::optional<double>& ft) {
      return ft ? formatMeasure(units.length(*ft), Measure::width) : std::string("beyond");
    };
    auto pct = [](std::optional<double> p) { return p ? formatMeasure(*p, Measure::share) : std::string("\u2013"); };
    for (const ReportCase& c : data.cases) {
      std::vector<std::string> first = {std::to_string(c.caseId) + " " + c.slope + ", " + rockShort(c)};
      if (c.catchment) {
        const ReportCatchment& k = *c.catchment;
        first.push_back(pct(k.rocks > 0 ? std::optional<double>(100.0 * static_cast<double>(k.reachingToe) /
                                                                static_cast<double>(k.rocks))
                                        : std::nullopt));
        first.push_back(pct(k.retainedAtDitchEdgePct));
        first.push_back(width(k.widthsFt[2]));
        first.push_back(width(k.widthsFt[3]));
      } else {
        first.insert(first.end(), {"\u2013", "\u2013", "\u2013", "\u2013"});
      }
      if (c.fences.empty()) {
        first.insert(first.end(), {"\u2013", "", "", "", "", "", ""});
        rows.push_back(first);
      }
      for (size_t i = 0; i < c.fences.size(); ++i) {
        const ReportFence& f = c.fences[i];
        std::vector<std::string> row = i == 0 ? first : std::vector<std::string>{"", "", "", "", ""};
        row.insert(row.end(),
                   {f.name.empty() ? formatShort(units.length(f.xFt)) : f.name,
                    formatMeasure(units.speed(f.speedFps), Measure::speed),
                    formatMeasure(units.length(f.heightCentreFt), Measure::height),
                    formatMeasure(units.energy(f.energyP95Ftlb), Measure::energy),
                    formatMeasure(units.energy(f.energyP98Ftlb), Measure::energy),
                    formatMeasure(f.designEnergyKJ, Measure::energy), formatMeasure(f.designHeightM, Measure::height)});
        rows.push_back(row);
      }
    }
    table(rows, Spread::fill);
  }

  // How far the runs of each case agree: the smallest and largest of the runs' own W95, v95 and h95, and
  // that range as a share of the case's figure over all its runs.
  void spreadTable() {
    line("Spread between runs", kHeadingFont, 3);
    line(
        "Each run's own W95 and, at each fence, its own 95th percentile speed and centre height: the smallest and "
        "the largest over the runs, and that range in % of the case's figure. Runs that agree within a few per "
        "cent say the study has rocks enough; a wide spread asks for more rocks per run or more runs.",
        kBodyFont, 4);
    const std::string l = units.lengthUnit(), v = units.speedUnit();
    std::vector<std::vector<std::string>> rows = {{"case\nslope, rock", "runs\n", "W95\n" + l, "range\n%", "fence\n",
                                                   "runs\n", "v95\n" + v, "range\n%", "h95\n" + l, "range\n%"}};
    auto range = [](double lo, double hi, double whole) {
      return whole > 0 ? formatMeasure(100.0 * (hi - lo) / whole, Measure::share) : std::string("\u2013");
    };
    bool any = false;
    for (const ReportCase& c : data.cases) {
      std::vector<std::string> first = {std::to_string(c.caseId) + " " + c.slope + ", " + rockShort(c)};
      if (c.catchment && c.catchment->w95Runs > 1) {
        const ReportCatchment& k = *c.catchment;
        first.push_back(std::to_string(k.w95Runs));
        first.push_back(formatMeasure(units.length(k.w95RunMinFt), Measure::width) + "\u2013" +
                        formatMeasure(units.length(k.w95RunMaxFt), Measure::width));
        first.push_back(k.widthsFt[2] ? range(k.w95RunMinFt, k.w95RunMaxFt, *k.widthsFt[2]) : "\u2013");
      } else {
        first.insert(first.end(), {"\u2013", "\u2013", "\u2013"});
      }
      std::vector<std::vector<std::string>> fenceRows;
      for (const ReportFence& f : c.fences) {
        if (f.runsCrossed < 2) continue;
        fenceRows.push_back({f.name.empty() ? formatShort(units.length(f.xFt)) : f.name, std::to_string(f.runsCrossed),
                             formatMeasure(units.speed(f.speedRunMinFps), Measure::speed) + "\u2013" +
                                 formatMeasure(units.speed(f.speedRunMaxFps), Measure::speed),
                             range(f.speedRunMinFps, f.speedRunMaxFps, f.speedFps),
                             formatMeasure(units.length(f.heightRunMinFt), Measure::height) + "\u2013" +
                                 formatMeasure(units.length(f.heightRunMaxFt), Measure::height),
                             range(f.heightRunMinFt, f.heightRunMaxFt, f.heightCentreFt)});
      }
      if (first[1] == "\u2013" && fenceRows.empty()) continue;
      any = true;
      if (fenceRows.empty()) fenceRows.push_back({"\u2013", "", "", "", "", ""});
      for (std::size_t i = 0; i < fenceRows.size(); ++i) {
        std::vector<std::string> row = i == 0 ? first : std::vector<std::string>{"", "", "", ""};
        row.insert(row.end(), fenceRows[i].begin(), fenceRows[i].end());
        rows.push_back(row);
      }
    }
    if (any)
      table(rows, Spread::fill);
    else
      line("No case has two runs with a toe or a fence to compare.", kBodyFont, 8);
  }

  // The input: the study file as it ran, and each slope's cells with their coordinates and coefficients.
  void inputTables() {
    flow.need(120);
    pages.inputPage = flow.page();
    mark(0, "Input");
    line("Input: the study file", kHeadingFont, 3);
    if (data.info.studyText.empty()) {
      line("The database holds no study file text.", kBodyFont, 6);
    } else {
      const Font mono{7.5, false, true};
      std::istringstream in(data.info.studyText);
      for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        line(l.empty() ? std::string(" ") : l, mono, 0.5);
      }
      flow.advance(6);
    }
    line("Input: the slopes' cells", kHeadingFont, 3);
    std::set<std::string> shown;
    for (const ReportCase& c : data.cases) {
      if (!shown.insert(c.slope).second || c.slopeShape.cells.empty()) continue;
      flow.need(60);
      line(c.slope + " \u2014 " + c.location, kBodyBold, 2);
      const std::string l = units.lengthUnit();
      std::vector<std::vector<std::string>> rows = {{"cell", "begin x\n" + l, "begin y\n" + l, "end x\n" + l,
                                                     "end y\n" + l, "roughness\n" + l, "tangential\ncoefficient",
                                                     "normal\ncoefficient"}};
      int i = 0;
      for (const ReportCell& k : c.slopeShape.cells)
        rows.push_back({std::to_string(++i), formatShort(units.length(k.beginXFt)),
                        formatShort(units.length(k.beginYFt)), formatShort(units.length(k.endXFt)),
                        formatShort(units.length(k.endYFt)), formatShort(units.length(k.roughnessFt)),
                        formatShort(k.tangentialCoeff), formatShort(k.normalCoeff)});
      table(rows, Spread::fill);
    }
  }
};

}  // namespace

std::string formatShort(double value) {
  if (!std::isfinite(value)) return "\u2013";
  // Four significant digits, never an exponent, no trailing zeros after the point, "-0" as 0.
  const double magnitude = std::abs(value);
  int decimals = 0;
  if (magnitude > 0) decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(magnitude))), 0, 6);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  if (text.find_first_not_of("-0.") == std::string::npos) return "0";
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::optional<double> runoutDistance(const std::vector<RunoutPoint>& runout, double fraction) {
  for (const RunoutPoint& p : runout)
    if (p.fractionBeyond <= fraction + 1e-12) return p.xFt;
  return std::nullopt;
}

StudyReportSummary writeStudyReport(const StudyReportOptions& options) {
  if (sameFile(options.pdfPath, options.databasePath))
    throw ReportUsageError(options.pdfPath + " is the same file as the database " + options.databasePath +
                           "; nothing was written");
  const StudyData data = loadStudy(options.databasePath, options.caseIds);
  StudyReportSummary summary;
  const PaperSize size = paperSize(options.paper);
  PdfDocument pdf(options.pdfPath, size);
  pdf.setTitle(data.info.title.empty() ? "Study report" : data.info.title);
  // A first pass lays the report out to learn the pages its contents name; the second writes it.
  PageMap known;
  {
    PdfDocument layout(size);
    PageFlow flow(layout, size);
    StudyReportSummary ignored;
    Report pass{data, Units(options.units), options, flow, ignored, layout, true, known, {}};
    pass.frontPages();
    for (const ReportCase& c : data.cases) pass.caseReport(c);
    flow.finish();
    known = pass.pages;
  }
  PageFlow flow(pdf, size);
  Report report{data, Units(options.units), options, flow, summary, pdf, false, known, {}};
  report.frontPages();
  for (const ReportCase& c : data.cases) report.caseReport(c);
  summary.pages = flow.finish();
  summary.cases = static_cast<int>(data.cases.size());
  pdf.finish();
  return summary;
}

}  // namespace rs
