// One observed run of a case: collectors, stopping places, kept paths and the statistics.
#include "study/case_run.h"

#include <time.h>

#include <algorithm>

#include "engine/run.h"
#include "results/statistics.h"

namespace rs::study {

namespace {

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Watches one run: the collectors' crossings, the ends of the rocks and the kept paths.
class StudyObserver final : public RunObserver {
 public:
  // `sim` is the simulation that runs (its rock and cells); `rockOffset` numbers the rocks of a simulation of
  // one rock alone as the rocks of its run.
  StudyObserver(const CaseSetup& setup, const Simulation& sim, const RunTask& task, RunRecord& out,
                const std::atomic<bool>* stop, int64_t rockOffset = 0)
      : sim_(sim),
        collectors_(setup.collectors),
        out_(out),
        stop_(stop),
        keepPaths_(task.runIndex == 0 ? setup.trajectories : 0),
        radius_(sim.rock.radius),
        analysisX_(static_cast<int>(sim.slope.analysisX)),
        mass_(sim.rock.mass),
        inertia_(sim.rock.inertia),
        done_(setup.collectors.size(), false),
        rockOffset_(rockOffset) {}

  bool quitKeyPressed() override { return stop_ && stop_->load(std::memory_order_relaxed); }

  void rockStarted(int rocksToCome, int rockIndex) override {
    (void)rocksToCome;
    rock_ = rockOffset_ + rockIndex;
    out_.rocksReleased = rock_;
    std::fill(done_.begin(), done_.end(), false);
    firstOpen_ = 0;
    keepPath_ = rock_ <= keepPaths_;
    seq_ = 0;
  }

  // The trace point of every flight step, as the run screen plots it (at the last place above the surface).
  void flightStep(const FlightStep& step) override {
    if (keepPath_ && step.traced)
      out_.paths.push_back(PathPoint{rock_, seq_++, step.traceX.value(), step.traceY.value()});
  }

  // A flight step: x has advanced; every collector it passed is measured on the current parabola.
  void positionAdvanced(const RockState& rock) override {
    for (size_t i = firstOpen_; i < collectors_.size() && Ext(collectors_[i].x) < Ext(rock.x); ++i)
      if (!done_[i]) measureInFlight(i, rock);
    advanceFirstOpen();
  }

  // A rolling step by one radius: every collector it carries the rock past is measured at crossing time 0, with
  // the segment's velocities and the surface line there. The step starts from the analysis position when the
  // analysis sub-step is about to move the launch point there (its own test, on the launch point before it).
  void rollingStep(const RockState& rock) override {
    const Ext radius = radius_;
    const bool toAnalysis = !rock.analysisDone && Ext(rock.launchX) + radius > analysisX_;
    const Ext reach = (toAnalysis ? Ext(analysisX_) : Ext(rock.launchX)) + radius;
    for (size_t i = firstOpen_; i < collectors_.size() && reach > Ext(collectors_[i].x); ++i)
      if (!done_[i]) measureRolling(i, rock);
    advanceFirstOpen();
  }

  // A 16-bit store of the run failed (6 or 9); the run goes on without its stores.
  void storeFailed(int code) override {
    if (storeError == 0) storeError = code;
  }

  void rockEnded(const RockState& rock, const RockEnd& end) override {
    (void)rock;
    out_.stops.push_back(StopRow{rock_, end.kind == RockEndKind::LeftSlope, end.x.value()});
  }

  int storeError = 0;  // the first store failure's code

 private:
  void advanceFirstOpen() {
    while (firstOpen_ < done_.size() && done_[firstOpen_]) ++firstOpen_;
  }

  // The measurement at x = c on the current parabola: the crossing time tA from the launch point, the vertical
  // speed there, the speed, and the height yA.
  void measureInFlight(size_t i, const RockState& rock) {
    done_[i] = true;
    try {
      const Single tA = dv(Ext(collectors_[i].x) - Ext(rock.launchX), rock.vx);
      const Single vyA = Ext(rock.vy) - gravity * Ext(tA);
      const Ext speed = sqr(sq(vyA) + sq(rock.vx));
      const Single yA = Ext(rock.vy) * Ext(tA) - halfGravity * sq(tA) + Ext(rock.launchY);
      record(i, rock, speed, Ext(yA));
    } catch (const RunError&) {
      // A crossing that the formulas cannot measure (a single out of range) keeps no row; the run goes on.
    }
  }

