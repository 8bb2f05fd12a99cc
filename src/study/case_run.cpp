// One observed run of a case: collectors, stopping places, kept paths and the statistics.
#include "study/case_run.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <limits>

#include "engine/run.h"
#include "results/statistics.h"

namespace rs::study {

namespace {

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The largest kinetic energy in each of the run's columns along the slope, at the samples the run takes of
// its height and speed; with the run's own columns (those of every rock's simulation of a case drawn per
// rock) it makes the run's profile.
struct ProfileMaxima {
  std::array<std::optional<double>, pathColumnCount> energy{};
  PathProfile path{};
  bool failed = false;  // a store failed: the run's columns stopped there, and none are kept

  void addRun(const Simulation& sim, bool storeFailed) {
    failed = failed || storeFailed;
    for (size_t c = 0; c < pathColumnCount; ++c) {
      path.heightMax[c] = std::max<int>(path.heightMax[c], sim.path.heightMax[c]);
      path.speedMax[c] = std::max<int>(path.speedMax[c], sim.path.speedMax[c]);
    }
  }

  std::vector<ProfileColumn> columns(const Simulation& sim) const {
    std::vector<ProfileColumn> out;
    if (failed || sim.slope.cellCount < 1) return out;
    const Ext scale = sim.derived.columnScale;
    if (!(scale > 0)) return out;
    const double lastX =
        static_cast<int>(sim.slope.cells[static_cast<size_t>(static_cast<int>(sim.slope.cellCount))].endX);
    for (size_t c = 0; c < pathColumnCount; ++c) {
      const double from = static_cast<double>(Ext(c) / scale);
      if (from > lastX && !energy[c]) break;
      out.push_back({static_cast<int64_t>(c), from, static_cast<double>(Ext(c + 1) / scale),
                     static_cast<int>(path.heightMax[c]), static_cast<int>(path.speedMax[c]), energy[c]});
    }
    return out;
  }
};

// Watches one run: the collectors' crossings, the ends of the rocks and the kept paths.
//
// A collector takes the rock where it really is at x. A flight step that carries x past a collector gives a
// candidate crossing on the step's parabola; it stands only when the rock got to x before touching the
// ground: the step ends above the surface, the rock leaves the cell in the air beyond x, or the step's
// contact lies at or beyond x. A contact short of x drops the candidate, and the rock's path after the
// contact crosses x again (the next flight), or a rolling step carries it over x on the surface. A crossing
// is never below the surface line: where the 0.01 s contact search overshoots by a little, the rock is on it.
//
// The analysis position's collector is measured so too. The run's own analysis figures still measure at the
// first flight step past the analysis position; how many of those measurements fell below the surface line
// is counted.
class StudyObserver final : public RunObserver {
 public:
  // `sim` is the simulation that runs (its rock and cells); `rockOffset` numbers the rocks of a simulation of
  // one rock alone as the rocks of its run.
  StudyObserver(const CaseSetup& setup, const Simulation& sim, const RunTask& task, RunRecord& out,
                ProfileMaxima& profile, const std::atomic<bool>* stop, RunPacer* pacer, int64_t rockOffset = 0)
      : profile_(profile),
        collectors_(setup.collectors),
        out_(out),
        stop_(stop),
        pacer_(pacer),
        keepPaths_(setup.everyPath                        ? setup.rocks
                   : task.runIndex < setup.trajectoryRuns ? setup.trajectories
                                                          : 0),
        toeX_(setup.source.design.toeX),
        done_(setup.collectors.size(), false) {
    watch(sim, rockOffset);
  }

  // The next simulation of the run to watch (a rock alone of a run whose rocks each run alone), with the
  // number of the rocks before its own.
  void watch(const Simulation& sim, int64_t rockOffset) {
    sim_ = &sim;
    radius_ = sim.rock.radius;
    analysisX_ = static_cast<int>(sim.slope.analysisX);
    analysisSurfaceY_ = surfaceElevationAt(sim, analysisX_);
    mass_ = sim.rock.mass;
    inertia_ = sim.rock.inertia;
    rockOffset_ = rockOffset;
  }

