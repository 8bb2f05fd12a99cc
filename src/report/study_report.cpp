#include "report/study_report.h"
#include "engine/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/output_file.h"
#include "report/draw_text.h"
#include "report/figures.h"
#include "report/report_error.h"
#include "report/text.h"

namespace rs {

namespace {

constexpr double kMargin = 48;  // pt, all round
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

struct Report {
  const StudyData& data;
  const Units units;
  const StudyReportOptions& options;
  PageFlow& flow;
  StudyReportSummary& summary;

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

  // Figures of the same height in one row, each its share of the width.
  void figureRow(const std::vector<Figure>& figs) {
    if (figs.empty()) return;
    const double h = figs.front().heightPt;
    flow.need(h);
    const double w = flow.width() / static_cast<double>(figs.size());
    for (std::size_t i = 0; i < figs.size(); ++i) {
      drawFigureWithTitle(cr(), Box{flow.left() + w * static_cast<double>(i), flow.y(), w - 6, h}, figs[i]);
      exportFigure(figs[i]);
    }
    flow.advance(h + 8);
  }

  // A figure file may not take the place of the database the report is made from.
  void checkFigureFile(const std::string& dir, const Figure& fig, const char* ext) const {
    const std::string path = (std::filesystem::path(dir) / (fig.fileStem + ext)).string();
    if (sameFile(path, options.databasePath))
      throw ReportUsageError(path + " is the same file as the database " + options.databasePath +
                             "; nothing more was written");
  }

