#include "display/slope_picture.h"

#include <algorithm>
#include <string>

#include "display/design_grid.h"
#include "engine/simulation.h"
#include "platform/number_form.h"

namespace rs {

namespace {

// Arrows of the PC character set.
constexpr char upArrow = 24;
constexpr char downArrow = 25;
constexpr char rightArrow = 26;
constexpr char leftArrow = 27;

class SlopePicture {
 public:
  SlopePicture(Machine& m, const DisplaySettings& ds, const Simulation& sim, const RunScreenVariant& variant,
               const SlopeScales& scales)
      : m_(m),
        g_(m.graphics()),
        sim_(sim),
        slope_(sim.slope),
        variant_(variant),
        s_(scales),
        mode_(static_cast<ScreenMode>(cint(ds.screenMode))),
        cga_(mode_ == ScreenMode::Colour320),
        xScale_(ds.xScale),
        yScale_(ds.yScale),
        traceXOffset_(ds.traceXOffset),
        edgeXOffset_(ds.edgeXOffset),
        lineColour_(cint(ds.lineColour)),
        panelColour_(cint(ds.panelColour)),
        fillColour_(cint(ds.slopeFillColour)) {}

  void draw() {
    const bool labels = !cga_ || variant_.labelsOnCga;
    if (labels && variant_.labelsFirst) {
      heightLabel();
      distanceLabel();
    }
    analysisMarker();
    if (!cga_) axesAndTicks();
    const int lastRow = outline();
    if (mode_ == ScreenMode::Colour320 || mode_ == ScreenMode::Colour640) groundFill(lastRow);
    cellMarks();
    if (labels && !variant_.labelsFirst) {
      heightLabel();
      distanceLabel();
    }
    legend();
  }

 private:
  // A slope point's design position.
  int designColumn(Ext x) const { return cint(x * Ext(s_.pixelsPerFootX) + slopeLeftMargin); }
  int designRow(Ext y) const { return cint((Ext(startYHigh()) - y) * Ext(s_.pixelsPerFootY) + slopeTopMargin); }
  // Design positions (or any single-precision position) to screen pixels.
  int px(Ext designX) const { return cint(designX * Ext(xScale_)); }
  int py(Ext designY) const { return cint(designY * Ext(yScale_)); }

  int startYHigh() const { return slope_.startYHigh; }
  int cellCount() const { return slope_.cellCount; }
  const SlopeCell& cell(int i) const { return slope_.cell(i); }

  void text(int row, int column, std::string_view s) { m_.write(row, column, s); }
  // Text that must stay on the grid whatever the slope: the nearest row and column of the grid.
  void textOnGrid(int row, int column, std::string_view s) {
    m_.write(std::clamp(row, 1, m_.rows()), std::clamp(column, 1, m_.columns()), s);
  }

  // The marker above the surface at the analysis position and its label.
  void analysisMarker() {
    const int analysisX = slope_.analysisX;
    const int x = cint(Ext(analysisX) * Ext(s_.pixelsPerFootX) + slopeLeftMargin);
    const int y = cint((Ext(startYHigh()) - Ext(sim_.derived.analysisSurfaceY)) * Ext(s_.pixelsPerFootY) + 4);
    const int c = static_cast<int>(intf(Ext(x) / 8));
    const int r = static_cast<int>(intf(Ext(y) / 8));
    if (c >= 80) {
      textOnGrid(r - 1, cint(78 * Ext(xScale_)), std::string{'-', rightArrow, ' '});
    } else {
      textOnGrid(r - 1, cint(c * Ext(xScale_) + 1), std::string{downArrow});
    }
    const std::string label = numberText(analysisX) + "'";
    if (cga_) {
      if (!variant_.analysisLabelOnCga) return;
      textOnGrid(r - 3, Ext(c) * 0.5 - 1 > 36 ? 36 : cint(Ext(c) * 0.5 - 1), label);
    } else {
      textOnGrid(r - 3, c - 1 > 76 ? 76 : c - 1, label);
    }
  }

