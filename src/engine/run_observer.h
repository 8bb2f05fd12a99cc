#pragma once
// What a run tells the outside while it happens, in feet and in the engine's own values. The engine knows no
// screen: a display, a collector of kept paths or a study observes a run through this one interface and never
// changes its arithmetic. Every report is made after the engine has finished the step it describes and before
// it goes on, so an observer that throws (a RunError, QuitKeyPressed) stops the run at exactly that point.
//
// The order of the calls, for each rock K = 1 .. rocksToRoll:
//
//   quitKeyPressed()                  true: the run throws QuitKeyPressed, rock K is not released
//   rockStarted(rockCount - K, K)     before the rock is released (its launch point is in the first step)
//   then, segment after segment until the rock ends:
//     positionAdvanced(rock)          every step of the flight, right after x and y have advanced and before
//                                     the analysis test (the step past a cell's end included), unless the
//                                     observer wants no position reports
//     flightStep(step)                every step of the flight that stays within the current cell, after
//                                     flightTime, x and y have advanced; the last step of a segment that
//                                     ends in flight is the one with !step.aboveSurface
//     rollingStep(rock)               a contact that is a rolling step, before its analysis sub-step
//     contact(rock, contact)          each contact with the surface, after its rebound (or, for a rolling
//                                     step over the cell's end, before the cell is left)
//     cellExited(rock)                the rock leaves cell rock.cellIndex at its end, in the air
//   rockEnded(rock, end)              stopped (the stop test) or left the slope past the last cell
//
// A step that carries x past the current cell's end reports no flightStep: the rock then either leaves the
// cell (cellExited) or, crossing more than half a foot below the end point, makes a contact.
#include "engine/rock_state.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace rs {

// The quit key pressed between rocks. Thrown by the engine; it is a ProgramExit, so the
// program's main ends the program with it. Restoring the text screen (80 columns, colours 7 on 0, border 0,
// cleared) is the program's job, not the engine's.
struct QuitKeyPressed : ProgramExit {};

// One step of the flight.
struct FlightStep {
  const RockState& rock;  // x, y at the new flightTime; launchX, launchY, vx, vy, spin, cellIndex of the segment
  bool aboveSurface;      // y lies above the current cell's surface line at x; false ends the segment
  // ft: where the trace point of this step lies: the position of the run's last step above the surface (this
  // step's own position when it is above). traced is false until a run has had such a step.
  Single traceX;
  Single traceY;
  bool traced;
};

// How a contact with the surface was met.
enum class ContactKind {
  Bounce,           // the flight since the last launch point was longer than the radius
  RollingStep,      // no longer than the radius: the launch point moved on by one radius
  RollOverCellEnd,  // a rolling step that would pass the cell's end: set down on the end point, no rebound
};

struct Contact {
  ContactKind kind;
  bool atCellEnd;      // found where the flight crossed the cell's end more than half a foot below its end point
  Single x, y;         // ft, the new launch point (the contact point for a bounce)
  Single impactSpeed;  // ft/s, the speed into the surface (0 for RollOverCellEnd, which computes none)
};

enum class RockEndKind {
  Stopped,    // the stop test: counted in the stopping places at x
  LeftSlope,  // left the last cell at its end point in the air
};

struct RockEnd {
  RockEndKind kind;
  Single x;  // ft: the launch point where it stopped, or the last cell's endX
  Single y;  // ft: the surface at the stopping place, or the height at which it left
};

class RunObserver {
 public:
  RunObserver() = default;
  // positionReports false: the observer has no use for positionAdvanced, and the run makes no call for it
  // at each step (the other reports come as ever).
  explicit RunObserver(bool positionReports) : positionReports_(positionReports) {}
  virtual ~RunObserver() = default;

  bool wantsPositionReports() const { return positionReports_; }

  // Looks once at the keyboard without waiting and takes at most one pending key press; true when it was
  // "q" or "Q". Called before each rock is released.
  virtual bool quitKeyPressed() { return false; }

  // Progress: rock `rockIndex` (K) starts; `rocksToCome` = rockCount - K.
  virtual void rockStarted(int rocksToCome, int rockIndex) {
    (void)rocksToCome;
    (void)rockIndex;
  }

  // rock: x, y at the new flightTime; launchX, launchY, vx, vy and spin of the segment: the values the analysis
  // measurement reads, at the moment it may read them (a collector of other positions measures here).
  virtual void positionAdvanced(const RockState& rock) { (void)rock; }

  virtual void flightStep(const FlightStep& step) { (void)step; }

  // A contact found to be a rolling step, before the analysis sub-step may move its launch point: launchX and
  // launchY are still the segment's launch point, vx and vy its velocities, x and y the contact point. The
  // step carries the launch point on by one radius (or to the cell's end).
  virtual void rollingStep(const RockState& rock) { (void)rock; }

  // Under StoreFailure::KeepRolling (engine/run.h): a store of the records failed with `code` (6 or 9); called
  // once per run, and the run goes on.
  virtual void storeFailed(int code) { (void)code; }

  // rock: vx, vy and spin after the rebound (before it for RollOverCellEnd).
  virtual void contact(const RockState& rock, const Contact& contact) {
    (void)rock;
    (void)contact;
  }

  // rock: cellIndex the cell left, launchY the height and vy the vertical velocity at its end.
  virtual void cellExited(const RockState& rock) { (void)rock; }

  virtual void rockEnded(const RockState& rock, const RockEnd& end) {
    (void)rock;
    (void)end;
  }

 private:
  bool positionReports_ = true;
};

}  // namespace rs