  void exportFigure(Figure fig) {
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
         formatShort(units.weight(c.weightLb)) + " " + units.weightUnit() +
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

  void titleBlock(const ReportCase& c) {
    const StudyInfo& info = data.info;
    line(info.title.empty() ? std::filesystem::path(data.databasePath).filename().string() : info.title,
         kStudyTitleFont, 4);
    line("Case " + std::to_string(c.caseId) + ": " + c.slope + " \u2014 " + c.location, kCaseTitleFont, 6);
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
    const ReportDraw* vx = c.drawOf("start_vx_fps");
    const ReportDraw* vy = c.drawOf("start_vy_fps");
    if (vx || vy) {
      auto part = [&](const ReportDraw* d, const std::optional<double>& fixed) {
        return d       ? drawText(*d, units)
               : fixed ? formatShort(units.speed(*fixed)) + " " + units.speedUnit()
                       : std::string("–");
      };
      rows.push_back({"Start velocity", "x " + part(vx, info.startVxFps) + "; y " + part(vy, info.startVyFps)});
    } else if (info.startVxFps && info.startVyFps) {
      rows.push_back({"Start velocity", "x " + formatShort(units.speed(*info.startVxFps)) + ", y " +
                                            formatShort(units.speed(*info.startVyFps)) + " " + units.speedUnit()});
    }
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
    rows.push_back({"Program", info.version.empty() ? std::string("\u2013") : info.version});
    rows.push_back({"Date", info.date.empty() ? std::string("\u2013") : info.date});
    rows.push_back({"Database", std::filesystem::path(data.databasePath).filename().string()});
    rows.push_back({"Units", unitsText()});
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
    const double height = std::clamp(plotW * (ySpan * 1.1) / (xSpan * 1.08), 110.0, 320.0) + 50;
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
    figureRow(figs);
    if (profile)
      line(std::string("Largest: the largest value of all runs in each of the run's 60 columns of the slope's "
                       "length (speed and height as the run keeps them, in whole ft/s and ft; the height of the "
                       "lowest point, sampled while faster than 4 ft/s; the energy at the same samples)") +
               (manyRuns ? "; median: the median of the runs' own largest" : "") +
               "; dots: the 95th percentile of the rocks' crossings at each collector.",
           kBodyFont, 8);
    else
      line("At the collectors only: no run kept its values along the slope.", kBodyFont, 8);
  }

  void percentileTable(const CollectorSummary& s) {
    const double h = textHeight(cr(), kBodyFont) + 2;
    flow.need(h * 4 + 4);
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
    };
    const Row rows[] = {
        {std::string("speed (") + units.speedUnit() + ")", s.speed, &Units::speed},
        {std::string("bounce height (") + units.lengthUnit() + ")", s.height, &Units::length},
        {std::string("kinetic energy (") + units.energyUnit() + ")", s.energy, &Units::energy},
    };
    for (const Row& r : rows) {
      drawText(cr(), x0, flow.y(), r.label, kBodyFont);
      for (int i = 0; i < 6; ++i) {
        const std::string v = r.p.value[i] ? formatValue((units.*r.convert)(*r.p.value[i])) : std::string("\u2013");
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
    flow.need(textHeight(cr(), kHeadingFont) + 20 + histH + 70);
    const bool analysis = std::abs(x - c.analysisXFt) < 1e-9;
    line((analysis ? "Analysis position, x = " : "Collector at x = ") + len(x), kHeadingFont, 3);
    if (sum == nullptr) {
      line("No summary of this collector is stored.", kBodyFont, 8);
      return;
    }
    const double fraction = sum->rocks > 0 ? static_cast<double>(sum->passes) / static_cast<double>(sum->rocks) : 0;
    char pct[32];
    std::snprintf(pct, sizeof pct, "%.1f", fraction * 100);
    std::string passed = "Passed: " + std::to_string(sum->passes) + " of the " + std::to_string(sum->rocks) +
                         " rocks released (" + pct + " %)";
    if (c.catchment && x >= c.catchment->toeXFt && c.catchment->reachingToe > 0) {
      char arrived[32];
      std::snprintf(arrived, sizeof arrived, "%.1f",
                    100.0 * static_cast<double>(sum->passes) / static_cast<double>(c.catchment->reachingToe));
      passed += "; " + std::to_string(sum->passes) + " of the " + std::to_string(c.catchment->reachingToe) +
                " that reached the toe (" + arrived + " %)";
    }
    line(passed, kBodyFont, 2);
    if (analysis)
      line(
          "Measured where each rock really is at x, after any bounce short of it. Of the runs' own analysis "
          "figures (measured at the first 0.1 s step past x, on its parabola), " +
              std::to_string(c.analysisBelowSurface) + " lay below the surface line.",
          kBodyFont, 2);
    line(
        "The bounce height is that of the rock's lowest point above the surface line; its centre is one radius "
        "higher.",
        kBodyFont, 4);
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
    auto pct = [](double fraction) {
      char b[32];
      std::snprintf(b, sizeof b, "%.1f %%", 100 * fraction);
      return std::string(b);
    };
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
          text += std::string(name) + " of the rocks travel beyond x = " + len(*x) + ".  ";
        } else {
          text += std::string("More than ") + name + " of the rocks travel beyond the slope's last x (" +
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
    titleBlock(c);
    slopeFigure(c);
    envelopes(c);
    for (double x : detailCollectors(data.info, c)) collectorSection(c, x);
    runoutSection(c);
    ditchSection(c);
    fenceSection(c);
    errorSection(c);
  }

  // A table of text cells: the first row bold, the first column left and the others right-aligned.
  void table(const std::vector<std::vector<std::string>>& rows, const std::vector<double>& widths) {
    const double h = textHeight(cr(), kBodyFont) + 2;
    flow.need(h * std::min<double>(static_cast<double>(rows.size()), 4) + 4);
    for (size_t r = 0; r < rows.size(); ++r) {
      flow.need(h);
      cairo_set_source_rgb(cr(), 0, 0, 0);
      double x = flow.left();
      for (size_t i = 0; i < rows[r].size() && i < widths.size(); ++i) {
        const Font& font = r == 0 ? kBodyBold : kBodyFont;
        if (i == 0)
          drawText(cr(), x, flow.y(), rows[r][i], font);
        else
          drawText(cr(), x + widths[i] - 6, flow.y(), rows[r][i], font, Align::right);
        x += widths[i];
      }
      flow.advance(h);
      if (r == 0) {
        cairo_set_line_width(cr(), 0.5);
        cairo_move_to(cr(), flow.left(), flow.y() - 1);
        cairo_line_to(cr(), x, flow.y() - 1);
        cairo_stroke(cr());
      }
    }
    flow.advance(6);
  }

  std::string optLen(const std::optional<double>& ft, const char* none = "beyond the slope") const {
    return ft ? formatShort(units.length(*ft)) + " " + units.lengthUnit() : std::string(none);
  }

  // Ditch design, as the catchment design guide presents it: of the rocks that reach the toe, the share
  // retained within each distance from it.
  void ditchSection(const ReportCase& c) {
    if (!c.catchment) return;
    const ReportCatchment& k = *c.catchment;
    flow.need(textHeight(cr(), kHeadingFont) + 200);
    line("Ditch design (toe at x = " + len(k.toeXFt) + ")", kHeadingFont, 3);
    char share[160];
    std::snprintf(share, sizeof share,
                  "%lld of the %lld rocks released reached the toe (%.1f %%); %lld of them left the slope.",
                  static_cast<long long>(k.reachingToe), static_cast<long long>(k.rocks),
                  k.rocks > 0 ? 100.0 * static_cast<double>(k.reachingToe) / static_cast<double>(k.rocks) : 0.0,
                  static_cast<long long>(k.leftSlope));
    line(share, kBodyFont, 2);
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
    const double w = flow.width() / 4;
    std::vector<std::vector<std::string>> rows = {{"retains", "width from the toe", "", ""}};
    const char* names[] = {"50 %", "90 %", "95 %", "99 %"};
    for (int i = 0; i < 4; ++i) rows.push_back({names[i], optLen(k.widthsFt[i]), "", ""});
    table(rows, {w, w, w, w});
    line("First impact beyond the toe, from the toe: median " + optLen(k.impactP50Ft) + ", 90 % " +
             optLen(k.impactP90Ft) + ", largest " + optLen(k.impactMaxFt) + ".",
         kBodyFont, 2);
    if (k.w95Runs > 1)
      line("Between runs, each run's own W95 lies from " + optLen(k.w95RunMinFt) + " to " + optLen(k.w95RunMaxFt) +
               " (" + std::to_string(k.w95Runs) + " runs): the wider that spread, the more rocks the study needs.",
           kBodyFont, 2);
    if (k.ditchEdgeXFt && k.retainedAtDitchEdgePct) {
      char edge[64];
      std::snprintf(edge, sizeof edge, "%.1f %%", *k.retainedAtDitchEdgePct);
      line("The ditch edge at x = " + len(*k.ditchEdgeXFt) + " (" + optLen(*k.ditchEdgeXFt - k.toeXFt) +
               " from the toe) retains " + edge + " of the rocks that reach the toe.",
           kBodyFont, 8);
    }
  }

  // Fence design after EAD 340059-00-0106 and UNI 11211-4 (study/design.h gives the method).
  void fenceSection(const ReportCase& c) {
    for (const ReportFence& f : c.fences) {
      flow.need(textHeight(cr(), kHeadingFont) + 160);
      line("Fence design at x = " + len(f.xFt) + (f.name.empty() ? std::string() : " (" + f.name + ")"), kHeadingFont,
           3);
      auto e = [&](double ftlb) {
        return formatShort(units.energy(ftlb)) + " " + units.energyUnit() +
               (units.system() == UnitSystem::us ? " (" + formatShort(ftlb * 1.3558179483314004e-3) + " kJ)" : "");
      };
      auto l = [&](double ft) { return formatShort(units.length(ft)) + " " + units.lengthUnit(); };
      const std::string p = std::to_string(f.percentile) + "th percentile";
      const double w = flow.width();
      table({{"characteristic value (" + std::to_string(f.passes) + " crossings)", "value"},
             {"translational speed v_t, " + p, formatShort(units.speed(f.speedFps)) + " " + units.speedUnit()},
             {"passing height of the centre h_t, " + p, l(f.heightCentreFt)},
             {"passing height of the lowest point, " + p, l(f.heightLowestFt)},
             {"kinetic energy, 95th / 98th percentile", e(f.energyP95Ftlb) + " / " + e(f.energyP98Ftlb)},
             {"of it translational / rotational (95th percentile each)",
              e(f.translationalP95Ftlb) + " / " + e(f.rotationalP95Ftlb)}},
            {w * 0.6, w * 0.4});
      if (f.runsCrossed > 1)
        line("Between runs, each run's own " + p + " lies from " + formatShort(units.speed(f.speedRunMinFps)) + " to " +
                 formatShort(units.speed(f.speedRunMaxFps)) + " " + units.speedUnit() + " (speed) and from " +
                 l(f.heightRunMinFt) + " to " + l(f.heightRunMaxFt) + " (centre height), over " +
                 std::to_string(f.runsCrossed) + " runs: the wider that spread, the more rocks the study needs.",
             kBodyFont, 6);
      char buf[8][96];
      std::snprintf(buf[0], sizeof buf[0], "γTr %.2f · γDp %.2f", f.gammaTr, f.gammaDp);
      std::snprintf(buf[1], sizeof buf[1], "%.2f m/s", f.designSpeedMs);
      std::snprintf(buf[2], sizeof buf[2], "%.1f kg (γVol %.2f · γγ %.2f on %.1f kg)", f.designMassKg, f.gammaVol,
                    f.gammaGamma, f.massKg);
      std::snprintf(buf[3], sizeof buf[3], "%.1f kJ", f.designEnergyKJ);
      std::snprintf(buf[4], sizeof buf[4], "%.2f m (f_min %.2f m)", f.designHeightM, f.freeBorderM);
      std::snprintf(buf[5], sizeof buf[5], "class %lld (MEL ≥ %.1f kJ, γE %.1f)", static_cast<long long>(f.melClass),
                    f.requiredMelKJ, f.gammaEMel);
      std::snprintf(buf[6], sizeof buf[6], "class %lld (SEL ≥ %.1f kJ, γE %.1f)", static_cast<long long>(f.selClass),
                    f.requiredSelKJ, f.gammaESel);
      std::snprintf(buf[7], sizeof buf[7], "%.1f m", f.nominalHeightM);
      table({{"design value", "value"},
             {"design speed v_d = v_t · " + std::string(buf[0]), buf[1]},
             {"design mass m_d", buf[2]},
             {"design energy E_d = ½ m_d v_d²", buf[3]},
             {"design height h_d = h_t · γTr · γDp + f_min", buf[4]},
             {"energy class designed on MEL", buf[5]},
             {"energy class designed on SEL", buf[6]},
             {"nominal height h_N ≥ h_d", buf[7]}},
            {w * 0.6, w * 0.4});
    }
  }

  // One page with a row per case: the figures a design signs off.
  void summaryPage() {
    flow.newPage();
    flow.setFooter((data.info.title.empty() ? std::string("Study report") : data.info.title) + " \u2014 summary");
    line(data.info.title.empty() ? std::string("Study summary") : data.info.title + " \u2014 summary", kStudyTitleFont,
         6);
    line(
        "Shares of the rocks released, and of those that reached the toe (retained). W95, W99: the widths from "
        "the toe that retain 95 and 99 % of the rocks reaching it. At each fence: the 95th percentile speed v95 "
        "and centre height h95, the 95th and 98th percentile kinetic energy, the design energy and height.",
        kBodyFont, 6);
    const double w = flow.width();
    std::vector<std::vector<std::string>> rows = {{"case, slope, rock", "to toe", "at edge", "W95", "W99", "fence",
                                                   "v95", "h95", "E95", "E98", "E_d kJ", "h_d m"}};
    auto width = [&](const std::optional<double>& ft) {
      return ft ? formatShort(units.length(*ft)) : std::string("beyond");
    };
    auto pct = [](std::optional<double> v) {
      if (!v) return std::string("\u2013");
      char b[32];
      std::snprintf(b, sizeof b, "%.1f %%", *v);
      return std::string(b);
    };
    for (const ReportCase& c : data.cases) {
      // The rock by its diameter, or the diameter's distribution (and its shape when it is not a sphere).
      const ReportDraw* drawnDiameter = c.drawOf("diameter_ft");
      std::string rock = (c.shape == "sphere" ? std::string() : c.shape + " ") +
                         (drawnDiameter  ? drawShort(*drawnDiameter, units)
                          : c.diameterFt ? formatShort(units.length(*c.diameterFt)) + " " + units.lengthUnit()
                                         : "");
      std::vector<std::string> first = {std::to_string(c.caseId) + " " + c.slope + " " + rock};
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
        char kj[32], hm[32];
        std::snprintf(kj, sizeof kj, "%.1f", f.designEnergyKJ);
        std::snprintf(hm, sizeof hm, "%.2f", f.designHeightM);
        row.insert(row.end(), {f.name.empty() ? len(f.xFt) : f.name, formatShort(units.speed(f.speedFps)),
                               formatShort(units.length(f.heightCentreFt)), formatShort(units.energy(f.energyP95Ftlb)),
                               formatShort(units.energy(f.energyP98Ftlb)), kj, hm});
        rows.push_back(row);
      }
    }
    table(rows, {w * 0.24, w * 0.07, w * 0.07, w * 0.06, w * 0.06, w * 0.12, w * 0.06, w * 0.06, w * 0.07, w * 0.07,
                 w * 0.06, w * 0.06});
    line(std::string("Units: W95, W99 and h95 in ") + units.lengthUnit() + ", v95 in " + units.speedUnit() +
             ", E95 and E98 in " + units.energyUnit() +
             "; E_d in kJ and h_d in m as the fence standard states them. \"beyond\": not retained on the slope.",
         kBodyFont, 10);
    inputTables();
  }

  // The input: each slope's cells with their coordinates and coefficients, as the study ran them.
  void inputTables() {
    line("Input: the slopes' cells", kHeadingFont, 3);
    std::set<std::string> shown;
    const double w = flow.width() / 8;
    for (const ReportCase& c : data.cases) {
      if (!shown.insert(c.slope).second || c.slopeShape.cells.empty()) continue;
      flow.need(60);
      line(c.slope + " \u2014 " + c.location, kBodyBold, 2);
      std::vector<std::vector<std::string>> rows = {
          {"cell", "begin x", "begin y", "end x", "end y", "roughness", "tangential", "normal"}};
      int i = 0;
      for (const ReportCell& k : c.slopeShape.cells)
        rows.push_back({std::to_string(++i), formatShort(units.length(k.beginXFt)),
                        formatShort(units.length(k.beginYFt)), formatShort(units.length(k.endXFt)),
                        formatShort(units.length(k.endYFt)), formatShort(units.length(k.roughnessFt)),
                        formatShort(k.tangentialCoeff), formatShort(k.normalCoeff)});
      table(rows, {w, w, w, w, w, w, w, w});
    }
    line(std::string("Coordinates and roughness in ") + units.lengthUnit() +
             "; the study file is kept in the database (study_text).",
         kBodyFont, 4);
  }
};

}  // namespace

std::string formatValue(double value) {
  if (!std::isfinite(value)) return "\u2013";
  const double magnitude = std::abs(value);
  int decimals = 0;
  if (magnitude > 0) decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(magnitude))), 0, 6);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  if (text.find_first_not_of("-0.") == std::string::npos) return "0";
  return text;
}

std::string formatShort(double value) {
  std::string text = formatValue(value);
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
  PageFlow flow(pdf, size);
  Report report{data, Units(options.units), options, flow, summary};
  for (const ReportCase& c : data.cases) report.caseReport(c);
  report.summaryPage();
  summary.pages = flow.finish();
  summary.cases = static_cast<int>(data.cases.size());
  pdf.finish();
  return summary;
}

}  // namespace rs