  bool quitKeyPressed() override { return stop_ && stop_->load(std::memory_order_relaxed); }

  void rockStarted(int rocksToCome, int rockIndex) override {
    (void)rocksToCome;
    // The rock before's crossings by collector, so that the rows the pacer may take are in key order.
    std::stable_sort(out_.passes.begin() + static_cast<std::ptrdiff_t>(std::min(rockFirst_, out_.passes.size())),
                     out_.passes.end(), [](const PassRow& a, const PassRow& b) { return a.collectorX < b.collectorX; });
    if (pacer_) pacer_->beforeRock(out_);
    rockFirst_ = out_.passes.size();
    rock_ = rockOffset_ + rockIndex;
    out_.rocksReleased = rock_;
    std::fill(done_.begin(), done_.end(), false);
    pending_.clear();
    firstOpen_ = 0;
    firstImpact_.reset();
    keepPath_ = rock_ <= keepPaths_;
    seq_ = 0;
  }

  // The trace point of every flight step, as the run screen plots it (at the last place above the surface).
  // A step that ends above the surface confirms the crossings it made: the arc between two points above a
  // straight surface line lies above it.
  void flightStep(const FlightStep& step) override {
    if (keepPath_ && step.traced)
      out_.paths.push_back(PathPoint{rock_, seq_++, step.traceX.value(), step.traceY.value()});
    if (step.aboveSurface) commitPending(std::numeric_limits<double>::infinity());
  }

  // A flight step: x has advanced; every collector it passed gets a candidate crossing on the current parabola.
  void positionAdvanced(const RockState& rock) override {
    sampleEnergy(rock);
    if (!rock.analysisDone && Ext(rock.x) > analysisX_) countFaithfulAnalysis(rock);
    for (size_t i = firstOpen_; i < collectors_.size() && Ext(collectors_[i].x) < Ext(rock.x); ++i)
      if (!done_[i]) measureInFlight(i, rock);
    advanceFirstOpen();
  }

  // The rock leaves the cell at its end in the air: the crossings up to the end stand; those beyond it are
  // measured again on the flight over the next cell.
  void cellExited(const RockState& rock) override {
    const double endX = static_cast<int>(sim_->slope.cells[static_cast<size_t>(static_cast<int>(rock.cellIndex))].endX);
    commitPending(endX);
    dropPending();
  }

  // A contact found to be a rolling step: the flight's crossings up to the contact point stand; the rock then
  // rolls on the surface from there over every collector that the step carries it past (one radius from the
  // launch point, from the analysis position when the analysis sub-step moves the launch point there, to the
  // cell's end at most), measured as the analysis sub-step measures: on the surface line, with the segment's
  // velocities (crossing time 0).
  void rollingStep(const RockState& rock) override {
    commitPending(static_cast<double>(Ext(rock.x)));
    dropPending();
    const Ext radius = radius_;
    const bool toAnalysis = !rock.analysisDone && Ext(rock.launchX) + radius > analysisX_;
    const Ext reach = (toAnalysis ? Ext(analysisX_) : Ext(rock.launchX)) + radius;
    const Ext endX = static_cast<int>(currentCell(rock).endX);
    const bool overCellEnd = Ext(rock.x) < endX && reach > endX;  // set down on the end point, then off it
    auto reached = [&](Ext x) { return overCellEnd ? x <= endX : x < reach; };
    for (size_t i = firstOpen_; i < collectors_.size() && reached(collectors_[i].x); ++i)
      if (!done_[i]) measureRolling(i, rock);
    advanceFirstOpen();
  }