  // The rolling sub-step's measurement: the launch point set on the collector, on the current cell's surface
  // line, crossing time 0: vyA = vy, yA = launchY.
  void measureRolling(size_t i, const RockState& rock) {
    done_[i] = true;
    try {
      const SlopeCell& cell = sim_.slope.cells[static_cast<size_t>(static_cast<int>(rock.cellIndex))];
      const Single launchY = Ext(static_cast<int>(cell.beginY)) -
                             (Ext(collectors_[i].x) - Ext(static_cast<int>(cell.beginX))) * Ext(rock.cellGradient);
      const Ext speed = sqr(sq(rock.vy) + sq(rock.vx));
      record(i, rock, speed, Ext(launchY));
    } catch (const RunError&) {
    }
  }

  void record(size_t i, const RockState& rock, Ext speed, Ext yA) {
    const Ext energy = sgl(0.5) * Ext(mass_) * sq(speed) + sgl(0.5) * Ext(inertia_) * sq(rock.spin);
    out_.passes.push_back(PassRow{rock_, collectors_[i].x, static_cast<double>(speed),
                                  static_cast<double>(yA - collectors_[i].surfaceY),
                                  static_cast<double>(Ext(rock.spin)), static_cast<double>(energy)});
  }

  const Simulation& sim_;
  const std::vector<Collector>& collectors_;
  RunRecord& out_;
  const std::atomic<bool>* stop_;
  const int keepPaths_;
  const Single radius_;
  const int analysisX_;
  const Single mass_, inertia_;
  std::vector<bool> done_;
  const int64_t rockOffset_;
  size_t firstOpen_ = 0;
  int64_t rock_ = 0;
  bool keepPath_ = false;
  int64_t seq_ = 0;
};

AnalysisFigures figuresOf(const Simulation& sim) {
  AnalysisFigures f;
  const AnalysisStats& a = sim.analysis;
  f.passCount = static_cast<int>(a.passCount);
  if (a.passCount < 1) return f;
  const AnalysisSummary s = computeAnalysisSummary(a, sim.rock);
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

}  // namespace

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

// Rock K of a run of a case that draws for every rock: a simulation of its own. False when it ended with a
// run-time error (recorded).
bool runOneRock(const CaseSetup& setup, const RunTask& task, int64_t k, RunRecord& out, const std::atomic<bool>* stop) {
  Simulation sim;
  uint32_t seed = 0;
  try {
    seed = setUpDrawn(setup, task, k, sim, out.draws);
  } catch (const RunError& e) {
    recordError(out, e.code(), k);
    return false;
  }
  RandomGenerator random(seed);
  StudyObserver observer(setup, sim, task, out, stop, k - 1);
  try {
    runSimulation(sim, random, observer, setup.storeFailure);
  } catch (const QuitKeyPressed&) {
    throw RunInterrupted{};
  } catch (const RunError& e) {
    recordError(out, e.code(), k);
    return false;
  }
  return true;
}

}  // namespace

RunRecord runCase(const CaseSetup& setup, const RunTask& task, const std::atomic<bool>* stop, Simulation* keepStores) {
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
    // Every rock its own simulation: the run's figures at the analysis position are not those of one
    // simulation, and are not kept (the passes at the analysis collector hold every rock's measurement).
    for (int64_t k = 1; k <= setup.rocks; ++k) {
      if (stop && stop->load(std::memory_order_relaxed)) throw RunInterrupted{};
      if (!runOneRock(setup, task, k, out, stop)) break;
    }
    if (!out.error) out.rocksReleased = setup.rocks;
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
  StudyObserver observer(setup, sim, task, out, stop);
  try {
    runSimulation(sim, random, observer, setup.storeFailure);
    out.rocksReleased = setup.rocks;
  } catch (const QuitKeyPressed&) {
    throw RunInterrupted{};
  } catch (const RunError& e) {
    recordError(out, e.code(), static_cast<int>(sim.rockState.rockIndex));
  }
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
  if (runOneRock(setup, task, rock, out, nullptr)) out.rocksReleased = 1;
  sortPasses(out);
  return out;
}

}  // namespace rs::study
