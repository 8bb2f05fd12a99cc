// The run driver: the rock loop, flight and cell ends, impact, hop test, rolling steps, the stop test and
// the data capture.
//
// Every formula is evaluated in extended precision (Ext) in the order it is written, and rounded to single
// only where a value is stored: the RockState fields and the named values of the model (t and exitY at a cell
// end, d of the hop test, tA, vyA and yA of the analysis measurement, u and the rebound values).
// Values only compared or used within a formula (surfaceY(x), the angle of the rebound's last sub-step) are
// not stored.
//
// The numbers in the margin count each operation's sub-steps in the order they are done:
//   step loop:  1 sample, 2 time advances, 3 the new position, 4 the analysis measurement when x passes
//               analysisX, 5 the cell's end, 6 the surface test (reported to the observer first);
//   cell end:   1 time to the end, 2 exitY, 3 the half-foot tolerance, 4 the exit recorded, 5 the next cell;
//   contact:    1 to 5 and 20 as engine/impact.h lists them (6 to 19 are the rebound); within the hop test
//               (4) a rolling step's 3.1 analysis measurement, 3.2 the cell's end, 3.3 one radius on.
//
// The flight step loop allocates nothing, does no I/O and makes no virtual call other than the observer's
// reports; the run without an observer is compiled without them.
#include "engine/run.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// Observed: the reports to observer_ are made; without, the same run is compiled with none of them.
template <bool Observed>
class Runner {
 public:
  Runner(Simulation& sim, RandomGenerator& random, RunObserver* observer,
         StoreFailure storeFailure = StoreFailure::EndRun)
      : sim_(sim),
        rs_(sim.rockState),
        random_(random),
        observer_(observer),
        positionReports_(Observed && observer->wantsPositionReports()),
        keepRolling_(Observed && storeFailure == StoreFailure::KeepRolling),
        analysisX_(static_cast<int>(sim.slope.analysisX)),
        cellCount_(static_cast<int>(sim.slope.cellCount)) {
    workOutCellAngles();
  }

  void run();

 private:
  // A cell's gradient and angle, the same for every rock: worked out once when the run starts, for each
  // cell whose formula gives them without an error. A cell whose formula fails (no width, error 11; a
  // difference beyond 16 bits, error 6) works them out when a rock enters it, and fails there as it would.
  struct CellAngle {
    Single gradient;
    Single angle;
    bool known = false;
  };
  void workOutCellAngles();

  void release(int k);
  void rollRock();
  void enterCell();
  Next stepLoop();
  Next cellEnd();
  Next contact(bool atCellEnd);
  void rebound();
  void sample();
  void measureAnalysis();
  void recordCellExit();
  void recordStop();
  void reportContact(ContactKind kind, bool atCellEnd);
  template <class Update>
  void keep(Update update);

  // The surface line of the current cell, extended beyond its ends.
  Ext surfaceY(Ext x) const { return cellBeginY_ - (x - cellBeginX_) * Ext(rs_.cellGradient); }

  Simulation& sim_;
  RockState& rs_;
  RandomGenerator& random_;
  RunObserver* const observer_;
  const bool positionReports_;
  // StoreFailure::KeepRolling (observed runs only): after the first store failure no record is kept.
  const bool keepRolling_;
  bool storesFailed_ = false;
  const int analysisX_;
  const int cellCount_;

  std::vector<CellAngle> cellAngles_;  // indices 0..cellCount, 0 unused

  // The current cell J, set by enterCell.
  const SlopeCell* cell_ = nullptr;
  Ext cellBeginX_ = 0, cellBeginY_ = 0, cellEndX_ = 0, cellEndY_ = 0;

  // The impact speed of the last rebound, for the stop test.
  Single impactSpeed_;

  // The position of the run's last flight step above the surface, where the trace point is drawn.
  Single traceX_, traceY_;
  bool traced_ = false;
};

template <bool Observed>
void Runner<Observed>::run() {
  RunSettings& settings = sim_.settings;
  settings.rocksToRoll = static_cast<int>(settings.rockCount);
  // The loop ends after the last rock: K is not advanced past rocksToRoll (a run of 32767 rocks finishes).
  for (int k = 1; k <= settings.rocksToRoll; ++k) {
    rs_.rockIndex = k;
    if constexpr (Observed) {
      if (observer_->quitKeyPressed()) throw QuitKeyPressed{};
      observer_->rockStarted(checkInt16(static_cast<int>(settings.rockCount) - k), k);
    }
    release(k);
    rollRock();
  }
}

