#include "report/figures.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numbers>

#include "report/report_error.h"
#include "report/text.h"

namespace rs {

namespace {

const Font kTickFont{7, false, false};
const Font kLabelFont{8, false, false};
const Font kTitleFont{9.5, true, false};
constexpr double kPngDpi = 150;

void setColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return lo > hi; }
  // A range of some width: a single value or no value at all still gets an axis.
  Range widened() const {
    Range r = *this;
    if (r.empty()) return {0, 1};
    if (r.hi - r.lo < 1e-9) {
      const double pad = std::max(1.0, std::abs(r.lo) * 0.1);
      r.lo -= pad;
      r.hi += pad;
    }
    return r;
  }
};

// The plot area of a box and the mapping of data values onto it.
struct Frame {
  Box plot;
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  double px(double x) const { return plot.x + (x - x0) / (x1 - x0) * plot.w; }
  double py(double y) const { return plot.y + plot.h - (y - y0) / (y1 - y0) * plot.h; }
};

Box plotArea(const Box& box) {
  constexpr double left = 46, right = 10, top = 6, bottom = 30;
  return {box.x + left, box.y + top, std::max(10.0, box.w - left - right), std::max(10.0, box.h - top - bottom)};
}

double niceStep(double rough) {
  if (!(rough > 0) || !std::isfinite(rough)) return 1;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  const double fraction = rough / magnitude;
  double nice = 10;
  if (fraction <= 1)
    nice = 1;
  else if (fraction <= 2)
    nice = 2;
  else if (fraction <= 2.5)
    nice = 2.5;
  else if (fraction <= 5)
    nice = 5;
  return nice * magnitude;
}

// About one tick label per 40 pt of axis, at least three.
int tickCount(double axisPt) { return std::clamp(static_cast<int>(axisPt / 40), 3, 10); }

double stepOf(const std::vector<double>& ticks) { return ticks.size() > 1 ? ticks[1] - ticks[0] : 1; }

void drawAxes(cairo_t* cr, const Frame& f, const std::vector<double>& xTicks, const std::vector<double>& yTicks,
              const std::string& xLabel, const std::string& yLabel) {
  cairo_set_line_width(cr, 0.4);
  setColour(cr, palette::grid);
  for (double t : xTicks) {
    cairo_move_to(cr, f.px(t), f.plot.y);
    cairo_line_to(cr, f.px(t), f.plot.y + f.plot.h);
  }
  for (double t : yTicks) {
    cairo_move_to(cr, f.plot.x, f.py(t));
    cairo_line_to(cr, f.plot.x + f.plot.w, f.py(t));
  }
  cairo_stroke(cr);
  setColour(cr, palette::ink);
  cairo_set_line_width(cr, 0.7);
  cairo_rectangle(cr, f.plot.x, f.plot.y, f.plot.w, f.plot.h);
  cairo_stroke(cr);
  const double tickH = textHeight(cr, kTickFont);
  const double xStep = stepOf(xTicks);
  for (double t : xTicks) {
    cairo_move_to(cr, f.px(t), f.plot.y + f.plot.h);
    cairo_line_to(cr, f.px(t), f.plot.y + f.plot.h + 3);
    cairo_stroke(cr);
    drawText(cr, f.px(t), f.plot.y + f.plot.h + 3, tickLabel(t, xStep), kTickFont, Align::centre);
  }
  const double yStep = stepOf(yTicks);
  for (double t : yTicks) {
    cairo_move_to(cr, f.plot.x - 3, f.py(t));
    cairo_line_to(cr, f.plot.x, f.py(t));
    cairo_stroke(cr);
    drawText(cr, f.plot.x - 4, f.py(t) - tickH / 2, tickLabel(t, yStep), kTickFont, Align::right);
  }
  drawText(cr, f.plot.x + f.plot.w / 2, f.plot.y + f.plot.h + 4 + tickH, xLabel, kLabelFont, Align::centre);
  cairo_save(cr);
  cairo_translate(cr, f.plot.x - 44, f.plot.y + f.plot.h / 2);
  cairo_rotate(cr, -std::numbers::pi / 2);
  drawText(cr, 0, 0, yLabel, kLabelFont, Align::centre);
  cairo_restore(cr);
}

void clipTo(cairo_t* cr, const Box& b) {
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  cairo_clip(cr);
}