  // After a bounce: the crossings up to the contact point stand, the others are measured on the flight after it.
  void contact(const RockState& rock, const Contact& c) override {
    if (toeX_ && !firstImpact_ && static_cast<double>(Ext(rock.x)) >= *toeX_)
      firstImpact_ = static_cast<double>(Ext(rock.x));
    if (c.kind != ContactKind::Bounce) return;
    commitPending(static_cast<double>(Ext(c.x)));
    dropPending();
  }

  // A 16-bit store of the run failed (6 or 9); the run goes on without its stores.
  void storeFailed(int code) override {
    if (storeError == 0) storeError = code;
  }

  void rockEnded(const RockState& rock, const RockEnd& end) override {
    (void)rock;
    dropPending();
    out_.stops.push_back(StopRow{rock_, end.kind == RockEndKind::LeftSlope, end.x.value(), firstImpact_});
  }

  int storeError = 0;  // the first store failure's code

 private:
  struct Candidate {
    size_t collector;
    PassRow row;
  };

  const SlopeCell& currentCell(const RockState& rock) const {
    return sim_->slope.cells[static_cast<size_t>(static_cast<int>(rock.cellIndex))];
  }

  // The run sampled the rock just before this step (in rock.column, at the step's start): the kinetic
  // energy it had there raises its column's largest. A run whose stores failed samples no more.
  void sampleEnergy(const RockState& rock) {
    if (storeError != 0) return;
    const int column = rock.column;
    if (column < 0 || column >= pathColumnCount) return;
    const Ext t = Ext(rock.flightTime) - Ext(sgl(0.1));
    const Ext vy = Ext(rock.vy) - gravity * std::max(t, Ext(0));
    const Ext speed2 = vy * vy + Ext(rock.vx) * Ext(rock.vx);
    const double energy = static_cast<double>(Ext(0.5) * Ext(mass_) * speed2 +
                                              Ext(0.5) * Ext(inertia_) * Ext(rock.spin) * Ext(rock.spin));
    std::optional<double>& top = profile_.energy[static_cast<size_t>(column)];
    if (!top || *top < energy) top = energy;
  }

  // The run's own analysis measurement, made right after this report: its height on the step's parabola,
  // compared with the surface line at the analysis position.
  void countFaithfulAnalysis(const RockState& rock) {
    try {
      const Single tA = dv(Ext(analysisX_) - Ext(rock.launchX), rock.vx);
      const Single yA = Ext(rock.vy) * Ext(tA) - halfGravity * sq(tA) + Ext(rock.launchY);
      if (Ext(yA) < analysisSurfaceY_) ++out_.analysisBelowSurface;
    } catch (const RunError&) {
    }
  }

  // The candidate at x = c on the current parabola: the crossing time tA from the launch point, the vertical
  // speed there, the speed, and the height yA.
  void measureInFlight(size_t i, const RockState& rock) {
    done_[i] = true;
    try {
      const Single tA = dv(Ext(collectors_[i].x) - Ext(rock.launchX), rock.vx);
      const Single vyA = Ext(rock.vy) - gravity * Ext(tA);
      const Ext speed = sqr(sq(vyA) + sq(rock.vx));
      const Single yA = Ext(rock.vy) * Ext(tA) - halfGravity * sq(tA) + Ext(rock.launchY);
      pending_.push_back(Candidate{i, rowOf(i, speed, Ext(yA), rock.spin)});
    } catch (const RunError&) {
      // A crossing that the formulas cannot measure (a single out of range) keeps no row; the run goes on.
    }
  }

  // Rolled over: on the surface line at the collector.
  void measureRolling(size_t i, const RockState& rock) {
    done_[i] = true;
    try {
      const Ext speed = sqr(sq(rock.vy) + sq(rock.vx));
      out_.passes.push_back(rowOf(i, speed, collectors_[i].surfaceY, rock.spin));
    } catch (const RunError&) {
    }
  }

