#include "report/study_report.h"
#include "engine/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/output_file.h"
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

  std::string rockText(const ReportCase& c) const {
    std::string t = c.shape;
    if (c.diameterFt) t += ", diameter " + len(*c.diameterFt);
    const std::optional<int> shape = shapeOf(c.shape);
    if (shape == shapeCylinder && c.lengthFt) t += ", length " + len(*c.lengthFt);
    if (shape == shapeDisk && c.thicknessFt) t += ", thickness " + len(*c.thicknessFt);
    t += ", density " + formatShort(units.density(c.densityPcf)) + " " + units.densityUnit();
    t += ", weight " + formatShort(units.weight(c.weightLb)) + " " + units.weightUnit();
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
    std::string runsText = std::to_string(c.runs.size()) + " runs \u00d7 " +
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
    if (info.startVxFps && info.startVyFps)
      rows.push_back({"Start velocity", "x " + formatShort(units.speed(*info.startVxFps)) + ", y " +
                                            formatShort(units.speed(*info.startVyFps)) + " " + units.speedUnit()});
    rows.push_back({"Analysis position", "x = " + len(c.analysisXFt)});
    if (!c.offSlopeCollectorsFt.empty()) {
      std::string xs;
      for (double x : c.offSlopeCollectorsFt) xs += (xs.empty() ? "x = " : ", ") + len(x);
      rows.push_back({"Off the slope", xs + ": collectors of the study file beyond this slope's ends, not measured"});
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
    figure(Figure{
        stem(c, "slope"),
        "Slope to scale: cells, start zone, collectors and " + std::to_string(c.paths.size()) + " kept trajectories",
        flow.width(), height, [s](cairo_t* cr, const Box& b) { drawSlope(cr, b, s); },
        "Case " + std::to_string(c.caseId) + ", " + c.slope + ": slope to scale with " +
            std::to_string(c.paths.size()) + " kept trajectories"});
  }

  void envelopes(const ReportCase& c) {
    struct Quantity {
      const char* what;
      const char* name;
      const Percentiles CollectorSummary::*field;
      double (Units::*convert)(double) const;
      const char* (Units::*unit)() const;
    };
    const Quantity quantities[] = {
        {"height-envelope", "bounce height", &CollectorSummary::height, &Units::length, &Units::lengthUnit},
        {"energy-envelope", "kinetic energy", &CollectorSummary::energy, &Units::energy, &Units::energyUnit},
    };
    std::vector<Figure> figs;
    for (const Quantity& q : quantities) {
      LineChart chart;
      chart.xLabel = std::string("x (") + units.lengthUnit() + ")";
      chart.yLabel = std::string(q.name) + " (" + (units.*q.unit)() + ")";
      Series max{{}, palette::maximum, 1.3, false, true, "maximum"};
      Series p95{{}, palette::p95, 1.1, true, true, "95th percentile"};
      for (const CollectorSummary& s : c.collectors) {
        const Percentiles& p = s.*q.field;
        if (p.value[5]) max.points.emplace_back(units.length(s.xFt), (units.*q.convert)(*p.value[5]));
        if (p.value[2]) p95.points.emplace_back(units.length(s.xFt), (units.*q.convert)(*p.value[2]));
      }
      chart.series = {max, p95};
      Figure fig{stem(c, q.what),
                 "Envelope of " + std::string(q.name) + " along the slope",
                 flow.width() / 2 - 6,
                 180,
                 [chart](cairo_t* cr, const Box& b) { drawLineChart(cr, b, chart); },
                 "Envelope of " + std::string(q.name) + " along the slope, case " + std::to_string(c.caseId)};
      figs.push_back(std::move(fig));
    }
    figureRow(figs);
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
    line("Passed: " + std::to_string(sum->passes) + " of " + std::to_string(sum->rocks) + " rocks (" + pct + " %)",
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
    std::string text = "No runout is stored: no rock of this case was recorded.";
    if (!c.runout.empty()) {
      text.clear();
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
    }
    figure(Figure{stem(c, "runout"), "Runout: the fraction of rocks that stopped beyond x or left the slope",
                  flow.width(), 175, [chart](cairo_t* cr, const Box& b) { drawLineChart(cr, b, chart); },
                  "Runout, case " + std::to_string(c.caseId) + ": the fraction of rocks beyond x"});
    line(text, kBodyFont, 10);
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
    errorSection(c);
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
  summary.pages = flow.finish();
  summary.cases = static_cast<int>(data.cases.size());
  pdf.finish();
  return summary;
}

}  // namespace rs