void strokeSeries(cairo_t* cr, const Frame& f, const Series& s) {
  if (s.points.empty()) return;
  setColour(cr, s.colour);
  cairo_set_line_width(cr, s.widthPt);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double dash[] = {4.0, 2.5};
  cairo_set_dash(cr, dash, s.dashed ? 2 : 0, 0);
  bool first = true;
  for (const auto& [x, y] : s.points) {
    if (first)
      cairo_move_to(cr, f.px(x), f.py(y));
    else
      cairo_line_to(cr, f.px(x), f.py(y));
    first = false;
  }
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  if (s.markers)
    for (const auto& [x, y] : s.points) {
      cairo_arc(cr, f.px(x), f.py(y), s.widthPt + 0.8, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
    }
}

// The legend in a row above the plot, from the right.
void drawLegend(cairo_t* cr, const Box& band, const std::vector<Series>& series) {
  const double h = textHeight(cr, kTickFont);
  double x = band.x + band.w;
  for (auto it = series.rbegin(); it != series.rend(); ++it) {
    const Series& s = *it;
    if (s.label.empty()) continue;
    x -= textWidth(cr, s.label, kTickFont);
    setColour(cr, palette::ink);
    drawText(cr, x, band.y, s.label, kTickFont);
    x -= 20;
    Series sample = s;
    sample.markers = false;
    sample.points = {{0, 0.5}, {1, 0.5}};
    strokeSeries(cr, Frame{{x, band.y, 16, h}, 0, 1, 0, 1}, sample);
    x -= 10;
  }
}

}  // namespace

std::vector<double> niceTicks(double lo, double hi, int count) {
  const double step = niceStep((hi - lo) / std::max(1, count));
  std::vector<double> ticks;
  const double first = std::ceil(lo / step - 1e-9) * step;
  for (double t = first; t <= hi + step * 1e-9; t += step) ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
  return ticks;
}

std::string tickLabel(double v, double step) {
  int decimals = 0;
  for (double s = step; decimals < 6 && std::abs(s - std::round(s)) > 1e-9 * std::max(1.0, std::abs(s)); s *= 10)
    ++decimals;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string text = buf;
  if (text.find_first_not_of("-0.") == std::string::npos) text = decimals == 0 ? "0" : text.substr(text[0] == '-');
  return text;
}

Classes histogramClasses(const std::vector<double>& values, int wanted) {
  Classes c;
  if (values.empty()) return c;
  const auto [lowIt, highIt] = std::minmax_element(values.begin(), values.end());
  const double low = std::min(0.0, *lowIt);
  const double high = *highIt;
  c.width = niceStep((high - low) / std::max(1, wanted));
  if (high - low < 1e-12) c.width = std::max(1e-3, niceStep(std::abs(high) / 10));
  c.first = std::floor(low / c.width) * c.width;
  const auto n = static_cast<std::size_t>(std::floor((high - c.first) / c.width)) + 1;
  c.counts.assign(n, 0);
  for (double v : values) {
    auto i = static_cast<std::size_t>(std::floor((v - c.first) / c.width));
    c.counts[std::min(i, n - 1)] += 1;
  }
  return c;
}

void drawLineChart(cairo_t* cr, const Box& box, const LineChart& chart) {
  Range xr, yr;
  for (const Series& s : chart.series)
    for (const auto& [x, y] : s.points) {
      xr.add(x);
      yr.add(y);
    }
  for (const Marker& m : chart.markers) xr.add(m.x);
  if (chart.yFromZero) yr.add(0);
  if (chart.yMax > 0) yr.add(chart.yMax);
  xr = xr.widened();
  yr = yr.widened();
  const bool legend =
      std::any_of(chart.series.begin(), chart.series.end(), [](const Series& s) { return !s.label.empty(); });
  const double legendH = legend ? textHeight(cr, kTickFont) + 3 : 0;
  Frame f{plotArea(Box{box.x, box.y + legendH, box.w, box.h - legendH}), xr.lo, xr.hi, yr.lo, yr.hi};
  if (chart.yMax <= 0) f.y1 = yr.hi + (yr.hi - yr.lo) * 0.05;
  const std::vector<double> xTicks = niceTicks(f.x0, f.x1, tickCount(f.plot.w));
  const std::vector<double> yTicks = niceTicks(f.y0, f.y1, 5);
  drawAxes(cr, f, xTicks, yTicks, chart.xLabel, chart.yLabel);
  clipTo(cr, f.plot);
  for (std::size_t i = 0; i < chart.levels.size(); ++i) {
    const auto& [y, label] = chart.levels[i];
    strokeSeries(cr, f, Series{{{f.x0, y}, {f.x1, y}}, palette::ink, 0.5, true, false, ""});
    setColour(cr, palette::ink);
    drawText(cr, f.plot.x + f.plot.w * (0.3 + 0.1 * static_cast<double>(i)), f.py(y) - textHeight(cr, kTickFont) - 1,
             label, kTickFont, Align::centre);
  }
  for (const Series& s : chart.series) strokeSeries(cr, f, s);
  const double th = textHeight(cr, kTickFont);
  for (std::size_t i = 0; i < chart.markers.size(); ++i) {
    const Marker& m = chart.markers[i];
    strokeSeries(cr, f, Series{{{m.x, f.y0}, {m.x, f.y1}}, m.colour, 0.8, true, false, ""});
    setColour(cr, m.colour);
    const bool rightHalf = f.px(m.x) > f.plot.x + f.plot.w / 2;
    drawText(cr, f.px(m.x) + (rightHalf ? -3 : 3), f.plot.y + 3 + static_cast<double>(i) * (th + 2), m.label, kTickFont,
             rightHalf ? Align::right : Align::left);
  }
  cairo_restore(cr);
  if (legend) drawLegend(cr, Box{f.plot.x, box.y, f.plot.w, legendH}, chart.series);
}