  PassRow rowOf(size_t i, Ext speed, Ext y, Single spin) const {
    const Collector& k = collectors_[i];
    const Ext height = std::max(y - k.surfaceY, Ext(0));
    const Ext translational = Ext(0.5) * Ext(mass_) * speed * speed;
    const Ext rotational = Ext(0.5) * Ext(inertia_) * sq(spin);
    PassRow p;
    p.rock = rock_;
    p.collectorX = k.x;
    p.speed = static_cast<double>(speed);
    p.bounceHeight = static_cast<double>(height);
    p.spin = static_cast<double>(Ext(spin));
    p.translationalEnergy = static_cast<double>(translational);
    p.rotationalEnergy = static_cast<double>(rotational);
    p.kineticEnergy = static_cast<double>(translational + rotational);
    return p;
  }

  // The candidates at collectors up to x stand.
  void commitPending(double x) {
    auto keep = std::stable_partition(pending_.begin(), pending_.end(),
                                      [&](const Candidate& c) { return !(collectors_[c.collector].x <= x); });
    for (auto it = keep; it != pending_.end(); ++it) out_.passes.push_back(it->row);
    pending_.erase(keep, pending_.end());
  }

  // The remaining candidates fall: their collectors are open again.
  void dropPending() {
    for (const Candidate& c : pending_) {
      done_[c.collector] = false;
      firstOpen_ = std::min(firstOpen_, c.collector);
    }
    pending_.clear();
  }

  void advanceFirstOpen() {
    while (firstOpen_ < done_.size() && done_[firstOpen_]) ++firstOpen_;
  }

  const Simulation* sim_ = nullptr;
  ProfileMaxima& profile_;
  const std::vector<Collector>& collectors_;
  RunRecord& out_;
  const std::atomic<bool>* stop_;
  RunPacer* const pacer_;
  size_t rockFirst_ = 0;  // the first of the rock's rows in out_.passes
  const int keepPaths_;
  Single radius_;
  int analysisX_ = 0;
  Ext analysisSurfaceY_ = 0;
  Single mass_, inertia_;
  const std::optional<double> toeX_;
  std::optional<double> firstImpact_;  // the rock's first contact at or beyond the toe
  std::vector<bool> done_;
  int64_t rockOffset_ = 0;
  std::vector<Candidate> pending_;
  size_t firstOpen_ = 0;  // every collector before it is done with
  int64_t rock_ = 0;
  bool keepPath_ = false;
  int64_t seq_ = 0;
};

AnalysisFigures figuresOf(const AnalysisStats& a, const RockSpec& rock) {
  AnalysisFigures f;
  f.passCount = static_cast<int>(a.passCount);
  if (a.passCount < 1) return f;
  const AnalysisSummary s = computeAnalysisSummary(a, rock);
  f.speedMax = static_cast<int>(a.speedMax);
  f.speedMin = static_cast<int>(a.speedMin);
  f.averageSpeed = s.averageSpeed.value();
  f.speedDeviation = s.speedDeviation.value();
  f.heightMax = static_cast<int>(a.heightMax);
  f.averageHeight = static_cast<int>(s.averageHeight);
  f.kineticEnergyMax = s.kineticEnergyMax.value();
  f.spinAtSpeedMax = a.spinAtSpeedMax.value();
  return f;
}

AnalysisFigures figuresOf(const Simulation& sim) { return figuresOf(sim.analysis, sim.rock); }

// The analysis position's stores of a run whose rocks each run alone. Each rock's own simulation measured it
// at most once, as the run measures each of its rocks; its measurement (speed, height, spin) is added to the
// run's stores in rock order with the operations of the run's own measurement, so that the stores are those
// one simulation of these rocks would hold. The energy at the largest speed is that of the rock that set it.
class RunAnalysis {
 public:
  void add(const Simulation& rock) {
    const AnalysisStats& r = rock.analysis;
    if (r.passCount < 1 || failed_) return;
    // A rock alone holds its one measurement: the speed in speedMax (speedMin, speedSum alike), the height in
    // heightSum (heightMax starts at 0 and keeps no negative height).
    const int speedA = r.speedMax;
    int heightA = r.heightSum;
    try {
      a_.passCount += 1;
      if (a_.heightMax < heightA) a_.heightMax = heightA;
      if (a_.speedMax < speedA) {
        a_.speedMax = speedA;
        a_.spinAtSpeedMax = r.spinAtSpeedMax;
        fastest_ = rock.rock;
      }
      if (a_.speedMin > speedA) a_.speedMin = speedA;
      a_.speedSum = Ext(a_.speedSum) + speedA;
      a_.speedSqSum = Ext(a_.speedSqSum) + sq(speedA);
      a_.heightSum += heightA;
      if (heightA < 1) heightA = 0;
      storeAt(a_.heightHistogram, heightA) += 1;
      storeAt(a_.speedHistogram, speedA) += 1;
    } catch (const RunError& e) {
      failed_ = e.code();  // a store beyond its type: the run's own stores would have failed so too
    }
  }

