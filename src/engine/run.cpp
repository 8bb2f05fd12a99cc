// The run driver: the rock loop, flight and cell ends, impact, hop test, rolling steps, the stop test and
// the data capture.
//
// Every formula is evaluated in extended precision (Ext) in the order it is written, and rounded to single
// only where a value is stored: the RockState fields and the named values of the Parts (t and exitY at a cell
// end, d of the hop test, tA, vyA and yA of the analysis measurement, u and the rebound values).
// Values only compared or used within a formula (surfaceY(x), the angle of step 19) are not stored.
//
// The flight step loop allocates nothing, does no I/O and makes no virtual call other than the display's
// drawing operations, which are called only when the run has a ScreenScale.
#include "engine/run.h"

#include <cmath>

#include "engine/capture.h"
#include "engine/impact.h"

namespace rs {
namespace {

// What comes after a flight segment or a contact.
enum class Next {
  Segment,        // start a new flight segment (after a rebound, or in the next cell)
  Impact,         // the step loop found the rock at or below the surface (drawn by the step loop)
  CellEndImpact,  // a cell end crossed more than 0.5 ft below the end point (nothing drawn)
  Ended,          // the rock stopped or left the last cell
};

class Runner {
 public:
  Runner(Simulation& sim, RandomGenerator& random, RunDisplay& display, const RunOptions& options)
      : sim_(sim),
        rs_(sim.rockState),
        random_(random),
        display_(display),
        screen_(options.screen ? &*options.screen : nullptr),
        demo_(options.demonstrationPlacement),
        animate_(sim.settings.animate),
        analysisX_(static_cast<int>(sim.slope.analysisX)),
        cellCount_(static_cast<int>(sim.slope.cellCount)) {}

  void run();

 private:
  void release(int k);
  void rollRock();
  void enterCell();
  Next stepLoop();
  Next cellEnd();
  Next contact();
  void rebound();
  void sample();
  void measureAnalysis();
  void recordCellExit();
  void recordStop();
  void placeOnScreen();
  void setSpriteYOffset();
  SpritePlace spritePlace(bool impact) const;

  // The surface line of the current cell, extended beyond its ends.
  Ext surfaceY(Ext x) const { return cellBeginY_ - (x - cellBeginX_) * Ext(rs_.cellGradient); }

  Simulation& sim_;
  RockState& rs_;
  RandomGenerator& random_;
  RunDisplay& display_;
  const ScreenScale* screen_;
  const bool demo_;
  const bool animate_;
  const int analysisX_;
  const int cellCount_;

  // The current cell J, set by enterCell.
  const SlopeCell* cell_ = nullptr;
  Ext cellBeginX_ = 0, cellBeginY_ = 0, cellEndX_ = 0, cellEndY_ = 0;
  bool cellRises_ = false;