void drawHistogram(cairo_t* cr, const Box& box, const Histogram& histogram) {
  const Classes c = histogramClasses(histogram.values);
  int64_t most = 0;
  for (int64_t n : c.counts) most = std::max(most, n);
  Frame f{plotArea(box), c.first, c.first + c.width * static_cast<double>(std::max<std::size_t>(1, c.counts.size())), 0,
          static_cast<double>(std::max<int64_t>(1, most)) * 1.05};  // a little room above the tallest bar
  std::vector<double> yTicks = niceTicks(0, f.y1, 5);
  if (stepOf(yTicks) < 1) {  // counts are whole: a tick at every whole count
    yTicks.clear();
    for (int64_t t = 0; static_cast<double>(t) <= f.y1; ++t) yTicks.push_back(static_cast<double>(t));
  }
  drawAxes(cr, f, niceTicks(f.x0, f.x1, tickCount(f.plot.w)), yTicks, histogram.xLabel, "rocks");
  if (histogram.values.empty()) {
    setColour(cr, palette::ink);
    drawText(cr, f.plot.x + f.plot.w / 2, f.plot.y + f.plot.h / 2 - 5, histogram.emptyText, kLabelFont, Align::centre);
    return;
  }
  for (std::size_t i = 0; i < c.counts.size(); ++i) {
    if (c.counts[i] == 0) continue;
    const double left = f.px(c.first + c.width * static_cast<double>(i));
    const double right = f.px(c.first + c.width * static_cast<double>(i + 1));
    const double top = f.py(static_cast<double>(c.counts[i]));
    setColour(cr, palette::bar);
    cairo_rectangle(cr, left, top, right - left, f.py(0) - top);
    cairo_fill_preserve(cr);
    setColour(cr, Colour{1, 1, 1});
    cairo_set_line_width(cr, 0.4);
    cairo_stroke(cr);
  }
}

