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
  if (!s.joined) {
    for (const auto& [x, y] : s.points) {
      cairo_arc(cr, f.px(x), f.py(y), s.widthPt + 0.8, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
    }
    return;
  }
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

// The legend's entries in rows above the plot, from the right; as many rows as the width asks.
std::vector<std::vector<const Series*>> legendRows(cairo_t* cr, double width, const std::vector<Series>& series) {
  std::vector<std::vector<const Series*>> rows;
  double used = 0;
  for (const Series& s : series) {
    if (s.label.empty()) continue;
    const double w = textWidth(cr, s.label, kTickFont) + 30;
    if (rows.empty() || (used + w > width && !rows.back().empty())) {
      rows.emplace_back();
      used = 0;
    }
    rows.back().push_back(&s);
    used += w;
  }
  return rows;
}

double legendHeight(cairo_t* cr, double width, const std::vector<Series>& series) {
  const std::size_t rows = legendRows(cr, width, series).size();
  return rows == 0 ? 0 : static_cast<double>(rows) * (textHeight(cr, kTickFont) + 1) + 2;
}

void drawLegend(cairo_t* cr, const Box& band, const std::vector<Series>& series) {
  const double h = textHeight(cr, kTickFont);
  double y = band.y;
  for (const std::vector<const Series*>& row : legendRows(cr, band.w, series)) {
    double x = band.x + band.w;
    for (auto it = row.rbegin(); it != row.rend(); ++it) {
      const Series& s = **it;
      x -= textWidth(cr, s.label, kTickFont);
      setColour(cr, palette::ink);
      drawText(cr, x, y, s.label, kTickFont);
      x -= 20;
      Series sample = s;
      sample.markers = false;
      sample.points = s.joined ? Points{{0, 0.5}, {1, 0.5}} : Points{{0.5, 0.5}};
      strokeSeries(cr, Frame{{x, y, 16, h}, 0, 1, 0, 1}, sample);
      x -= 10;
    }
    y += h + 1;
  }
}

// The frame of a line chart in its box: the plot (less the band of a beyond bar) and its ranges.
struct ChartFrame {
  Frame f;
  std::optional<Box> band;
  double legendH = 0;
};

ChartFrame chartFrame(cairo_t* cr, const Box& box, const LineChart& chart) {
  Range xr, yr;
  for (const Series& s : chart.series)
    for (const auto& [x, y] : s.points) {
      xr.add(x);
      yr.add(y);
    }
  for (const Marker& m : chart.markers) xr.add(m.x);
  if (chart.yFromZero) yr.add(0);
  if (chart.yMax > 0) yr.add(chart.yMax);
  if (chart.beyond) yr.add(chart.beyond->value);
  xr = xr.widened();
  yr = yr.widened();
  ChartFrame c;
  c.legendH = legendHeight(cr, box.w - 4, chart.series);
  Box plot = plotArea(Box{box.x, box.y + c.legendH, box.w, box.h - c.legendH});
  if (chart.beyond) {
    // Wide enough for the bar's value above it, and for its label below.
    const double bandW =
        std::clamp(std::max(plot.w * 0.1, textWidth(cr, chart.beyond->valueText, kTickFont) + 22), 40.0, 72.0);
    c.band = Box{plot.x + plot.w - bandW + 14, plot.y, bandW - 14, plot.h};
    plot.w -= bandW;
  }
  c.f = Frame{plot, xr.lo, xr.hi, yr.lo, yr.hi};
  // A little room above the largest value, so that a line at the top is not the frame.
  c.f.y1 = yr.hi + (yr.hi - yr.lo) * (chart.yMax > 0 ? 0.06 : 0.05);
  return c;
}

}  // namespace