  // The vertical axis and the baseline, with a tick every 10 ft of distance and of height.
  void axesAndTicks() {
    g_.line(slopeLeftMargin, py(slopeTopMargin), slopeLeftMargin, py(slopeBaselineRow), lineColour_);
    g_.line(slopeLeftMargin, py(slopeBaselineRow), px(designColumns), py(slopeBaselineRow), lineColour_);
    const int distanceTicks = static_cast<int>(intf(Ext(static_cast<int>(cell(cellCount()).endX)) / 10));
    for (int k = 1; k <= distanceTicks; ++k) {
      const int x = cint(10 * k * Ext(s_.pixelsPerFootX) + 10);
      const int tickX = cint(x * Ext(xScale_) + Ext(edgeXOffset_));
      g_.line(tickX, py(173), tickX, py(177), lineColour_);
    }
    const int heightTicks = static_cast<int>(intf(Ext(static_cast<int>(s_.profileHeight)) / 10));
    for (int k = 1; k <= heightTicks; ++k) {
      const int y = cint((10 * k * Ext(s_.pixelsPerFootY) + variant_.heightTickRow) * Ext(yScale_));
      g_.line(10, y, 14, y, lineColour_);
    }
  }

  // The outline from the top of the axis (on CGA from the left edge) through every cell and on, level, to
  // the right edge. Returns the design row of the last cell's end.
  int outline() {
    int y2 = 0;
    for (int i = 1; i <= cellCount(); ++i) {
      const SlopeCell& c = cell(i);
      const int x1 = designColumn(static_cast<int>(c.beginX));
      const int y1 = designRow(static_cast<int>(c.beginY));
      const int x2 = designColumn(static_cast<int>(c.endX));
      y2 = designRow(static_cast<int>(c.endY));
      if (i == 1) {
        if (cga_) {
          g_.plot(0, y1, lineColour_);
        } else {
          g_.plot(slopeLeftMargin, py(slopeTopMargin), lineColour_);
        }
      }
      g_.lineTo(px(x1), py(y1), lineColour_);
      g_.lineTo(px(x2), py(y2), lineColour_);
    }
    g_.lineTo(px(designColumns), py(y2), lineColour_);
    return y2;
  }

  // The ground below the outline, in a second part right of the lowest point when the last cell ends more
  // than two rows above it.
  void groundFill(int lastRow) {
    g_.fill(15, py(160), fillColour_, lineColour_);
    const Single lowRow =
        Ext(static_cast<int>(startYHigh()) - static_cast<int>(s_.lowestY)) * Ext(s_.pixelsPerFootY) + slopeTopMargin;
    if (lastRow * Ext(yScale_) + 2 < Ext(lowRow) * Ext(yScale_)) {
      g_.fill(cint(designColumns * Ext(xScale_) - 2), py(174), fillColour_, lineColour_);
    }
  }

  // A mark at every cell's end and the cell's number below the middle of the cells wide enough for it.
  void cellMarks() {
    for (int i = 1; i <= cellCount(); ++i) {
      const SlopeCell& c = cell(i);
      const int endX = c.endX, beginX = c.beginX;
      const int x = cint((endX * Ext(s_.pixelsPerFootX) + slopeLeftMargin) * Ext(xScale_));
      const int low = c.beginY < c.endY ? static_cast<int>(c.beginY) : static_cast<int>(c.endY);
      const int y = cint((Ext(startYHigh() - low)) * Ext(s_.pixelsPerFootY) + 13);
      const int markX = cint(x + Ext(traceXOffset_));
      int top, bottom;
      if (y > 160 * Ext(yScale_)) {
        top = py(176);
        bottom = py(182);
      } else {
        top = py(y);
        bottom = cint(y * Ext(yScale_) + 10);
      }
      g_.line(markX, top, markX, bottom, panelColour_);
      g_.line(markX + 1, top, markX + 1, bottom, panelColour_);
      if (Ext(endX - beginX) * Ext(s_.pixelsPerFootX) > 16) {
        const int column = cint(Ext(beginX + endX) * Ext(s_.pixelsPerFootX) / 16);
        const int row = cint(intf(Ext(y) / 8) + 2);
        if (column <= 75) text(row > 21 ? 24 : row, cint((column + 2) * Ext(xScale_)), std::to_string(i));
      }
    }
  }