void drawSlope(cairo_t* cr, const Box& box, const SlopeDrawing& slope) {
  Box plot = plotArea(box);
  if (slope.surface.empty()) {
    setColour(cr, palette::ink);
    drawText(cr, plot.x + plot.w / 2, plot.y + plot.h / 2, slope.problem, kLabelFont, Align::centre);
    return;
  }
  Range xr, yr;
  for (const auto& [x, y] : slope.surface) {
    xr.add(x);
    yr.add(y);
  }
  yr.add(slope.startYLow);
  yr.add(slope.startYHigh);
  for (const Points& p : slope.paths)
    for (const auto& [x, y] : p) yr.add(std::min(y, yr.hi + (yr.hi - yr.lo)));  // a leaving rock is not followed far
  xr = xr.widened();
  yr = yr.widened();
  const double pad = 0.04 * std::max(xr.hi - xr.lo, yr.hi - yr.lo);
  xr.lo -= pad;
  xr.hi += pad;
  yr.lo -= pad;
  yr.hi += pad;
  // One scale for both axes, the data centred.
  const double scale = std::min(plot.w / (xr.hi - xr.lo), plot.h / (yr.hi - yr.lo));
  const double cx = (xr.lo + xr.hi) / 2;
  const double cy = (yr.lo + yr.hi) / 2;
  Frame f{plot, cx - plot.w / scale / 2, cx + plot.w / scale / 2, cy - plot.h / scale / 2, cy + plot.h / scale / 2};
  // The same tick step on both axes.
  const std::vector<double> xTicks = niceTicks(f.x0, f.x1, tickCount(f.plot.w));
  const double step = stepOf(xTicks);
  std::vector<double> yTicks;
  for (double t = std::ceil(f.y0 / step - 1e-9) * step; t <= f.y1 + 1e-9 * step; t += step)
    yTicks.push_back(std::abs(t) < 1e-9 * step ? 0.0 : t);
  drawAxes(cr, f, xTicks, yTicks, slope.xLabel, slope.yLabel);

  clipTo(cr, f.plot);
  // The ground below the surface.
  cairo_move_to(cr, f.px(slope.surface.front().first), f.plot.y + f.plot.h);
  for (const auto& [x, y] : slope.surface) cairo_line_to(cr, f.px(x), f.py(y));
  cairo_line_to(cr, f.px(slope.surface.back().first), f.plot.y + f.plot.h);
  cairo_close_path(cr);
  setColour(cr, palette::ground);
  cairo_fill(cr);
  for (const Points& p : slope.paths) strokeSeries(cr, f, Series{p, palette::path, 0.45, false, false, ""});
  auto surfaceYAt = [&](double x) {
    for (std::size_t i = 1; i < slope.surface.size(); ++i) {
      const auto& [ax, ay] = slope.surface[i - 1];
      const auto& [bx, by] = slope.surface[i];
      if (x >= ax && x <= bx && bx > ax) return ay + (x - ax) / (bx - ax) * (by - ay);
    }
    return slope.surface.back().second;
  };
  const double labelH = textHeight(cr, kTickFont);
  auto upright = [&](double x, const Colour& colour, const std::string& label, int row) {
    strokeSeries(cr, f, Series{{{x, surfaceYAt(x)}, {x, f.y1}}, colour, 0.8, true, false, ""});
    setColour(cr, colour);
    drawText(cr, f.px(x) + 2, f.plot.y + 2 + row * (labelH + 1), label, kTickFont);
  };
  int row = 0;
  for (const auto& [x, label] : slope.collectors) upright(x, palette::collector, label, (row++) % 3);
  upright(slope.analysisX, palette::analysis, "analysis", 3);
  strokeSeries(cr, f,
               Series{{{slope.startX, slope.startYLow}, {slope.startX, slope.startYHigh}},
                      palette::startZone,
                      3.0,
                      false,
                      false,
                      ""});
  setColour(cr, palette::startZone);
  drawText(cr, f.px(slope.startX) + 4, f.py(std::max(slope.startYLow, slope.startYHigh)) - labelH / 2, "start zone",
           kTickFont);
  strokeSeries(cr, f, Series{slope.surface, palette::surface, 1.6, false, false, ""});
  setColour(cr, palette::ink);
  for (std::size_t i = 0; i < slope.cellNumberAt.size(); ++i) {
    const auto& [x, y] = slope.cellNumberAt[i];
    drawText(cr, f.px(x), f.py(y) + 3, std::to_string(i + 1), kTickFont, Align::centre);
  }
  cairo_restore(cr);
}

void drawFigureWithTitle(cairo_t* cr, const Box& box, const Figure& figure) {
  setColour(cr, palette::ink);
  drawText(cr, box.x, box.y, figure.title, kTitleFont);
  const double titleH = textHeight(cr, kTitleFont) + 2;
  figure.draw(cr, Box{box.x, box.y + titleH, box.w, box.h - titleH});
}

namespace {

void checkSurface(cairo_surface_t* surface, const std::string& path) {
  const cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw ReportError("cannot write " + path + ": " + cairo_status_to_string(status));
  }
}

std::string figurePath(const std::string& dir, const Figure& figure, const char* ext) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) throw ReportError("cannot make the folder " + dir);
  return (std::filesystem::path(dir) / (figure.fileStem + ext)).string();
}

void paintWhite(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
}

}  // namespace

void writeFigureSvg(const Figure& figure, const std::string& dir) {
  const std::string path = figurePath(dir, figure, ".svg");
  const std::unique_ptr<OutputFile> output = reportOutput(path);
  cairo_surface_t* surface =
      cairo_svg_surface_create_for_stream(writeToOutput, output.get(), figure.widthPt, figure.heightPt);
  checkSurface(surface, path);
  cairo_t* cr = cairo_create(surface);
  prepareForText(cr);
  paintWhite(cr);
  drawFigureWithTitle(cr, Box{4, 4, figure.widthPt - 8, figure.heightPt - 8}, figure);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  commitOutput(*output, status);
}

void writeFigurePng(const Figure& figure, const std::string& dir) {
  const std::string path = figurePath(dir, figure, ".png");
  const double scale = kPngDpi / 72.0;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(figure.widthPt * scale)),
                                 static_cast<int>(std::ceil(figure.heightPt * scale)));
  checkSurface(surface, path);
  cairo_t* cr = cairo_create(surface);
  prepareForText(cr);
  paintWhite(cr);
  cairo_scale(cr, scale, scale);
  drawFigureWithTitle(cr, Box{4, 4, figure.widthPt - 8, figure.heightPt - 8}, figure);
  cairo_destroy(cr);
  const std::unique_ptr<OutputFile> output = reportOutput(path);
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToOutput, output.get());
  cairo_surface_destroy(surface);
  commitOutput(*output, status);
}

}  // namespace rs
