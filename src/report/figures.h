#pragma once
// The figures of a study report, each drawn into a box of a cairo context: the same drawing goes onto a
// PDF page or into a figure file of its own (SVG, PNG).
#include <cairo.h>

#include <functional>
#include <optional>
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
inline constexpr Colour median{0.35, 0.35, 0.35};
inline constexpr Colour leftSlope{0.85, 0.45, 0.15};
}  // namespace palette

using Points = std::vector<std::pair<double, double>>;

struct Series {
  Points points;
  Colour colour;
  double widthPt = 1.2;
  bool dashed = false;
  bool markers = false;  // a dot at every point
  std::string label;     // in the legend; none when empty
  bool joined = true;    // false: the points alone (markers), no line between them
};

// A vertical mark across a line chart with a label at its top.
struct Marker {
  double x = 0;
  Colour colour;
  std::string label;
};

// A bar at the right of a line chart, beyond its x axis: a share that has no x on it (the rocks that left
// the slope beyond its end), with its label.
struct BeyondBar {
  double value = 0;
  Colour colour;
  std::string label;      // under the bar, in place of the x axis' tick labels
  std::string valueText;  // at the bar's top
};

struct LineChart {
  std::string xLabel, yLabel;
  std::vector<Series> series;
  std::vector<Marker> markers;
  std::vector<std::pair<double, std::string>> levels;  // dashed horizontal lines at y, with a label
  bool yFromZero = true;
  double yMax = 0;  // when > 0: the values reach at most this (a fraction 0..1 at most 1); a little room above
  std::optional<BeyondBar> beyond;
  std::string note;  // a line of text inside the plot, placed clear of the lines (none when empty)
};

struct Histogram {
  std::string xLabel;
  std::vector<double> values;
  std::string emptyText;  // shown when there are no values
  std::string yLabel = "rocks";
  std::optional<BeyondBar> beyond;                // a count beyond the values' axis (bar height in the same counts)
  std::optional<std::pair<double, double>> span;  // the classes cover it, whatever the values
  std::vector<Marker> markers;  // vertical marks (a toe, a ditch edge), labelled clear of each other and the bars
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
// With `span`, the classes also cover span's first..second (the slope's extent, for where the rocks stopped).
Classes histogramClasses(const std::vector<double>& values, int wanted = 20,
                         std::optional<std::pair<double, double>> span = std::nullopt);

struct Segment {
  double x0, y0, x1, y1;
};

// A label's box on a chart, and what it labels.
struct PlacedLabel {
  Box box;
  std::string text;
  bool shown = true;  // false: no room for it (a level's, whose line the marker labels and captions name)
};

// Where each label of a line chart goes and the lines it must keep clear of, in the box's points: marker
// labels beside their vertical lines near the top, level labels on their lines (which are broken for them),
// the note and the beyond bar's label. No label overlaps another or crosses a marker's or a level's line
// or a series, where the plot leaves room for that.
struct LineChartLayout {
  Box plot;                         // the plot of the series
  std::optional<Box> beyondBand;    // the band of the beyond bar, right of the plot
  std::vector<PlacedLabel> labels;  // markers', then levels', then the note, then the beyond bar's value
  std::vector<Segment> markerLines, levelLines, seriesLines;  // in points, as drawn (levels unbroken)
};
LineChartLayout layoutLineChart(cairo_t* cr, const Box& box, const LineChart& chart);

// A label to place: its candidate boxes in order of preference, the area it must lie in, and the obstacles
// (indices into the list given with it) it may cross, such as its own line, which is broken behind it.
struct LabelChoice {
  std::vector<Box> candidates;
  Box area;
  std::vector<std::size_t> mayCross;
  bool optional = false;  // left out rather than placed where it conflicts
};
// Chooses for each label in turn the first candidate that lies within its area and clear of the labels
// placed before it and of the obstacles; when none is, the candidate with the fewest conflicts, or none
// (candidates.size()) for an optional label. Returns the index of the candidate chosen for each label.
std::vector<std::size_t> placeLabels(const std::vector<LabelChoice>& labels, const std::vector<Segment>& obstacles);
bool boxesOverlap(const Box& a, const Box& b);
bool segmentCrossesBox(const Segment& s, const Box& b);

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

// The height of a figure in a file of its own: its own, and the room its title takes beyond one line when
// it wraps (the title is broken into lines as wide as the figure, never cut).
double figureFileHeight(const Figure& figure);
// Draws the figure as its file holds it (its title and the figure, within the file's margins) into a surface of
// figure.widthPt × figureFileHeight(figure).
void drawFigureFile(cairo_t* cr, const Figure& figure);

// Writes the figure as DIR/STEM.svg or DIR/STEM.png (150 dots per inch), title included.
void writeFigureSvg(const Figure& figure, const std::string& dir);
void writeFigurePng(const Figure& figure, const std::string& dir);
// Draws the figure's title (broken into lines as wide as the box) and the figure below it into the box.
void drawFigureWithTitle(cairo_t* cr, const Box& box, const Figure& figure);

}  // namespace rs
