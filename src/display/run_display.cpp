#include "display/run_display.h"

#include <cmath>

namespace rs {

RockPlacement::RockPlacement(const ScreenScale& scale, bool demonstration, const SlopeProfile& slope)
    : scale_(scale), demo_(demonstration), slope_(slope), edgeLimit_(frameEdgeColumn * Ext(scale.xScale)) {
  auto whole = [](Single v) { return std::fabs(v.value()) <= 32768.0f && std::trunc(v.value()) == v.value(); };
  wholeOffsets_ = whole(scale.edgeXOffset) && whole(scale.traceXOffset) && std::fabs(edgeLimit_) < 1e15L;
  if (wholeOffsets_) {
    edgeColumnLimit_ = static_cast<long long>(std::floor(edgeLimit_));
    edgeXOffset_ = static_cast<int>(scale.edgeXOffset.value());
    traceXOffset_ = static_cast<int>(scale.traceXOffset.value());
  }
}

// The screen position from (x, y), set only while the rock is above the surface.
[[gnu::always_inline]] inline void RockPlacement::follow(const RockState& rock) {
  const ScreenScale& s = scale_;
  screenX_ = cint((Ext(rock.x) * Ext(s.pixelsPerFootX) + slopeLeftMargin) * Ext(s.xScale));
  screenY_ = cint(((Ext(static_cast<int>(slope_.startYHigh)) - Ext(rock.y)) * Ext(s.pixelsPerFootY) + slopeTopMargin) *
                  Ext(s.yScale));
}

// The rows between screenY and the frame's top; the demonstration's own rule when it places frames.
[[gnu::always_inline]] inline void RockPlacement::setSpriteYOffset(bool cellRises) {
  const int sy = screenY_;
  if (demo_) {
    spriteYOffset_ = 5;
    if (sy < 6) spriteYOffset_ = sy - 1;
    return;
  }
  spriteYOffset_ = 7;
  if (sy < 8) spriteYOffset_ = sy - 1;
  if (cellRises && sy > 10) spriteYOffset_ = 9;
}

// Where the frame and the trace point go.
[[gnu::always_inline]] inline SpritePlace RockPlacement::place(bool impact, bool cellRises) const {
  const ScreenScale& s = scale_;
  SpritePlace p;
  p.frame = frame_;
  // Whole numbers of pixels: the rounding of a whole number is itself.
  const int top = static_cast<int>(screenY_) - spriteYOffset_;
  if (wholeOffsets_ && !(demo_ && cellRises)) {
    p.frameX = static_cast<int>(screenX_) + edgeXOffset_;
    p.frameY = impact && !demo_ ? top + 1 : top;
    p.traceX = static_cast<int>(screenX_) + traceXOffset_;
    p.traceY = top;
    p.pastEdge = p.frameX > edgeColumnLimit_;
    return p;
  }
  const Ext sx = static_cast<int>(screenX_);
  Ext fx = sx + Ext(s.edgeXOffset);
  if (demo_ && cellRises) {
    fx -= intf(4 * Ext(s.xScale));
    p.frameY = static_cast<int>(roundEven(top - intf(2 * Ext(s.yScale))));
  } else {
    p.frameY = impact && !demo_ ? top + 1 : top;
  }
  p.frameX = static_cast<int>(roundEven(fx));
  p.traceX = static_cast<int>(roundEven(sx + Ext(s.traceXOffset)));
  p.traceY = top;
  p.pastEdge = fx > edgeLimit_;
  return p;
}

SpritePlace RockPlacement::step(const RockState& rock, bool aboveSurface) {
  frame_ = frame_ >= 4 ? 1 : frame_ + 1;
  if (aboveSurface) follow(rock);
  if (rock.cellIndex != risesCell_) {
    const SlopeCell& cell = slope_.cell(rock.cellIndex);
    cellRises_ = cell.endY > cell.beginY;
    risesCell_ = rock.cellIndex;
  }
  const bool cellRises = cellRises_;
  setSpriteYOffset(cellRises);
  return place(!aboveSurface, cellRises);
}

void drawFlightStep(RunDisplay& display, const SpritePlace& place, bool aboveSurface, bool animate) {
  if (animate) {
    if (!aboveSurface) display.impactFlash(place);
    else if (!place.pastEdge) display.showFrame(place);
  }
  display.tracePoint(place.traceX, place.traceY);
}

PlacedDisplay::PlacedDisplay(RunDisplay& display, const Simulation& sim, const RunOptions& options)
    : display_(display), animate_(sim.settings.animate) {
  if (options.screen) placement_.emplace(*options.screen, options.demonstrationPlacement, sim.slope);
}

void PlacedDisplay::flightStep(const FlightStep& step) {
  if (!placement_) return;
  const SpritePlace place = placement_->step(step.rock, step.aboveSurface);
  drawFlightStep(display_, place, step.aboveSurface, animate_);
}

}  // namespace rs
