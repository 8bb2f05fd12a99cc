// The figures' own layout: titles that fit their files, and chart labels that keep clear of each other and
// of the lines they label.
#include "report/figures.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "report/text.h"
#include "report_tools.h"

namespace rs {
namespace {

using test::TempDir;

// A context whose surface records without bounds, so that anything drawn past a figure's edge shows in
// the ink extents instead of being cut off.
class Recording {
 public:
  Recording()
      : surface_(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr)), cr_(cairo_create(surface_)) {
    prepareForText(cr_);
  }
  ~Recording() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  cairo_t* cr() { return cr_; }
  Box ink() {
    double x = 0, y = 0, w = 0, h = 0;
    cairo_recording_surface_ink_extents(surface_, &x, &y, &w, &h);
    return {x, y, w, h};
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

LineChart someChart() {
  LineChart chart;
  chart.xLabel = "x (ft)";
  chart.yLabel = "fraction";
  chart.yMax = 1;
  chart.series = {Series{{{0, 1}, {50, 0.6}, {100, 0}}, palette::ink, 1.3, false, false, "runout"}};
  return chart;
}

Figure figureOf(const std::string& title, double width, double height, const LineChart& chart) {
  return Figure{"f", title, width, height, [chart](cairo_t* cr, const Box& b) { drawLineChart(cr, b, chart); }, ""};
}

// Given titles from short to far wider than the figure (one word longer than the width among them), the
// figure's file should hold the whole title within its width and grow in height by the lines it takes, and
// its PNG should leave the right margin white.
TEST(FigureFiles, TitlesWrapWithinTheFileAndTheFileGrowsForThem) {
  struct Case {
    const char* name;
    std::string title;
    double widthPt;
    bool wraps;
  };
  const Case cases[] = {
      {"short", "Runout", 300, false},
      {"long", "Envelope of kinetic energy along the slope, case 12, CUT12A.DAT: the runs' largest in each column", 170,
       true},
      {"one long word", "Retention_of_the_rocks_reaching_the_toe_of_case_12_at_every_foot", 160, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Figure fig = figureOf(c.title, c.widthPt, 180, someChart());
    const double height = figureFileHeight(fig);
    if (c.wraps)
      EXPECT_GT(height, fig.heightPt + 5);
    else
      EXPECT_EQ(height, fig.heightPt);
    Recording rec;
    drawFigureFile(rec.cr(), fig);
    const Box ink = rec.ink();
    EXPECT_GE(ink.x, -0.5);
    EXPECT_GE(ink.y, -0.5);
    EXPECT_LE(ink.x + ink.w, c.widthPt + 0.5);
    EXPECT_LE(ink.y + ink.h, height + 0.5);

    TempDir dir;
    Figure named = fig;
    named.fileStem = "title";
    writeFigurePng(named, dir.path().string());
    cairo_surface_t* png = cairo_image_surface_create_from_png(dir.file("title.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    EXPECT_EQ(h, static_cast<int>(std::ceil(height * 150 / 72)));
    cairo_surface_flush(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    int inked = 0;
    for (int y = 0; y < h; ++y)
      for (int x = w - 4; x < w; ++x) {
        const auto* p = reinterpret_cast<const uint32_t*>(data + y * stride) + x;
        if ((*p & 0xFFFFFF) != 0xFFFFFF) ++inked;
      }
    EXPECT_EQ(inked, 0) << "pixels drawn in the right margin";
    cairo_surface_destroy(png);
  }
}

// Given the stopping places of a slope from x = 0 to 190 ft, the classes should cover the slope and end at
// its end, and a rock at the very end count in the last class; without a span, the classes end past the
// largest value.
TEST(FigureHistogram, ClassesCoverTheSpanAsked) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::optional<std::pair<double, double>> span;
    double first, width;
    std::vector<int64_t> counts;  // the classes that hold a rock, by index (others 0)
    std::size_t classes;
  };
  const Case cases[] = {
      {"span",
       {154, 158, 182},
       std::pair{0.0, 190.0},
       0,
       10,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1},
       19},
      {"a rock at the end", {190}, std::pair{0.0, 190.0}, 0, 10, {}, 20},
      {"no rock", {}, std::pair{0.0, 190.0}, 0, 10, std::vector<int64_t>(19, 0), 19},
      {"no span", {154, 158, 182}, std::nullopt, 0, 10, {}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Classes k = histogramClasses(c.values, 20, c.span);
    EXPECT_EQ(k.first, c.first);
    EXPECT_EQ(k.width, c.width);
    EXPECT_EQ(k.counts.size(), c.classes);
    if (!c.counts.empty()) {
      EXPECT_EQ(k.counts, c.counts);
    }
    int64_t total = 0;
    for (int64_t n : k.counts) total += n;
    EXPECT_EQ(total, static_cast<int64_t>(c.values.size()));
  }
}

TEST(ChartLabels, SegmentsAndBoxes) {
  const Box b{10, 10, 20, 10};
  struct Case {
    const char* name;
    Segment s;
    bool crosses;
  };
  const Case cases[] = {
      {"through", {0, 15, 40, 15}, true},          {"inside", {12, 12, 14, 14}, true},
      {"diagonal in", {0, 0, 20, 15}, true},       {"above", {0, 5, 40, 5}, false},
      {"beside", {35, 0, 35, 40}, false},          {"corner miss", {0, 25, 8, 15}, false},
      {"vertical through", {20, 0, 20, 40}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(segmentCrossesBox(c.s, b), c.crosses) << c.name;
  EXPECT_TRUE(boxesOverlap(b, Box{25, 15, 10, 10}));
  EXPECT_FALSE(boxesOverlap(b, Box{30, 10, 10, 10}));  // touching edges only
}

// placeLabels takes the first candidate that is free; one blocked by a line, by a label placed before or
// by leaving its area gives way to the next; a label's own line does not block it; when every candidate is
// blocked, the one with the fewest conflicts.
TEST(ChartLabels, TheFirstFreeCandidateIsChosen) {
  const Box area{0, 0, 100, 100};
  const std::vector<Segment> lines = {{50, 0, 50, 100}, {0, 50, 100, 50}};
  struct Case {
    const char* name;
    std::vector<LabelChoice> labels;
    std::vector<std::size_t> chosen;
  };
  const Case cases[] = {
      {"free", {{{{10, 10, 20, 8}, {60, 10, 20, 8}}, area, {}}}, {0}},
      {"across a line", {{{{45, 10, 20, 8}, {60, 10, 20, 8}}, area, {}}}, {1}},
      {"its own line", {{{{10, 46, 20, 8}, {10, 10, 20, 8}}, area, {1}}}, {0}},
      {"out of its area", {{{{90, 10, 20, 8}, {60, 10, 20, 8}}, area, {}}}, {1}},
      {"on a label placed before",
       {{{{10, 10, 20, 8}}, area, {}}, {{{15, 12, 20, 8}, {10, 25, 20, 8}}, area, {}}},
       {0, 1}},
      {"all blocked", {{{{45, 46, 20, 8}, {45, 10, 20, 8}, {-5, 46, 20, 8}}, area, {}}}, {1}},
      {"all blocked, optional", {{{{45, 46, 20, 8}, {45, 10, 20, 8}}, area, {}, true}}, {2}},
  };
  for (const Case& c : cases) EXPECT_EQ(placeLabels(c.labels, lines), c.chosen) << c.name;
}

// Given charts whose labels crowd (two runout markers a few feet apart, with the 5 % and 1 % levels; the
// retention curve crossing its 95 % and 99 % levels next to W95 and the ditch edge; markers at the right
// edge; a note and a bar beyond the slope), no label should overlap another, cross a marker's line, a
// level's line other than its own (broken for it) or a series, or leave its area; a level's label may be
// left out where its line lies too close to another's, the retention levels' labels fit.
TEST(ChartLabels, LabelsStrikeNeitherEachOtherNorTheLines) {
  auto runout = [](double x5, double x1) {
    LineChart chart;
    chart.yMax = 1;
    Series s{{}, palette::ink, 1.3, false, false, ""};
    for (int x = 0; x <= 200; ++x)
      s.points.emplace_back(x, x < 100 ? 1.0 : std::max(0.0, 1 - (x - 100) / (x1 + 2 - 100.0)));
    chart.series = {s};
    chart.levels = {{0.05, "5 %"}, {0.01, "1 %"}};
    chart.markers = {{x5, palette::p95, "5 %: " + tickLabel(x5, 1)},
                     {x1, palette::maximum, "1 %: " + tickLabel(x1, 1)}};
    chart.beyond = BeyondBar{0.004, palette::leftSlope, "left the slope", "0.4 %"};
    return chart;
  };
  LineChart retention;
  retention.yMax = 100;
  retention.series = {
      Series{{{0, 10}, {10, 80}, {15, 96}, {20, 99.5}, {30, 100}}, palette::ink, 1.3, false, false, ""}};
  retention.levels = {{95, "95 %"}, {99, "99 %"}};
  retention.markers = {{15, palette::p95, "W95"}, {17, palette::analysis, "ditch edge"}};
  LineChart allLeft;
  allLeft.yMax = 1;
  allLeft.series = {Series{{{0, 1}, {60, 1}}, palette::ink, 1.3, false, false, ""}};
  allLeft.levels = {{0.05, "5 %"}, {0.01, "1 %"}};
  allLeft.beyond = BeyondBar{1, palette::leftSlope, "left the slope", "100.0 %"};
  allLeft.note = "Every rock left the slope beyond its end (x = 60 ft): none stopped on it.";
  struct Case {
    const char* name;
    LineChart chart;
    Box box;
  };
  const Case cases[] = {
      {"runout, markers 3 ft apart", runout(171, 174), {0, 0, 500, 175}},
      {"runout, markers at the right edge", runout(197, 199), {0, 0, 500, 175}},
      {"runout, a narrow figure", runout(150, 160), {0, 0, 240, 175}},
      {"retention", retention, {0, 0, 500, 175}},
      {"retention, a short figure", retention, {0, 0, 500, 120}},
      {"every rock left", allLeft, {0, 0, 500, 175}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording rec;
    const LineChartLayout layout = layoutLineChart(rec.cr(), c.box, c.chart);
    const std::size_t markers = c.chart.markers.size(), levels = c.chart.levels.size();
    ASSERT_EQ(layout.labels.size(), markers + levels + (c.chart.note.empty() ? 0 : 1) + (c.chart.beyond ? 1 : 0));
    if (c.chart.yMax == 100 && c.box.h > 150) {
      for (std::size_t k = 0; k < levels; ++k) EXPECT_TRUE(layout.labels[markers + k].shown) << "level " << k;
    }
    for (std::size_t i = 0; i < layout.labels.size(); ++i) {
      const Box& b = layout.labels[i].box;
      SCOPED_TRACE(layout.labels[i].text);
      // Only a level's label may be left out, for want of room between the lines.
      const bool level = i >= markers && i < markers + levels;
      if (!layout.labels[i].shown) {
        EXPECT_TRUE(level);
        continue;
      }
      const bool inBand = c.chart.beyond && i + 1 == layout.labels.size();
      const Box area = inBand ? *layout.beyondBand : layout.plot;
      EXPECT_TRUE(b.x >= area.x && b.y >= area.y && b.x + b.w <= area.x + area.w && b.y + b.h <= area.y + area.h)
          << layout.labels[i].text << " at " << b.x << "," << b.y << " " << b.w << "x" << b.h << " in " << area.x << ","
          << area.y << " " << area.w << "x" << area.h;
      for (std::size_t j = 0; j < i; ++j)
        if (layout.labels[j].shown) {
          EXPECT_FALSE(boxesOverlap(b, layout.labels[j].box)) << "overlaps " << layout.labels[j].text;
        }
      for (const Segment& s : layout.markerLines) EXPECT_FALSE(segmentCrossesBox(s, b)) << "a marker's line";
      for (std::size_t k = 0; k < layout.levelLines.size(); ++k)
        if (i != markers + k) {
          EXPECT_FALSE(segmentCrossesBox(layout.levelLines[k], b)) << "level line " << k;
        }
      for (const Segment& s : layout.seriesLines) EXPECT_FALSE(segmentCrossesBox(s, b)) << "the series";
    }
  }
}

}  // namespace
}  // namespace rs
