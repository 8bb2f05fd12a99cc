/*
 * Turns flight steps into screen places and issues the drawing calls for them. PlacedDisplay hands
 * a step to its RockPlacement, which first moves its own state on and then reads the place from
 * it; drawFlightStep turns that place into calls on the RunDisplay. The frame counter and last
 * position carry over, so each step must be passed once, in run order.
 */
#include "display/run_display.h"

#include <cmath>

namespace rs {

RockPlacement::RockPlacement(const ScreenScale& scale, bool demonstration, const SlopeProfile& slope)
    : scale_(scale), demo_(demonstration), slope_(slope), edgeLimit_(frameEdgeColumn * Ext(scale.xScale)) {
  auto whole = [](Single v) { return std::fabs(v.value()) <= 32768.0f && std::trunc(v.value()) == v.value(); };
  // The size limit keeps the floor of the edge limit convertible to long long. With xScale 0.51
  // the limit is 315.18 and its floor 315, so column 316 is the first past the edge.
  wholeOffsets_ = whole(scale.edgeXOffset) && whole(scale.traceXOffset) && std::fabs(edgeLimit_) < 1e15L;
  if (wholeOffsets_) {
    edgeColumnLimit_ = static_cast<long long>(std::floor(edgeLimit_));
    edgeXOffset_ = static_cast<int>(scale.edgeXOffset.value());
    traceXOffset_ = static_cast<int>(scale.traceXOffset.value());
  }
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
    p.traceX = traceColumn();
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
  p.traceX = traceColumn();
  p.traceY = top;
  // Tested before rounding: with a limit of 309, an fx of 309.4 is past the edge although frameX
  // is 309.
  p.pastEdge = fx > edgeLimit_;
  return p;
}

SpritePlace RockPlacement::step(const RockState& rock, bool aboveSurface) {
  advance(rock, aboveSurface);
  return place(!aboveSurface, cellRises_);
}

void drawFlightStep(RunDisplay& display, const SpritePlace& place, bool aboveSurface, bool animate) {
  if (animate) {
    if (!aboveSurface)
      display.impactFlash(place);
    else if (!place.pastEdge)
      display.showFrame(place);
  }
  // Last, because a point plotted while the frame is up would be altered by the exclusive-or that
  // removes it.
  display.tracePoint(place.traceX, place.traceY);
}

PlacedDisplay::PlacedDisplay(RunDisplay& display, const Simulation& sim, const RunOptions& options)
    : RunObserver(false), display_(display), animate_(sim.settings.animate) {
  // The placement refers to sim.slope, so the simulation must outlive the steps.
  if (options.screen) placement_.emplace(*options.screen, options.demonstrationPlacement, sim.slope);
}

void PlacedDisplay::flightStep(const FlightStep& step) {
  if (!placement_) return;
  const SpritePlace place = placement_->step(step.rock, step.aboveSurface);
  drawFlightStep(display_, place, step.aboveSurface, animate_);
}

}  // namespace rs
