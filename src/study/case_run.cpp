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
  StudyObserver(const CaseSetup& setup, const RunTask& task, RunRecord& out, const std::atomic<bool>* stop,
                RunPacer* pacer)
      : sim_(setup.sim),
        collectors_(setup.collectors),
        out_(out),
        stop_(stop),
        pacer_(pacer),
        keepPaths_(setup.everyPath      ? setup.rocks
                   : task.runIndex == 0 ? setup.trajectories
                                        : 0),
        radius_(setup.sim.rock.radius),
        analysisX_(static_cast<int>(setup.sim.slope.analysisX)),
        mass_(setup.sim.rock.mass),
        inertia_(setup.sim.rock.inertia),
        done_(setup.collectors.size(), false) {}

  bool quitKeyPressed() override { return stop_ && stop_->load(std::memory_order_relaxed); }

  void rockStarted(int rocksToCome, int rockIndex) override {
    (void)rocksToCome;
    if (pacer_) pacer_->recordGrew(recordBytes(out_));
    rock_ = rockIndex;
    out_.rocksReleased = rockIndex;
    std::fill(done_.begin(), done_.end(), false);
    firstOpen_ = 0;
    keepPath_ = rockIndex <= keepPaths_;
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
  RunPacer* const pacer_;
  const int keepPaths_;
  const Single radius_;
  const int analysisX_;
  const Single mass_, inertia_;
  std::vector<bool> done_;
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

int64_t recordBytes(const RunRecord& run) {
  return static_cast<int64_t>(sizeof(RunRecord) + run.errorMessage.capacity() +
                              run.passes.capacity() * sizeof(PassRow) + run.stops.capacity() * sizeof(StopRow) +
                              run.paths.capacity() * sizeof(PathPoint));
}

RunRecord runCase(const CaseSetup& setup, const RunTask& task, const std::atomic<bool>* stop, Simulation* keepStores,
                  RunPacer* pacer) {
  const double cpu0 = threadCpuSeconds();
  RunRecord out;
  out.task = task;
  out.caseId = setup.source.caseId;
  out.rocks = setup.rocks;
  if (setup.setupError) {
    out.error = true;
    out.errorCode = *setup.setupError;
    out.errorMessage = errorMessage(out.errorCode);
    out.cpuSeconds = threadCpuSeconds() - cpu0;
    return out;
  }
  Simulation sim = setup.sim;
  clearRunStores(sim);
  RandomGenerator random(task.seed);
  StudyObserver observer(setup, task, out, stop, pacer);
  try {
    runSimulation(sim, random, observer, setup.storeFailure);
    out.rocksReleased = setup.rocks;
  } catch (const QuitKeyPressed&) {
    throw RunInterrupted{};
  } catch (const RunError& e) {
    out.error = true;
    out.errorCode = e.code();
    out.errorMessage = errorMessage(e.code());
    out.errorRock = static_cast<int>(sim.rockState.rockIndex);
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
  // In key order (rock, then collector), the order in which the database takes them fastest.
  std::stable_sort(out.passes.begin(), out.passes.end(), [](const PassRow& a, const PassRow& b) {
    return a.rock != b.rock ? a.rock < b.rock : a.collectorX < b.collectorX;
  });
  if (keepStores) *keepStores = sim;
  out.cpuSeconds = threadCpuSeconds() - cpu0;
  return out;
}

}  // namespace rs::study