  // The impact speed of the last rebound, for the stop test.
  Single impactSpeed_;
};

void Runner::run() {
  RunSettings& settings = sim_.settings;
  settings.rocksToRoll = static_cast<int>(settings.rockCount);
  // The loop ends after the last rock: K is not advanced past rocksToRoll (a run of 32767 rocks finishes).
  for (int k = 1; k <= settings.rocksToRoll; ++k) {
    rs_.rockIndex = k;
    if (display_.quitKeyPressed()) throw QuitKeyPressed{};
    display_.rockStarted(checkInt16(static_cast<int>(settings.rockCount) - k), k);
    release(k);
    rollRock();
  }
}

// Releases rock K: its launch point, velocities and spin.
void Runner::release(int k) {
  const RunSettings& settings = sim_.settings;
  rs_.analysisDone = false;
  rs_.launchY = Ext(static_cast<int>(sim_.slope.startYLow)) + Ext(k) * settings.startYStep;
  rs_.vx = settings.startVX;
  rs_.launchX = sim_.slope.beginXOf(1);
  rs_.vy = settings.startVY;
  rs_.spin = dv(settings.startVX, sim_.rock.radius);
  rs_.x = rs_.launchX;
  rs_.y = rs_.launchY;
  rs_.cellIndex = 0;
}

void Runner::rollRock() {
  enterCell();
  for (;;) {
    rs_.flightTime = 0;  // Start segment
    Next next = stepLoop();
    while (next == Next::Impact || next == Next::CellEndImpact) next = contact();
    if (next == Next::Ended) return;
  }
}

// Enter cell (the caller then starts the segment).
void Runner::enterCell() {
  rs_.cellIndex += 1;
  const SlopeCell& c = sim_.slope.cell(rs_.cellIndex);
  cell_ = &c;
  rs_.cellGradient = dv(checkInt16(c.beginY - c.endY), checkInt16(c.endX - c.beginX));
  rs_.cellAngle = atn(rs_.cellGradient);
  cellBeginX_ = static_cast<int>(c.beginX);
  cellBeginY_ = static_cast<int>(c.beginY);
  cellEndX_ = static_cast<int>(c.endX);
  cellEndY_ = static_cast<int>(c.endY);
  cellRises_ = c.endY > c.beginY;
}

// The step loop of a flight segment.
Next Runner::stepLoop() {
  for (;;) {
    sample();                                               // 1
    rs_.flightTime = Ext(rs_.flightTime) + sgl(0.1);        // 2
    const Ext t = rs_.flightTime;                           // 3
    rs_.y = Ext(rs_.vy) * t - halfGravity * (t * t) + Ext(rs_.launchY);
    rs_.x = Ext(rs_.vx) * t + Ext(rs_.launchX);
    if (Ext(rs_.x) > analysisX_ && !rs_.analysisDone) measureAnalysis();  // 4
    if (Ext(rs_.x) > cellEndX_) return cellEnd();           // 5
    rs_.frame = Ext(rs_.frame) + 1;                         // 6
    if (Ext(rs_.frame) > 4) rs_.frame = 1;
    const bool above = Ext(rs_.y) > surfaceY(rs_.x);
    if (screen_) {
      if (above) placeOnScreen();                           // 7
      setSpriteYOffset();                                   // 8
      const SpritePlace place = spritePlace(!above);        // 9
      if (animate_) {
        if (!above) display_.impactFlash(place);
        else if (!place.pastEdge) display_.showFrame(place);
      }
      display_.tracePoint(place.traceX, place.traceY);
    }
    if (!above) return Next::Impact;
  }
}

// Cell end: x has passed endX(J) during the last step (or a rolling step put the launch point on
// the cell's end point).
Next Runner::cellEnd() {
  const Single t = dv(cellEndX_ - Ext(rs_.launchX), rs_.vx);                                    // 1
  const Single exitY = Ext(rs_.vy) * t - halfGravity * (Ext(t) * t) + Ext(rs_.launchY);         // 2
  if (cellEndY_ - sgl(0.5) > Ext(exitY)) return Next::CellEndImpact;                             // 3
  rs_.launchY = exitY;                                                                            // 4
  rs_.vy = Ext(rs_.vy) - gravity * Ext(t);
  recordCellExit();
  const int j = rs_.cellIndex;
  rs_.launchX = sim_.slope.beginXOf(j + 1);
  if (j < cellCount_) {                                                                           // 5
    enterCell();
    return Next::Segment;
  }
  return Next::Ended;  // left the slope, no stopping place
}

// Locating the contact and the velocity at it, with the hop test; then the rebound and
// the stop test.
Next Runner::contact() {
  rs_.flightTime = Ext(rs_.flightTime) - sgl(0.1);  // 1 step back
  do {                                               // 2 fine search
    rs_.flightTime = Ext(rs_.flightTime) + sgl(0.01);
    const Ext t = rs_.flightTime;
    rs_.y = Ext(rs_.vy) * t - halfGravity * (t * t) + Ext(rs_.launchY);
    rs_.x = Ext(rs_.vx) * t + Ext(rs_.launchX);
  } while (!(Ext(rs_.y) <= surfaceY(rs_.x)));
  rs_.flightTime = Ext(rs_.flightTime) - sgl(0.005);  // 3
  rs_.x = Ext(rs_.vx) * Ext(rs_.flightTime) + Ext(rs_.launchX);
  rs_.y = surfaceY(rs_.x);

  // 4: hop test.
  const Ext radius = sim_.rock.radius;
  const Single d = sqr(sq(Ext(rs_.x) - Ext(rs_.launchX)) + sq(Ext(rs_.y) - Ext(rs_.launchY)));
  if (Ext(d) > radius) {
    rs_.launchX = rs_.x;  // a bounce
  } else {
    // A rolling step.
    if (!rs_.analysisDone && Ext(rs_.launchX) + radius > analysisX_) {  // 3.1
      rs_.launchX = analysisX_;
      rs_.launchY = surfaceY(analysisX_);
      measureAnalysis();
    }
    if (Ext(rs_.x) < cellEndX_ && Ext(rs_.launchX) + radius > cellEndX_) {  // 3.2: over the cell's end
      rs_.launchX = cellEndX_;
      rs_.launchY = cellEndY_;
      return cellEnd();  // no rebound, no random number
    }
    rs_.launchX = Ext(rs_.launchX) + radius;  // 3.3
    rs_.y = surfaceY(rs_.launchX);
  }

  rs_.vy = Ext(rs_.vy) - gravity * Ext(rs_.flightTime);  // 5
  rs_.launchY = rs_.y;

  rebound();  // 6 to 19

  // 20: stop test.
  if (Ext(impactSpeed_) < 3 || Ext(rs_.vx) < 0) {
    recordStop();
    return Next::Ended;
  }
  return Next::Segment;
}

// The rebound from the contact's velocity.
void Runner::rebound() {
  const ReboundValues r = computeRebound(rs_.vx, rs_.vy, rs_.spin, rs_.cellAngle, *cell_, sim_.rock, random_);
  rs_.spin = r.spin;
  rs_.vx = r.vx;
  rs_.vy = r.vy;
  impactSpeed_ = r.impactSpeed;
}

// Sample: every flight step, before time advances.
void Runner::sample() {
  rs_.column = cint(intf(Ext(rs_.x) * Ext(sim_.derived.columnScale)));
  rs_.heightAboveSurface = cint(Ext(rs_.y) - surfaceY(rs_.x));
  rs_.speed = cint(sqr(sq(Ext(rs_.vy) - gravity * Ext(rs_.flightTime)) + sq(rs_.vx)));
  recordSample(sim_.path, rs_.column, rs_.heightAboveSurface, rs_.speed);
}

void Runner::measureAnalysis() {
  measureAtAnalysis(sim_.analysis, rs_, analysisX_, sim_.derived.analysisSurfaceYInt);
}

void Runner::recordCellExit() {
  rs::recordCellExit(storeAt(sim_.cellStats, static_cast<int>(rs_.cellIndex)), rs_.vx, rs_.vy, rs_.launchY,
                     static_cast<int>(cell_->endY));
}

void Runner::recordStop() { rs::recordStop(sim_.stops, rs_.launchX); }

// The screen position from (x, y), set only while the rock is above the surface.
void Runner::placeOnScreen() {
  const ScreenScale& s = *screen_;
  rs_.screenX = cint((Ext(rs_.x) * Ext(s.pixelsPerFootX) + 12) * Ext(s.xScale));
  rs_.screenY = cint(((Ext(static_cast<int>(sim_.slope.startYHigh)) - Ext(rs_.y)) * Ext(s.pixelsPerFootY) + 10) * Ext(s.yScale));
}

// The rows between screenY and the frame's top; the demonstration's own rule when it places frames.
void Runner::setSpriteYOffset() {
  const int sy = rs_.screenY;
  if (demo_) {
    rs_.spriteYOffset = 5;
    if (sy < 6) rs_.spriteYOffset = sy - 1;
    return;
  }
  rs_.spriteYOffset = 7;
  if (sy < 8) rs_.spriteYOffset = sy - 1;
  if (cellRises_ && sy > 10) rs_.spriteYOffset = 9;
}

// Where the frame and the trace point go.
SpritePlace Runner::spritePlace(bool impact) const {
  const ScreenScale& s = *screen_;
  SpritePlace p;
  p.frame = static_cast<int>(Ext(rs_.frame));
  const Ext sx = static_cast<int>(rs_.screenX);
  const Ext top = Ext(static_cast<int>(rs_.screenY)) - Ext(rs_.spriteYOffset);
  Ext fx = sx + Ext(s.edgeXOffset);
  Ext fy = top;
  if (demo_ && cellRises_) {
    fx -= intf(4 * Ext(s.xScale));
    fy -= intf(2 * Ext(s.yScale));
  }
  if (impact && !demo_) fy += 1;
  p.frameX = static_cast<int>(roundEven(fx));
  p.frameY = static_cast<int>(roundEven(fy));
  p.traceX = static_cast<int>(roundEven(sx + Ext(s.traceXOffset)));
  p.traceY = static_cast<int>(roundEven(top));
  p.pastEdge = fx > 618 * Ext(s.xScale);
  return p;
}

}  // namespace

void runSimulation(Simulation& sim, RandomGenerator& random, RunDisplay& display, const RunOptions& options) {
  Runner(sim, random, display, options).run();
}

}  // namespace rs
