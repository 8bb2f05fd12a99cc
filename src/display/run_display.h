#pragma once
// What the run screen draws while the rocks roll, and where.
//
// The engine reports each flight step in feet (engine/run_observer.h); RockPlacement turns the steps into
// screen places, one after another, keeping what the drawing carries from step to step (the frame counter,
// the last position above the surface). A RunDisplay is drawn on in this order, per rock: rockStarted(); then
// per flight step of a run with animation: showFrame() (left out when the frame would pass the edge limit)
// then tracePoint(), or at the impact that ends the step loop impactFlash() then tracePoint(); per flight step
// of a run without animation: tracePoint(). An impact found at a cell end draws nothing.
//
//   RunDisplay& display = ...;                     // the screen, or a test's recording
//   PlacedDisplay placed(display, sim, options);   // options.screen: the scales; none: nothing is drawn
//   runSimulation(sim, random, placed);
#include <optional>

#include "display/design_grid.h"
#include "engine/run_observer.h"
#include "engine/simulation.h"

namespace rs {

// The drawing scales with which a rock's position becomes a screen position:
// screenX = CINT((x × pixelsPerFootX + slopeLeftMargin) × xScale),
// screenY = CINT(((startYHigh - y) × pixelsPerFootY + slopeTopMargin) × yScale).
struct ScreenScale {
  Single pixelsPerFootX;  // design columns per foot
  Single pixelsPerFootY;  // design rows per foot
  Single xScale;          // DisplaySettings.xScale
  Single yScale;          // DisplaySettings.yScale
  Single edgeXOffset;     // DisplaySettings.edgeXOffset: fx = screenX + edgeXOffset
  Single traceXOffset;    // DisplaySettings.traceXOffset: trace point column = screenX + traceXOffset
};

struct RunOptions {
  // With a scale every flight step is placed and drawn; without one only the progress is shown.
  std::optional<ScreenScale> screen;
  // The demonstration's placement of the frames:
  // spriteYOffset 5 (screenY - 1 when screenY < 6, no rising-cell rule); on a rising cell the frame (not the
  // trace point) INT(4 × xScale) pixels further left and INT(2 × yScale) rows higher, the edge test on that
  // X; the impact flash at the flight place, not one row lower.
  bool demonstrationPlacement = false;
};

// Where the display places the rock at one step, in screen pixels.
struct SpritePlace {
  int frame = 1;   // RockFrame number 1..4
  int frameX = 0;  // fx: left pixel column of the 10 x 7 frame box
  int frameY = 0;  // top pixel row of the frame box (one row lower at an impact, except in the demonstration)
  int traceX = 0;  // trace point column: screenX + traceXOffset
  int traceY = 0;  // trace point row: screenY - spriteYOffset
  bool pastEdge =
      false;  // fx > frameEdgeColumn × xScale: no frame is placed (an impact flash then sounds the tone only)
};

// The rock's place on the screen, step by step. A fresh placement is the state at the start of a run: frame 0,
// screen position 0, 0. The slope stays as it is while a placement follows a run over it.
class RockPlacement {
 public:
  RockPlacement(const ScreenScale& scale, bool demonstration, const SlopeProfile& slope);

  // One flight step: the frame counter advances (1, 2, 3, 4, 1, ...); the screen position follows the rock
  // while it is above the surface and is kept at an impact; then the frame's offset above the position and the
  // place. Error 6 when the position leaves the 16-bit range.
  SpritePlace step(const RockState& rock, bool aboveSurface);
  // The same step for a run without frames: the same state afterwards and the same trace point as step()'s,
  // without the frame's place. Inline, as it runs at every flight step.
  struct TracePlace {
    int x;
    int y;
  };
  TracePlace traceStep(const RockState& rock, bool aboveSurface);

  // The state after the last step.
  Int16 screenX() const { return screenX_; }
  Int16 screenY() const { return screenY_; }
  Single spriteYOffset() const { return spriteYOffset_; }  // pixel rows between screenY and the frame's top
  Single frame() const { return frame_; }                  // 1..4, 0 before the first step

 private:
  void advance(const RockState& rock, bool aboveSurface);
  void follow(const RockState& rock);
  void setSpriteYOffset(bool cellRises);
  int traceColumn() const;
  SpritePlace place(bool impact, bool cellRises) const;