  // The run's figures into `out` (or the store failure that leaves them out).
  void record(RunRecord& out) const {
    if (failed_ != 0) {
      out.captureError = failed_;
      return;
    }
    try {
      out.analysis = figuresOf(a_, fastest_);
    } catch (const RunError& e) {
      out.captureError = e.code();
    }
  }

 private:
  AnalysisStats a_;
  RockSpec fastest_;
  int failed_ = 0;
};

}  // namespace

int64_t recordBytes(const RunRecord& run) {
  return static_cast<int64_t>(sizeof(RunRecord) + run.errorMessage.capacity() +
                              run.passes.capacity() * sizeof(PassRow) + run.stops.capacity() * sizeof(StopRow) +
                              run.paths.capacity() * sizeof(PathPoint) + run.draws.capacity() * sizeof(DrawRow) +
                              run.profile.capacity() * sizeof(ProfileColumn));
}

namespace {

void sortPasses(RunRecord& out) {
  // In key order (rock, then collector), the order in which the database takes them fastest.
  std::stable_sort(out.passes.begin(), out.passes.end(), [](const PassRow& a, const PassRow& b) {
    return a.rock != b.rock ? a.rock < b.rock : a.collectorX < b.collectorX;
  });
}

void recordError(RunRecord& out, int code, std::optional<int64_t> rock) {
  out.error = true;
  out.errorCode = code;
  out.errorMessage = errorMessage(code);
  out.errorRock = rock;
}

// What the rocks alone of one run share: the simulation each runs in turn, its observer, and the set-ups made.
struct RockRun {
  RockRun(const CaseSetup& setup, const RunTask& task, RunRecord& out, const std::atomic<bool>* stop, RunPacer* pacer)
      : observer(setup, setup.sim, task, out, profile, stop, pacer) {}
  Simulation sim;
  ProfileMaxima profile;  // before the observer, which holds it
  StudyObserver observer;
  RockSetUps made;
  RunAnalysis analysis;
  bool ran = false;  // a rock's simulation has run (its stores are in the profile)
};

// Rock K of a run of a case that draws for every rock: a simulation of its own. False when it ended with a
// run-time error (recorded).
bool runOneRock(const CaseSetup& setup, const RunTask& task, int64_t k, RunRecord& out, RockRun& run) {
  Simulation& sim = run.sim;
  uint32_t seed = 0;
  try {
    seed = setUpDrawn(setup, task, k, sim, out.draws, &run.made);
  } catch (const RunError& e) {
    recordError(out, e.code(), k);
    return false;
  }
  RandomGenerator random(seed);
  StudyObserver& observer = run.observer;
  observer.watch(sim, k - 1);
  try {
    runSimulation(sim, random, observer, setup.storeFailure);
  } catch (const QuitKeyPressed&) {
    throw RunInterrupted{};
  } catch (const RunError& e) {
    run.analysis.add(sim);
    recordError(out, e.code(), k);
    run.profile.addRun(sim, observer.storeError != 0);
    run.ran = true;
    return false;
  }
  run.analysis.add(sim);
  run.profile.addRun(sim, observer.storeError != 0);
  run.ran = true;
  return true;
}

// The run's profile once its rocks have run, on the case's slope (every rock's has the same columns).
void recordProfile(const CaseSetup& setup, const RockRun& run, RunRecord& out) {
  if (run.ran) out.profile = run.profile.columns(setup.sim);
}

}  // namespace

RunRecord runCase(const CaseSetup& setup, const RunTask& task, const std::atomic<bool>* stop, Simulation* keepStores,
                  RunPacer* pacer) {
  const double cpu0 = threadCpuSeconds();
  RunRecord out;
  out.task = task;
  out.caseId = setup.source.caseId;
  out.rocks = setup.rocks;
  if (setup.setupError) {
    recordError(out, *setup.setupError, std::nullopt);
    out.cpuSeconds = threadCpuSeconds() - cpu0;
    return out;
  }
  if (setup.source.perRock()) {
    // Every rock its own simulation; the run's figures at the analysis position gather their measurements.
    RockRun run(setup, task, out, stop, pacer);
    for (int64_t k = 1; k <= setup.rocks; ++k) {
      if (stop && stop->load(std::memory_order_relaxed)) throw RunInterrupted{};
      if (!runOneRock(setup, task, k, out, run)) break;
    }
    if (!out.error) out.rocksReleased = setup.rocks;
    recordProfile(setup, run, out);
    if (run.observer.storeError != 0)
      out.captureError = run.observer.storeError;
    else
      run.analysis.record(out);
    sortPasses(out);
    out.cpuSeconds = threadCpuSeconds() - cpu0;
    return out;
  }
  Simulation sim;
  RandomGenerator random(task.seed);
  if (setup.source.draws.empty()) {
    sim = setup.sim;
    clearRunStores(sim);
  } else {
    try {
      random = RandomGenerator(setUpDrawn(setup, task, 0, sim, out.draws));
    } catch (const RunError& e) {
      recordError(out, e.code(), std::nullopt);
      out.cpuSeconds = threadCpuSeconds() - cpu0;
      return out;
    }
  }
  ProfileMaxima profile;
  StudyObserver observer(setup, sim, task, out, profile, stop, pacer);
  try {
    runSimulation(sim, random, observer, setup.storeFailure);
    out.rocksReleased = setup.rocks;
  } catch (const QuitKeyPressed&) {
    throw RunInterrupted{};
  } catch (const RunError& e) {
    recordError(out, e.code(), static_cast<int>(sim.rockState.rockIndex));
  }
  profile.addRun(sim, observer.storeError != 0);
  out.profile = profile.columns(sim);
  if (observer.storeError != 0) {
    out.captureError = observer.storeError;
  } else {
    try {
      out.analysis = figuresOf(sim);
    } catch (const RunError& e) {
      out.captureError = e.code();  // a figure beyond its stored type: the row stays empty
    }
  }
  sortPasses(out);
  if (keepStores) *keepStores = sim;
  out.cpuSeconds = threadCpuSeconds() - cpu0;
  return out;
}

RunRecord runRock(const CaseSetup& setup, const RunTask& task, int64_t rock) {
  RunRecord out;
  out.task = task;
  out.caseId = setup.source.caseId;
  out.rocks = 1;
  if (setup.setupError) {
    recordError(out, *setup.setupError, std::nullopt);
    return out;
  }
  RockRun run(setup, task, out, nullptr, nullptr);
  if (runOneRock(setup, task, rock, out, run)) out.rocksReleased = 1;
  recordProfile(setup, run, out);
  sortPasses(out);
  return out;
}

}  // namespace rs::study
