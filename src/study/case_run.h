#pragma once
// One run of one case, observed: the rocksim_batch run of the case's slope, rock and start velocity with the
// generator at the run's seed, and what the study keeps of it.
//
//   CaseSetup setup = setUpCase(cases[c], study);         // once per case
//   RunRecord rec = runCase(setup, task);                 // any number of times, from any thread
//
// runCase reads `setup` only, so one setup serves every run of its case in parallel. Everything in the
// record is in wide types (64-bit integers, doubles), whatever the 16-bit stores of the run held.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "study/cases.h"

namespace rs::study {

// A rock's crossing of one collector, where the rock really is at x: on its flight (at the crossing time on
// the parabola of the flight that gets there) or rolling over it on the surface, after any contact short of
// x; never below the surface line. Heights are of the rock's lowest point, the point that meets the
// surface; its centre is one radius higher.
struct PassRow {
  int64_t rock = 0;                // K, 1-based
  double collectorX = 0;           // ft
  double speed = 0;                // ft/s, SQR(vyA^2 + vx^2)
  double bounceHeight = 0;         // ft, the lowest point above the surface line at the collector (>= 0)
  double spin = 0;                 // rad/s
  double kineticEnergy = 0;        // ft lb, translational + rotational
  double translationalEnergy = 0;  // ft lb, ½ × mass × speed²
  double rotationalEnergy = 0;     // ft lb, ½ × inertia × spin²
};

// How a rock ended.
struct StopRow {
  int64_t rock = 0;
  bool left = false;  // true: left the slope past the last cell; false: stopped
  double x = 0;       // ft: where it stopped, or the last cell's end where it left
  // ft: where it first met the surface at or beyond the slope's toe (a bounce or a rolling step's contact
  // point); none when the slope has no toe or the rock had no contact there.
  std::optional<double> firstImpactX;
};

// One trace point of a kept path (the points the run screen plots), in feet.
struct PathPoint {
  int64_t rock = 0;
  int64_t seq = 0;  // 0, 1, ... along the rock's path
  double x = 0;
  double y = 0;
};

// The largest values of a run along the slope, in the run's own columns of the slope's length (60 of them,
// those of the run screen's graphs of bounce height and speed): column c covers x from c / columnScale to
// (c + 1) / columnScale. The height and the speed are the run's own, in whole feet and ft/s as it keeps
// them (the height of the lowest point above the surface line, sampled while the rock is faster than
// 4 ft/s); the energy is measured at the same samples.
struct ProfileColumn {
  int64_t column = 0;
  double xFrom = 0, xTo = 0;        // ft
  int64_t heightMax = 0;            // ft
  int64_t speedMax = 0;             // ft/s
  std::optional<double> energyMax;  // ft lb, translational + rotational; none where no rock was sampled
};

// The statistics at the analysis position, as rocksim_batch --json gives them. All but passCount are
// absent when no rock passed.
struct AnalysisFigures {
  int64_t passCount = 0;
  std::optional<int64_t> speedMax;         // ft/s
  std::optional<int64_t> speedMin;         // ft/s
  std::optional<double> averageSpeed;      // ft/s (a single)
  std::optional<double> speedDeviation;    // ft/s (a single)
  std::optional<int64_t> heightMax;        // ft
  std::optional<int64_t> averageHeight;    // ft
  std::optional<double> kineticEnergyMax;  // ft lb (a single)
  std::optional<double> spinAtSpeedMax;    // rad/s (a single)
};

// Where rows of a run that were taken out of its record while it ran are kept until the run is written (the
// study's scratch file of the run's crossings and path points).
class RunRowsStore {
 public:
  virtual ~RunRowsStore() = default;
};

struct RunRecord {
  RunTask task;
  int64_t caseId = 0;
  int64_t rocks = 0;   // rocks of the run as set (the study's rocks)
  bool error = false;  // a run-time error stopped the run (or its case's set-up)
  int errorCode = 0;
  std::string errorMessage;
  std::optional<int64_t> errorRock;  // K of the rock in motion at the error; none for a set-up error
  int64_t rocksReleased = 0;         // rocks started (all of them when the run is done)
  // The statistics, or none when a 16-bit store of the run would have failed (captureError holds its code:
  // 6 overflow, 9 subscript out of range); the run went on regardless, its paths untouched.
  std::optional<AnalysisFigures> analysis;
  std::optional<int> captureError;
  // The run's own analysis measurements (first flight step past the analysis position, on that step's
  // parabola) that lay below the surface line: a step that met the ground before the analysis position.
  int64_t analysisBelowSurface = 0;
  std::vector<PassRow> passes;   // by rock, then collector
  std::vector<StopRow> stops;    // by rock
  std::vector<PathPoint> paths;  // by rock, then seq
  // By column; empty when a 16-bit store of the run failed (its columns stopped there).
  std::vector<ProfileColumn> profile;
  std::vector<DrawRow> draws;  // the drawn values: the run's (rock 0), then by rock
  double cpuSeconds = 0;       // the thread's CPU time for the run
  // The rows of passes and paths taken out while the run went on, before those above (none: all are above).
  std::shared_ptr<RunRowsStore> stored;  // copies of a record share it; the last one gone removes it
};

// The bytes a record holds (its rows' storage included), as the scheduler bounds them.
int64_t recordBytes(const RunRecord& run);

// Told before each rock of a run of its record so far (the rows of the rocks before that one, whole): it may
// take rows out of the record (into record.stored) and may make the run wait there (the scheduler's bound on
// the memory of the records in flight and queued).
class RunPacer {
 public:
  virtual void beforeRock(RunRecord& record) = 0;

 protected:
  ~RunPacer() = default;
};

// Thrown by runCase when `stop` was set: the run was abandoned between two rocks and nothing of it is kept.
struct RunInterrupted {};

// Runs one task of a case. When `stop` becomes true the run is abandoned before its next rock
// (RunInterrupted). `keepStores` (tests) is filled with the run's simulation at its end when given; `pacer`
// is told of the record before each rock. A case that draws values for every rock runs each rock as
// a simulation of its own (one rock, the rock's values, its own generator state); its record has no analysis
// figures.
RunRecord runCase(const CaseSetup& setup, const RunTask& task, const std::atomic<bool>* stop = nullptr,
                  Simulation* keepStores = nullptr, RunPacer* pacer = nullptr);

// Rock `rock` of a task of a case that draws for every rock, alone: the same rows (passes, stops, paths, its
// draws) as the rock has in its run's record.
RunRecord runRock(const CaseSetup& setup, const RunTask& task, int64_t rock);

}  // namespace rs::study
