#pragma once
// The figures of a study report, each drawn into a box of a cairo context: the same drawing goes onto a
// PDF page or into a figure file of its own (SVG, PNG).
#include <cairo.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rs {

struct Box {
  double x = 0;  // pt, left
  double y = 0;  // pt, top
  double w = 0;  // pt
  double h = 0;  // pt
};

struct Colour {
  double r = 0, g = 0, b = 0, a = 1;
};

// The colours the figures draw with; the slope's surface line has a colour no other mark uses.
namespace palette {
inline constexpr Colour ink{0, 0, 0};
inline constexpr Colour grid{0.85, 0.85, 0.85};
inline constexpr Colour surface{0.50, 0.25, 0.0};
inline constexpr Colour ground{0.90, 0.85, 0.75};
inline constexpr Colour startZone{0.0, 0.55, 0.0};
inline constexpr Colour collector{0.20, 0.35, 0.80};
inline constexpr Colour analysis{0.80, 0.0, 0.0};
inline constexpr Colour path{0.30, 0.30, 0.30, 0.55};
inline constexpr Colour maximum{0.80, 0.0, 0.0};
inline constexpr Colour p95{0.20, 0.35, 0.80};
inline constexpr Colour bar{0.25, 0.45, 0.70};
}  // namespace palette

using Points = std::vector<std::pair<double, double>>;

struct Series {
  Points points;
  Colour colour;
  double widthPt = 1.2;
  bool dashed = false;
  bool markers = false;  // a dot at every point
  std::string label;     // in the legend; none when empty
};

// A vertical mark across a line chart with a label at its top.
struct Marker {
  double x = 0;
  Colour colour;
  std::string label;
};

struct LineChart {
  std::string xLabel, yLabel;
  std::vector<Series> series;
  std::vector<Marker> markers;
  std::vector<std::pair<double, std::string>> levels;  // dashed horizontal lines at y, with a label
  bool yFromZero = true;
  double yMax = 0;  // when > 0: the y axis ends here (a fraction 0..1 ends at 1)
};

struct Histogram {
  std::string xLabel;
  std::vector<double> values;
  std::string emptyText;  // shown when there are no values
};

struct SlopeDrawing {
  std::string xLabel, yLabel;
  Points surface;                                       // cell end points in order, the first cell's beginning first
  std::vector<std::pair<double, double>> cellNumberAt;  // where cell i+1's number goes (its middle)
  double startX = 0, startYLow = 0, startYHigh = 0;
  std::vector<std::pair<double, std::string>> collectors;  // x and label
  double analysisX = 0;
  std::vector<Points> paths;
  std::string problem;  // drawn instead when the slope is unknown
};

// Nice tick positions covering lo..hi, about `count` of them.
std::vector<double> niceTicks(double lo, double hi, int count);
// A tick label: no trailing zeros, no exponent.
std::string tickLabel(double v, double step);

// The histogram's classes: a nice class width, classes from 0 (or the lowest value when negative) to
// past the largest value. Returns the lower bound of the first class, the width and the counts.
struct Classes {
  double first = 0;
  double width = 1;
  std::vector<int64_t> counts;
};
Classes histogramClasses(const std::vector<double>& values, int wanted = 20);

void drawLineChart(cairo_t* cr, const Box& box, const LineChart& chart);
void drawHistogram(cairo_t* cr, const Box& box, const Histogram& histogram);
// Equal feet on both axes: the drawing is centred in the box at the largest such scale.
void drawSlope(cairo_t* cr, const Box& box, const SlopeDrawing& slope);

// A figure as the report places it and as a file of its own.
struct Figure {
  std::string fileStem;  // e.g. "case1-slope"
  std::string title;
  double widthPt = 0;
  double heightPt = 0;
  std::function<void(cairo_t*, const Box&)> draw;
  std::string fileTitle;  // the title in its own file, when it needs more than on the page
};

// Writes the figure as DIR/STEM.svg or DIR/STEM.png (150 dots per inch), title included.
void writeFigureSvg(const Figure& figure, const std::string& dir);
void writeFigurePng(const Figure& figure, const std::string& dir);
// Draws the figure's title and the figure below it into the box.
void drawFigureWithTitle(cairo_t* cr, const Box& box, const Figure& figure);

}  // namespace rs