  ScreenScale scale_;
  bool demo_;
  const SlopeProfile& slope_;
  // The frame counter and the offset are small whole numbers, exact in a single: they are kept as ints,
  // which is the same arithmetic without a rounding check at every step.
  int frame_ = 0;
  Int16 screenX_;
  Int16 screenY_;
  int spriteYOffset_ = 0;
  Ext edgeLimit_;  // fx beyond this: past the edge
  // The offsets as whole numbers when they are (as in every shipped settings file): a whole column plus a
  // whole offset needs no rounding.
  // With them, the edge test on the whole column: n > limit exactly when n > floor(limit).
  bool wholeOffsets_ = false;
  int edgeXOffset_ = 0;
  int traceXOffset_ = 0;
  long long edgeColumnLimit_ = 0;
  // Whether the cell the rock was last over rises, looked up again when the rock is over another.
  int risesCell_ = -1;
  bool cellRises_ = false;
};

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

// The frame counter, the screen position and the offset of one step.
[[gnu::always_inline]] inline void RockPlacement::advance(const RockState& rock, bool aboveSurface) {
  frame_ = frame_ >= 4 ? 1 : frame_ + 1;
  if (aboveSurface) follow(rock);
  if (rock.cellIndex != risesCell_) {
    const SlopeCell& cell = slope_.cell(rock.cellIndex);
    cellRises_ = cell.endY > cell.beginY;
    risesCell_ = rock.cellIndex;
  }
  setSpriteYOffset(cellRises_);
}

// The trace point's column: a whole column plus a whole offset needs no rounding.
[[gnu::always_inline]] inline int RockPlacement::traceColumn() const {
  if (wholeOffsets_) return static_cast<int>(screenX_) + traceXOffset_;
  return static_cast<int>(roundEven(Ext(static_cast<int>(screenX_)) + Ext(scale_.traceXOffset)));
}

[[gnu::always_inline]] inline RockPlacement::TracePlace RockPlacement::traceStep(const RockState& rock,
                                                                                 bool aboveSurface) {
  advance(rock, aboveSurface);
  return {traceColumn(), static_cast<int>(screenY_) - spriteYOffset_};
}

// The drawing operations of a run. Each has a do-nothing form.
class RunDisplay {
 public:
  virtual ~RunDisplay() = default;

  // As RunObserver::quitKeyPressed and rockStarted.
  virtual bool quitKeyPressed() { return false; }
  virtual void rockStarted(int rocksToCome, int rockIndex) {
    (void)rocksToCome;
    (void)rockIndex;
  }

  // Plots one trace point in traceColour at (x, y).
  virtual void tracePoint(int x, int y) {
    (void)x;
    (void)y;
  }

  // Places RockFrame place.frame at (frameX, frameY) by exclusive-or, pauses, places it again to remove it.
  // Called only when !place.pastEdge; the trace point follows as its own call.
  virtual void showFrame(const SpritePlace& place) { (void)place; }

  // The impact flash of a run with animation: when !place.pastEdge the frame is placed at (frameX, frameY),
  // the impact tone sounds (50 Hz, 0.5 clock ticks), the pause, the frame is removed; when place.pastEdge,
  // the tone alone. The trace point follows as its own call.
  virtual void impactFlash(const SpritePlace& place) { (void)place; }
};

// Draws one placed flight step on `display`, in the order above.
void drawFlightStep(RunDisplay& display, const SpritePlace& place, bool aboveSurface, bool animate);

// A run observed by a display: the progress goes to it, and with a scale each flight step is placed and drawn.
class PlacedDisplay : public RunObserver {
 public:
  PlacedDisplay(RunDisplay& display, const Simulation& sim, const RunOptions& options);

  bool quitKeyPressed() override { return display_.quitKeyPressed(); }
  void rockStarted(int rocksToCome, int rockIndex) override { display_.rockStarted(rocksToCome, rockIndex); }
  void flightStep(const FlightStep& step) override;

  // The placement (with a scale).
  const std::optional<RockPlacement>& placement() const { return placement_; }

 private:
  RunDisplay& display_;
  const bool animate_;
  std::optional<RockPlacement> placement_;
};

}  // namespace rs