bool boxesOverlap(const Box& a, const Box& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool segmentCrossesBox(const Segment& s, const Box& b) {
  // Liang-Barsky: the part of the segment within the box's slabs.
  double t0 = 0, t1 = 1;
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.x0 - b.x, b.x + b.w - s.x0, s.y0 - b.y, b.y + b.h - s.y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

std::vector<std::size_t> placeLabels(const std::vector<LabelChoice>& labels, const std::vector<Segment>& obstacles) {
  std::vector<std::size_t> chosen;
  std::vector<Box> placed;
  for (const LabelChoice& label : labels) {
    std::size_t best = 0;
    int bestConflicts = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < label.candidates.size() && bestConflicts > 0; ++i) {
      const Box& b = label.candidates[i];
      const Box& a = label.area;
      int conflicts = 0;
      if (b.x < a.x - 1e-9 || b.y < a.y - 1e-9 || b.x + b.w > a.x + a.w + 1e-9 || b.y + b.h > a.y + a.h + 1e-9)
        conflicts += 4;  // out of its area weighs most: it would be cut or stray over the axes
      for (const Box& p : placed) conflicts += boxesOverlap(b, p) ? 3 : 0;
      for (std::size_t k = 0; k < obstacles.size(); ++k)
        if (segmentCrossesBox(obstacles[k], b) &&
            std::find(label.mayCross.begin(), label.mayCross.end(), k) == label.mayCross.end())
          ++conflicts;
      if (conflicts < bestConflicts) {
        bestConflicts = conflicts;
        best = i;
      }
    }
    if (label.candidates.empty() || (label.optional && bestConflicts > 0)) {
      chosen.push_back(label.candidates.size());
      continue;
    }
    chosen.push_back(best);
    placed.push_back(label.candidates[best]);
  }
  return chosen;
}

LineChartLayout layoutLineChart(cairo_t* cr, const Box& box, const LineChart& chart) {
  const ChartFrame c = chartFrame(cr, box, chart);
  const Frame& f = c.f;
  LineChartLayout out;
  out.plot = f.plot;
  out.beyondBand = c.band;
  const double th = textHeight(cr, kTickFont);
  const double top = f.plot.y, bottom = f.plot.y + f.plot.h, left = f.plot.x, right = f.plot.x + f.plot.w;
  for (const Marker& m : chart.markers) out.markerLines.push_back({f.px(m.x), top, f.px(m.x), bottom});
  for (const auto& [y, label] : chart.levels) out.levelLines.push_back({left, f.py(y), right, f.py(y)});
  for (const Series& s : chart.series)
    for (std::size_t i = 1; s.joined && i < s.points.size(); ++i)
      out.seriesLines.push_back({f.px(s.points[i - 1].first), f.py(s.points[i - 1].second), f.px(s.points[i].first),
                                 f.py(s.points[i].second)});
  std::vector<Segment> obstacles = out.markerLines;
  obstacles.insert(obstacles.end(), out.levelLines.begin(), out.levelLines.end());
  obstacles.insert(obstacles.end(), out.seriesLines.begin(), out.seriesLines.end());
  std::vector<LabelChoice> choices;
  std::vector<std::string> texts;
  const int rows = std::max(3, static_cast<int>((f.plot.h - 6) / (th + 2)));
  // Marker labels: beside their line near the top, on its right when the line is in the left half.
  for (const Marker& m : chart.markers) {
    const double w = textWidth(cr, m.label, kTickFont) + 1;
    const double x = f.px(m.x);
    const bool rightHalf = x > left + f.plot.w / 2;
    LabelChoice l{{}, f.plot, {}};
    for (int r = 0; r < rows; ++r) {
      const double y = top + 3 + r * (th + 2);
      const Box toRight{x + 3, y, w, th}, toLeft{x - 3 - w, y, w, th};
      l.candidates.push_back(rightHalf ? toLeft : toRight);
      l.candidates.push_back(rightHalf ? toRight : toLeft);
    }
    // Failing those, farther from the line (its colour tells which it is), past the lines beside it.
    for (int r = 0; r < rows; ++r)
      for (int k = 1; k <= 12; ++k) {
        const double y = top + 3 + r * (th + 2), shift = 6.0 * k;
        const Box toRight{x + 3 + shift, y, w, th}, toLeft{x - 3 - w - shift, y, w, th};
        l.candidates.push_back(rightHalf ? toLeft : toRight);
        l.candidates.push_back(rightHalf ? toRight : toLeft);
      }
    choices.push_back(std::move(l));
    texts.push_back(m.label);
  }
  // Level labels: on their line, which is broken for them, somewhere along it.
  for (std::size_t i = 0; i < chart.levels.size(); ++i) {
    const auto& [y, label] = chart.levels[i];
    const double w = textWidth(cr, label, kTickFont) + 4;
    LabelChoice l{{}, f.plot, {out.markerLines.size() + i}, true};
    const double ly = std::clamp(f.py(y) - th / 2, top, bottom - th);
    for (double at : {0.3 + 0.1 * static_cast<double>(i), 0.15, 0.45, 0.6, 0.75, 0.9, 0.05, 0.25, 0.35, 0.5, 0.55, 0.65,
                      0.7, 0.8, 0.85, 0.95})
      l.candidates.push_back({left + f.plot.w * at - w / 2, ly, w, th});
    choices.push_back(std::move(l));
    texts.push_back(label);
  }
  if (!chart.note.empty()) {
    const double w = std::min(textWidth(cr, chart.note, kLabelFont) + 2, f.plot.w - 4);
    const double h = wrappedHeight(cr, chart.note, kLabelFont, w);
    LabelChoice l{{}, f.plot, {}};
    // Rows from the middle of the plot outwards, each tried at the middle, the left and the right.
    for (int k = 0; k < 2 * rows; ++k) {
      const double y = top + f.plot.h / 2 - h / 2 + (k % 2 == 0 ? 1 : -1) * ((k + 1) / 2) * 5.0;
      if (y < top || y + h > bottom) continue;
      for (double at : {0.5, 0.25, 0.75})
        l.candidates.push_back({std::clamp(left + f.plot.w * at - w / 2, left + 2, right - 2 - w), y, w, h});
    }
    if (l.candidates.empty()) l.candidates.push_back({left + 2, top + 2, w, h});
    choices.push_back(std::move(l));
    texts.push_back(chart.note);
  }
  if (chart.beyond && c.band) {
    const Box& band = *c.band;
    const double w = textWidth(cr, chart.beyond->valueText, kTickFont) + 1;
    const double barTop = f.py(chart.beyond->value);
    const double x = band.x + band.w / 2 - w / 2;
    choices.push_back({{{x, barTop - th - 2, w, th}, {x, barTop + 2, w, th}}, band, {}});
    texts.push_back(chart.beyond->valueText);
  }
  const std::vector<std::size_t> at = placeLabels(choices, obstacles);
  for (std::size_t i = 0; i < choices.size(); ++i)
    out.labels.push_back(at[i] < choices[i].candidates.size()
                             ? PlacedLabel{choices[i].candidates[at[i]], texts[i], true}
                             : PlacedLabel{Box{}, texts[i], false});
  return out;
}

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

Classes histogramClasses(const std::vector<double>& values, int wanted, std::optional<std::pair<double, double>> span) {
  Classes c;
  if (values.empty() && !span) return c;
  double low = 0, high = -std::numeric_limits<double>::infinity(), valuesHigh = high;
  if (!values.empty()) {
    const auto [lowIt, highIt] = std::minmax_element(values.begin(), values.end());
    low = std::min(0.0, *lowIt);
    high = valuesHigh = *highIt;
  }
  if (span) {
    low = values.empty() ? span->first : std::min(low, span->first);
    high = std::max(high, span->second);
  }
  c.width = niceStep((high - low) / std::max(1, wanted));
  if (high - low < 1e-12) c.width = std::max(1e-3, niceStep(std::abs(high) / 10));
  c.first = std::floor(low / c.width) * c.width;
  // Past the largest value; up to the span's end, which closes the last class.
  std::size_t n = values.empty() ? 0 : static_cast<std::size_t>(std::floor((valuesHigh - c.first) / c.width)) + 1;
  if (span) n = std::max(n, static_cast<std::size_t>(std::ceil((span->second - c.first) / c.width - 1e-9)));
  n = std::max<std::size_t>(n, 1);
  c.counts.assign(n, 0);
  for (double v : values) {
    auto i = static_cast<std::size_t>(std::floor((v - c.first) / c.width));
    c.counts[std::min(i, n - 1)] += 1;
  }
  return c;
}

void drawLineChart(cairo_t* cr, const Box& box, const LineChart& chart) {
  const ChartFrame c = chartFrame(cr, box, chart);
  const Frame& f = c.f;
  const LineChartLayout layout = layoutLineChart(cr, box, chart);
  const std::vector<double> xTicks = niceTicks(f.x0, f.x1, tickCount(f.plot.w));
  const std::vector<double> yTicks = niceTicks(f.y0, f.y1, 5);
  drawAxes(cr, f, xTicks, yTicks, chart.xLabel, chart.yLabel);
  const std::size_t levelsFrom = chart.markers.size();
  const std::size_t noteAt = levelsFrom + chart.levels.size();
  clipTo(cr, f.plot);
  // Each level's line is broken where its label lies on it.
  for (std::size_t i = 0; i < chart.levels.size(); ++i) {
    const double y = chart.levels[i].first;
    if (!layout.labels[levelsFrom + i].shown) {
      strokeSeries(cr, f, Series{{{f.x0, y}, {f.x1, y}}, palette::ink, 0.5, true, false, ""});
      continue;
    }
    const Box& b = layout.labels[levelsFrom + i].box;
    const double xl = f.x0 + (b.x - f.plot.x) / f.plot.w * (f.x1 - f.x0);
    const double xr = f.x0 + (b.x + b.w - f.plot.x) / f.plot.w * (f.x1 - f.x0);
    strokeSeries(cr, f, Series{{{f.x0, y}, {xl, y}}, palette::ink, 0.5, true, false, ""});
    strokeSeries(cr, f, Series{{{xr, y}, {f.x1, y}}, palette::ink, 0.5, true, false, ""});
  }
  for (const Series& s : chart.series) strokeSeries(cr, f, s);
  for (const Marker& m : chart.markers)
    strokeSeries(cr, f, Series{{{m.x, f.y0}, {m.x, f.y1}}, m.colour, 0.8, true, false, ""});
  for (std::size_t i = 0; i < chart.markers.size(); ++i) {
    setColour(cr, chart.markers[i].colour);
    drawText(cr, layout.labels[i].box.x, layout.labels[i].box.y, layout.labels[i].text, kTickFont);
  }
  setColour(cr, palette::ink);
  for (std::size_t i = 0; i < chart.levels.size(); ++i) {
    const PlacedLabel& l = layout.labels[levelsFrom + i];
    if (l.shown) drawText(cr, l.box.x + l.box.w / 2, l.box.y, l.text, kTickFont, Align::centre);
  }
  if (!chart.note.empty()) {
    const Box& b = layout.labels[noteAt].box;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_rectangle(cr, b.x - 1, b.y, b.w + 2, b.h);
    cairo_fill(cr);
    setColour(cr, palette::ink);
    drawWrapped(cr, b.x, b.y, chart.note, kLabelFont, b.w);
  }
  cairo_restore(cr);
  if (chart.beyond && c.band) {
    const Box& band = *c.band;
    const BeyondBar& bar = *chart.beyond;
    setColour(cr, palette::ink);
    cairo_set_line_width(cr, 0.7);
    cairo_rectangle(cr, band.x, band.y, band.w, band.h);
    cairo_stroke(cr);
    const double barTop = f.py(bar.value);
    setColour(cr, bar.colour);
    cairo_rectangle(cr, band.x + band.w * 0.2, barTop, band.w * 0.6, band.y + band.h - barTop);
    cairo_fill(cr);
    setColour(cr, palette::ink);
    const PlacedLabel& value = layout.labels.back();
    drawText(cr, value.box.x, value.box.y, value.text, kTickFont);
    drawWrapped(cr, band.x, band.y + band.h + 3, bar.label, kTickFont, band.w + 10);
  }
  if (c.legendH > 0) drawLegend(cr, Box{box.x, box.y, box.w - 4, c.legendH}, chart.series);
}

void drawHistogram(cairo_t* cr, const Box& box, const Histogram& histogram) {
  const Classes c = histogramClasses(histogram.values, 20, histogram.span);
  int64_t most = 0;
  for (int64_t n : c.counts) most = std::max(most, n);
  double tallest = static_cast<double>(std::max<int64_t>(1, most));
  if (histogram.beyond) tallest = std::max(tallest, histogram.beyond->value);
  Box plot = plotArea(box);
  std::optional<Box> band;
  if (histogram.beyond) {
    const double bandW =
        std::clamp(std::max(plot.w * 0.1, textWidth(cr, histogram.beyond->valueText, kTickFont) + 22), 40.0, 72.0);
    band = Box{plot.x + plot.w - bandW + 14, plot.y, bandW - 14, plot.h};
    plot.w -= bandW;
  }
  const double x1 = c.first + c.width * static_cast<double>(std::max<std::size_t>(1, c.counts.size()));
  Frame f{plot, c.first, x1, 0, tallest * 1.05};  // a little room above the tallest bar
  std::vector<double> yTicks = niceTicks(0, f.y1, 5);
  if (stepOf(yTicks) < 1) {  // counts are whole: a tick at every whole count
    yTicks.clear();
    for (int64_t t = 0; static_cast<double>(t) <= f.y1; ++t) yTicks.push_back(static_cast<double>(t));
  }
  drawAxes(cr, f, niceTicks(f.x0, f.x1, tickCount(f.plot.w)), yTicks, histogram.xLabel, histogram.yLabel);
  if (band) {
    const BeyondBar& bar = *histogram.beyond;
    setColour(cr, palette::ink);
    cairo_set_line_width(cr, 0.7);
    cairo_rectangle(cr, band->x, band->y, band->w, band->h);
    cairo_stroke(cr);
    const double barTop = f.py(bar.value);
    setColour(cr, bar.colour);
    cairo_rectangle(cr, band->x + band->w * 0.2, barTop, band->w * 0.6, band->y + band->h - barTop);
    cairo_fill(cr);
    setColour(cr, palette::ink);
    const double th = textHeight(cr, kTickFont);
    const double above = barTop - th - 2 >= band->y ? barTop - th - 2 : barTop + 2;
    drawText(cr, band->x + band->w / 2, above, bar.valueText, kTickFont, Align::centre);
    drawWrapped(cr, band->x, band->y + band->h + 3, bar.label, kTickFont, band->w + 10);
  }
  // The bars' outlines, which the markers' labels keep clear of.
  std::vector<Segment> bars;
  for (std::size_t i = 0; i < c.counts.size(); ++i) {
    if (c.counts[i] == 0) continue;
    const double left = f.px(c.first + c.width * static_cast<double>(i));
    const double right = f.px(c.first + c.width * static_cast<double>(i + 1));
    const double top = f.py(static_cast<double>(c.counts[i]));
    bars.push_back({left, top, right, top});
    bars.push_back({left, top, left, f.py(0)});
    bars.push_back({right, top, right, f.py(0)});
    setColour(cr, palette::bar);
    cairo_rectangle(cr, left, top, right - left, f.py(0) - top);
    cairo_fill_preserve(cr);
    setColour(cr, Colour{1, 1, 1});
    cairo_set_line_width(cr, 0.4);
    cairo_stroke(cr);
  }
  if (histogram.values.empty()) {
    setColour(cr, palette::ink);
    drawText(cr, f.plot.x + f.plot.w / 2, f.plot.y + f.plot.h / 2 - 5, histogram.emptyText, kLabelFont, Align::centre);
  }
  if (histogram.markers.empty()) return;
  const double th = textHeight(cr, kTickFont);
  std::vector<Segment> obstacles = bars;
  for (const Marker& m : histogram.markers) obstacles.push_back({f.px(m.x), f.plot.y, f.px(m.x), f.plot.y + f.plot.h});
  std::vector<LabelChoice> choices;
  for (const Marker& m : histogram.markers) {
    const double w = textWidth(cr, m.label, kTickFont) + 1, x = f.px(m.x);
    LabelChoice l{{}, f.plot, {}};
    for (int r = 0; r < 6; ++r)
      for (double shift : {0.0, 8.0, 16.0, 24.0}) {
        const double y = f.plot.y + 3 + r * (th + 2);
        l.candidates.push_back({x + 3 + shift, y, w, th});
        l.candidates.push_back({x - 3 - w - shift, y, w, th});
      }
    choices.push_back(std::move(l));
  }
  const std::vector<std::size_t> at = placeLabels(choices, obstacles);
  clipTo(cr, f.plot);
  for (std::size_t i = 0; i < histogram.markers.size(); ++i) {
    const Marker& m = histogram.markers[i];
    strokeSeries(cr, f, Series{{{m.x, f.y0}, {m.x, f.y1}}, m.colour, 0.8, true, false, ""});
    setColour(cr, m.colour);
    const Box& b = choices[i].candidates[at[i]];
    drawText(cr, b.x, b.y, m.label, kTickFont);
  }
  cairo_restore(cr);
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
  // The uprights of the collectors and the analysis position, their labels near the top placed clear of
  // each other, of every upright, of the surface and of the start zone; the start zone's label first.
  struct Upright {
    double x;
    Colour colour;
    std::string label;
  };
  std::vector<Upright> uprights;
  for (const auto& [x, label] : slope.collectors) uprights.push_back({x, palette::collector, label});
  uprights.push_back({slope.analysisX, palette::analysis, "analysis"});
  std::vector<Segment> obstacles;
  for (const Upright& u : uprights) obstacles.push_back({f.px(u.x), f.py(surfaceYAt(u.x)), f.px(u.x), f.plot.y});
  for (std::size_t i = 1; i < slope.surface.size(); ++i)
    obstacles.push_back({f.px(slope.surface[i - 1].first), f.py(slope.surface[i - 1].second),
                         f.px(slope.surface[i].first), f.py(slope.surface[i].second)});
  const double zoneX = f.px(slope.startX), zoneTop = f.py(std::max(slope.startYLow, slope.startYHigh));
  obstacles.push_back({zoneX, f.py(std::min(slope.startYLow, slope.startYHigh)), zoneX, zoneTop});
  std::vector<LabelChoice> choices;
  const double zoneW = textWidth(cr, "start zone", kTickFont) + 1;
  choices.push_back({{{zoneX + 4, zoneTop - labelH / 2, zoneW, labelH},
                      {zoneX + 4, zoneTop - labelH - 2, zoneW, labelH},
                      {zoneX - 4 - zoneW, zoneTop - labelH / 2, zoneW, labelH}},
                     f.plot,
                     {}});
  const int rows = std::max(4, static_cast<int>(f.plot.h / 2 / (labelH + 1)));
  for (const Upright& u : uprights) {
    const double w = textWidth(cr, u.label, kTickFont) + 1, x = f.px(u.x);
    LabelChoice l{{}, f.plot, {}};
    for (double shift : {0.0, 6.0, 12.0, 24.0})
      for (int r = 0; r < rows; ++r) {
        const double y = f.plot.y + 2 + r * (labelH + 1);
        l.candidates.push_back({x + 2 + shift, y, w, labelH});
        l.candidates.push_back({x - 2 - w - shift, y, w, labelH});
      }
    choices.push_back(std::move(l));
  }
  const std::vector<std::size_t> at = placeLabels(choices, obstacles);
  for (std::size_t i = 0; i < uprights.size(); ++i) {
    const Upright& u = uprights[i];
    strokeSeries(cr, f, Series{{{u.x, surfaceYAt(u.x)}, {u.x, f.y1}}, u.colour, 0.8, true, false, ""});
    setColour(cr, u.colour);
    const Box& spot = choices[i + 1].candidates[at[i + 1]];
    drawText(cr, spot.x, spot.y, u.label, kTickFont);
  }
  strokeSeries(cr, f,
               Series{{{slope.startX, slope.startYLow}, {slope.startX, slope.startYHigh}},
                      palette::startZone,
                      3.0,
                      false,
                      false,
                      ""});
  setColour(cr, palette::startZone);
  drawText(cr, choices[0].candidates[at[0]].x, choices[0].candidates[at[0]].y, "start zone", kTickFont);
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
  const double titleH = drawWrapped(cr, box.x, box.y, figure.title, kTitleFont, box.w) + 2;
  figure.draw(cr, Box{box.x, box.y + titleH, box.w, box.h - titleH});
}

namespace {

constexpr double kFileMargin = 4;  // pt, round a figure in a file of its own

// A context for measuring text only.
struct Measure {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(surface);
  Measure() { prepareForText(cr); }
  ~Measure() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
};

}  // namespace

double figureFileHeight(const Figure& figure) {
  Measure m;
  const double width = figure.widthPt - 2 * kFileMargin;
  const double extra = wrappedHeight(m.cr, figure.title, kTitleFont, width) - textHeight(m.cr, kTitleFont);
  return figure.heightPt + std::max(0.0, extra);
}

void drawFigureFile(cairo_t* cr, const Figure& figure) {
  drawFigureWithTitle(
      cr, Box{kFileMargin, kFileMargin, figure.widthPt - 2 * kFileMargin, figureFileHeight(figure) - 2 * kFileMargin},
      figure);
}

namespace {

void checkSurface(cairo_surface_t* surface, const std::string& path) {
  const cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw ReportError("cannot write " + path + ": " + cairo_status_to_string(status));
  }
}

void paintWhite(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
}

std::string figurePath(const std::string& dir, const Figure& figure, const char* ext) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) throw ReportError("cannot make the folder " + dir);
  return (std::filesystem::path(dir) / (figure.fileStem + ext)).string();
}

}  // namespace

void writeFigureSvg(const Figure& figure, const std::string& dir) {
  const std::string path = figurePath(dir, figure, ".svg");
  const std::unique_ptr<OutputFile> output = reportOutput(path);
  cairo_surface_t* surface =
      cairo_svg_surface_create_for_stream(writeToOutput, output.get(), figure.widthPt, figureFileHeight(figure));
  checkSurface(surface, path);
  cairo_t* cr = cairo_create(surface);
  prepareForText(cr);
  paintWhite(cr);
  drawFigureFile(cr, figure);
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
                                 static_cast<int>(std::ceil(figureFileHeight(figure) * scale)));
  checkSurface(surface, path);
  cairo_t* cr = cairo_create(surface);
  prepareForText(cr);
  paintWhite(cr);
  cairo_scale(cr, scale, scale);
  drawFigureFile(cr, figure);
  cairo_destroy(cr);
  const std::unique_ptr<OutputFile> output = reportOutput(path);
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToOutput, output.get());
  cairo_surface_destroy(surface);
  commitOutput(*output, status);
}

}  // namespace rs