// Releases rock K: its launch point, velocities and spin.
template <bool Observed>
void Runner<Observed>::release(int k) {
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

template <bool Observed>
void Runner<Observed>::rollRock() {
  enterCell();
  for (;;) {
    rs_.flightTime = 0;  // Start segment
    Next next = stepLoop();
    while (next == Next::Impact || next == Next::CellEndImpact) next = contact(next == Next::CellEndImpact);
    if (next == Next::Ended) return;
  }
}

template <bool Observed>
void Runner<Observed>::workOutCellAngles() {
  const size_t n = std::min(static_cast<size_t>(std::max(cellCount_, 0)) + 1, sim_.slope.cells.size());
  cellAngles_.assign(n, CellAngle{});
  for (size_t i = 1; i < n; ++i) {
    const SlopeCell& c = sim_.slope.cells[i];
    const int rise = c.beginY - c.endY;
    const int width = c.endX - c.beginX;
    if (width == 0 || rise < -32768 || rise > 32767 || width < -32768 || width > 32767) continue;
    CellAngle& a = cellAngles_[i];
    a.gradient = Ext(rise) / Ext(width);
    a.angle = atn(a.gradient);
    a.known = true;
  }
}

// Enter cell (the caller then starts the segment).
template <bool Observed>
void Runner<Observed>::enterCell() {
  rs_.cellIndex += 1;
  const int j = rs_.cellIndex;
  const SlopeCell& c = sim_.slope.cell(j);
  cell_ = &c;
  if (static_cast<size_t>(j) < cellAngles_.size() && cellAngles_[static_cast<size_t>(j)].known) {
    rs_.cellGradient = cellAngles_[static_cast<size_t>(j)].gradient;
    rs_.cellAngle = cellAngles_[static_cast<size_t>(j)].angle;
  } else {
    rs_.cellGradient = dv(checkInt16(c.beginY - c.endY), checkInt16(c.endX - c.beginX));
    rs_.cellAngle = atn(rs_.cellGradient);
  }
  cellBeginX_ = static_cast<int>(c.beginX);
  cellBeginY_ = static_cast<int>(c.beginY);
  cellEndX_ = static_cast<int>(c.endX);
  cellEndY_ = static_cast<int>(c.endY);
}

// The step loop of a flight segment.
template <bool Observed>
Next Runner<Observed>::stepLoop() {
  for (;;) {
    sample();                                         // 1
    rs_.flightTime = Ext(rs_.flightTime) + sgl(0.1);  // 2
    const Ext t = rs_.flightTime;                     // 3
    rs_.y = Ext(rs_.vy) * t - halfGravity * (t * t) + Ext(rs_.launchY);
    rs_.x = Ext(rs_.vx) * t + Ext(rs_.launchX);
    if constexpr (Observed) {
      if (positionReports_) observer_->positionAdvanced(rs_);
    }
    if (Ext(rs_.x) > analysisX_ && !rs_.analysisDone) measureAnalysis();  // 4
    if (Ext(rs_.x) > cellEndX_) return cellEnd();                         // 5
    const bool above = Ext(rs_.y) > surfaceY(rs_.x);                      // 6: reported, then the surface test
    if constexpr (Observed) {
      if (above) {
        traceX_ = rs_.x;
        traceY_ = rs_.y;
        traced_ = true;
      }
      observer_->flightStep(FlightStep{rs_, above, traceX_, traceY_, traced_});
    }
    if (!above) return Next::Impact;
  }
}

// Cell end: x has passed endX(J) during the last step (or a rolling step put the launch point on
// the cell's end point).
template <bool Observed>
Next Runner<Observed>::cellEnd() {
  const Single t = dv(cellEndX_ - Ext(rs_.launchX), rs_.vx);                             // 1
  const Single exitY = Ext(rs_.vy) * t - halfGravity * (Ext(t) * t) + Ext(rs_.launchY);  // 2
  if (cellEndY_ - sgl(0.5) > Ext(exitY)) return Next::CellEndImpact;                     // 3
  rs_.launchY = exitY;                                                                   // 4
  rs_.vy = Ext(rs_.vy) - gravity * Ext(t);
  recordCellExit();
  if constexpr (Observed) observer_->cellExited(rs_);
  const int j = rs_.cellIndex;
  rs_.launchX = sim_.slope.beginXOf(j + 1);
  if (j < cellCount_) {  // 5
    enterCell();
    return Next::Segment;
  }
  if constexpr (Observed) observer_->rockEnded(rs_, RockEnd{RockEndKind::LeftSlope, Single(cellEndX_), exitY});
  return Next::Ended;  // left the slope, no stopping place
}

// Locating the contact and the velocity at it, with the hop test; then the rebound and
// the stop test.
template <bool Observed>
Next Runner<Observed>::contact(bool atCellEnd) {
  rs_.flightTime = Ext(rs_.flightTime) - sgl(0.1);  // 1 step back
  do {                                              // 2 fine search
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
  const bool bounce = Ext(d) > radius;
  if (bounce) {
    rs_.launchX = rs_.x;
  } else {
    // A rolling step.
    if constexpr (Observed) observer_->rollingStep(rs_);
    if (!rs_.analysisDone && Ext(rs_.launchX) + radius > analysisX_) {  // 3.1
      rs_.launchX = analysisX_;
      rs_.launchY = surfaceY(analysisX_);
      measureAnalysis();
    }
    if (Ext(rs_.x) < cellEndX_ && Ext(rs_.launchX) + radius > cellEndX_) {  // 3.2: over the cell's end
      rs_.launchX = cellEndX_;
      rs_.launchY = cellEndY_;
      if constexpr (Observed) reportContact(ContactKind::RollOverCellEnd, atCellEnd);
      return cellEnd();  // no rebound, no random number
    }
    rs_.launchX = Ext(rs_.launchX) + radius;  // 3.3
    rs_.y = surfaceY(rs_.launchX);
  }

  rs_.vy = Ext(rs_.vy) - gravity * Ext(rs_.flightTime);  // 5
  rs_.launchY = rs_.y;

  rebound();  // 6 to 19
  if constexpr (Observed) reportContact(bounce ? ContactKind::Bounce : ContactKind::RollingStep, atCellEnd);

  // 20: stop test.
  if (Ext(impactSpeed_) < 3 || Ext(rs_.vx) < 0) {
    recordStop();
    if constexpr (Observed) observer_->rockEnded(rs_, RockEnd{RockEndKind::Stopped, rs_.launchX, rs_.launchY});
    return Next::Ended;
  }
  return Next::Segment;
}

template <bool Observed>
void Runner<Observed>::reportContact(ContactKind kind, bool atCellEnd) {
  const Single speed = kind == ContactKind::RollOverCellEnd ? Single() : impactSpeed_;
  observer_->contact(rs_, Contact{kind, atCellEnd, rs_.launchX, rs_.launchY, speed});
}

// The rebound from the contact's velocity.
template <bool Observed>
void Runner<Observed>::rebound() {
  const ReboundValues r = computeRebound(rs_.vx, rs_.vy, rs_.spin, rs_.cellAngle, *cell_, sim_.rock, random_);
  rs_.spin = r.spin;
  rs_.vx = r.vx;
  rs_.vy = r.vy;
  impactSpeed_ = r.impactSpeed;
}

// One update of the records. A run that keeps rolling past a store failure (error 6 or 9 in a record) reports
// the first one, keeps no record after it, and goes on: no value of the rock's path is read from a record.
template <bool Observed>
template <class Update>
void Runner<Observed>::keep(Update update) {
  if constexpr (!Observed) {
    update();
    return;
  }
  if (!keepRolling_) {
    update();
    return;
  }
  if (storesFailed_) return;
  try {
    update();
  } catch (const RunError& e) {
    if (e.code() != err::Overflow && e.code() != err::SubscriptOutOfRange) throw;
    storesFailed_ = true;
    observer_->storeFailed(e.code());
  }
}

// Sample: every flight step, before time advances.
// The sample runs at every flight step: its update is inlined in both of keep's paths, as it is in a run
// that no one observes.
template <bool Observed>
void Runner<Observed>::sample() {
  keep([&]() __attribute__((always_inline)) {
    rs_.column = cintOfFloor(Ext(rs_.x) * Ext(sim_.derived.columnScale));
    rs_.heightAboveSurface = cint(Ext(rs_.y) - surfaceY(rs_.x));
    rs_.speed = cint(sqr(sq(Ext(rs_.vy) - gravity * Ext(rs_.flightTime)) + sq(rs_.vx)));
    recordSample(sim_.path, rs_.column, rs_.heightAboveSurface, rs_.speed);
  });
}

template <bool Observed>
void Runner<Observed>::measureAnalysis() {
  keep([&] { measureAtAnalysis(sim_.analysis, rs_, analysisX_, sim_.derived.analysisSurfaceYInt); });
  rs_.analysisDone = true;  // measured (or, past a store failure, passed): the rolling sub-step is done with
}

template <bool Observed>
void Runner<Observed>::recordCellExit() {
  keep([&] {
    rs::recordCellExit(storeAt(sim_.cellStats, static_cast<int>(rs_.cellIndex)), rs_.vx, rs_.vy, rs_.launchY,
                       static_cast<int>(cell_->endY));
  });
}

template <bool Observed>
void Runner<Observed>::recordStop() {
  keep([&] { rs::recordStop(sim_.stops, rs_.launchX); });
}

}  // namespace

void runSimulation(Simulation& sim, RandomGenerator& random) { Runner<false>(sim, random, nullptr).run(); }

void runSimulation(Simulation& sim, RandomGenerator& random, RunObserver& observer, StoreFailure storeFailure) {
  Runner<true>(sim, random, &observer, storeFailure).run();
}

}  // namespace rs