  // The slope's height above its lowest point, written downward in column 1.
  void heightLabel() {
    const int t = static_cast<int>(cell(1).beginY) - static_cast<int>(s_.lowestY);
    const std::string label = std::string{upArrow} + numberText(t) + " FEET ";
    const int length = static_cast<int>(label.size());
    for (int j = 1; j <= length; ++j) {
      text(cint(12 - intf(Ext(length) / 2) + j), 1, std::string_view(&label[j - 1], 1));
    }
  }

  // The slope's horizontal extent, in the bottom row. The column is CINT(20 - INT(L / 2)) on the 80-column
  // screens and CINT(10 - INT(L / 2)) on the 40 columns of CGA.
  void distanceLabel() {
    const int t = static_cast<int>(cell(cellCount()).endX) - static_cast<int>(cell(1).beginX);
    const std::string label = std::string{leftArrow} + numberText(t) + " FEET " + std::string{rightArrow};
    const Ext half = intf(Ext(static_cast<int>(label.size())) / 2);
    text(24, cint(40 * Ext(xScale_) - half - 20 * Ext(xScale_)), label);
  }

  // The box with the rock's size and weight.
  void legend() {
    if (cga_) {
      g_.filledBox(22, 150, 114, 168, 0);
      g_.box(22, 150, 114, 168, panelColour_);
    } else {
      g_.filledBox(22, py(150), 114, py(168), 0);
      g_.box(22, py(150), 114, py(168), lineColour_);
    }
    const Single size = 2 * Ext(sim_.rock.radius);
    text(20, 4, numberItem(size) + "FT.");
    text(21, 4, numberItem(rockWeight(sim_.rock)) + "LBS.");
  }

  Machine& m_;
  GraphicsScreen& g_;
  const Simulation& sim_;
  const SlopeProfile& slope_;
  const RunScreenVariant& variant_;
  const SlopeScales& s_;
  const ScreenMode mode_;
  const bool cga_;
  const Single xScale_, yScale_, traceXOffset_, edgeXOffset_;
  const int lineColour_, panelColour_, fillColour_;
};

}  // namespace

SlopeScales slopeScales(const SlopeProfile& slope) {
  SlopeScales s;
  const int n = slope.cellCount;
  int lowest = slope.startYHigh;
  for (int i = 1; i <= n; ++i) {
    const SlopeCell& c = slope.cell(i);
    if (c.beginY < lowest) lowest = c.beginY;
    if (c.endY < lowest) lowest = c.endY;
  }
  s.lowestY = lowest;
  s.profileHeight = static_cast<int>(slope.startYHigh) - lowest;
  const Single a = dv(165, static_cast<int>(s.profileHeight));
  const Single b = dv(635, Ext(static_cast<int>(slope.cell(n).endX)) * 2.5L);
  s.pixelsPerFootY = Ext(b) < Ext(a) ? b : a;
  s.pixelsPerFootX = Ext(s.pixelsPerFootY) * 2.5L;
  return s;
}

SlopeScales drawSlopePicture(Machine& m, const DisplaySettings& ds, const Simulation& sim,
                             const RunScreenVariant& variant) {
  const SlopeScales scales = slopeScales(sim.slope);
  SlopePicture(m, ds, sim, variant, scales).draw();
  return scales;
}

}  // namespace rs
