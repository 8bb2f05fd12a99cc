// One observed run of a case, and many of them on several threads.
#include "study/case_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "engine/run.h"
#include "study/scheduler.h"
#include "study/study_file.h"
#include "study_fixture.h"

namespace rs::study {
namespace {

using rs::test::ScratchFolder;

// Takes the text of a study file through parsing, case expansion and set-up, runs the cases with
// runCase or runParallel, and checks the records that come back. SetUp writes the slope files that
// the studies name into a scratch folder; s.toml itself is only a path handed to the parser. The
// setUp helper must be called before planRuns, because it fills the study member that planRuns
// reads.
class CaseRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("LEVEL.DAT", rs::test::levelSlope);
    folder.write("THREE.DAT", rs::test::threeCellSlope);
    folder.write("ROLL.DAT", "2,130,22,22\r\n1,.3,.85,.05,0,20,100,10\r\n2,.3,.85,.05,100,10,200,0\r\n\"ROLL\"\r\n");
    folder.write("DITCH.DAT",
                 "6,150,121,125\r\n1,1,.85,.3,0,120,40,80\r\n2,1.5,.8,.3,40,80,70,60\r\n3,1,.85,.3,70,60,120,10\r\n"
                 "4,.5,.8,.25,120,10,150,0\r\n5,.5,.75,.2,150,0,170,0\r\n6,1,.8,.25,170,0,190,8\r\n\"DITCH\"\r\n");
    // The only cell starts and ends at (0, 0), so it has no length to divide by; the set-up error
    // test rests on this.
    folder.write("BROKEN.DAT", "1,0,100,100\r\n1,.5,.85,.35,0,0,0,0\r\n");
  }

  // The cases of a study file's text.
  std::vector<CaseSetup> setUp(const std::string& text) {
    study = parseStudy(text, folder / "s.toml");
    std::vector<CaseSetup> out;
    for (const Case& c : expandCases(study)) out.push_back(setUpCase(c, study));
    return out;
  }

  ScratchFolder folder;
  StudySpec study;
};

// Three rocks released at (0, 100) with vx 20, vy 0 over a level cell to x = 20 fly over it: at x = 5 (t = 0.25)
// y = 99 and vy = -8, at the analysis position 10 (t = 0.5) y = 96 and vy = -16, at 15 (t = 0.75) y = 91 and
// vy = -24; spin 20 (vx over the radius of 1 ft); all leave the slope at 20.
TEST_F(CaseRunTest, CollectorsMeasureEachCrossingOnTheParabola) {
  const auto cases = setUp(
      "slopes = [\"LEVEL.DAT\"]\nrocks = 3\nstart_velocity = [20, 0]\ncollectors = [5, 15, 25]\n"
      "[[rock]]\nshape = \"sphere\"\ndiameter = 2\n");
  ASSERT_EQ(cases.size(), 1u);
  const CaseSetup& c = cases[0];
  // The three are 5 and 15 from the study and the analysis position 10, which is added without
  // being listed.
  ASSERT_EQ(c.collectors.size(), 3u);  // 25 lies beyond the slope
  const RunRecord r = runCase(c, planRuns(1, study)[0]);
  EXPECT_FALSE(r.error);
  ASSERT_EQ(r.passes.size(), 9u);
  const double mass = c.sim.rock.mass.value(), inertia = c.sim.rock.inertia.value();
  struct Expected {
    double x, vy, height;
  } expected[] = {{5, -8, 99}, {10, -16, 96}, {15, -24, 91}};
  // Nine rows, rock by rock and along the slope within each rock: row 4 is rock 4 / 3 + 1 = 2 at
  // expected[4 % 3], x = 10.
  for (size_t i = 0; i < r.passes.size(); ++i) {
    const PassRow& p = r.passes[i];
    const Expected& e = expected[i % 3];
    SCOPED_TRACE(p.collectorX);
    EXPECT_EQ(p.rock, static_cast<int64_t>(i / 3) + 1);
    EXPECT_EQ(p.collectorX, e.x);
    // vx stays 20 in flight, hence the 400. At x = 10 the speed is the root of 256 + 400, about
    // 25.61, which the analysis figure below holds rounded to 26.
    const double speed = std::sqrt(e.vy * e.vy + 400);
    EXPECT_NEAR(p.speed, speed, 1e-12);
    EXPECT_EQ(p.bounceHeight, e.height);
    EXPECT_EQ(p.spin, 20);
    EXPECT_NEAR(p.kineticEnergy, 0.5 * mass * speed * speed + 0.5 * inertia * 400, 1e-6);
  }
  ASSERT_EQ(r.stops.size(), 3u);
  for (const StopRow& s : r.stops) EXPECT_TRUE(s.left && s.x == 20);
  ASSERT_TRUE(r.analysis);
  EXPECT_EQ(r.analysis->passCount, 3);
  EXPECT_EQ(r.analysis->speedMax, 26);  // CINT(SQR(656))
  EXPECT_EQ(r.analysis->heightMax, 96);
  EXPECT_FALSE(r.captureError);
}

// Wherever a rock goes, it has crossed every collector short of where it stopped, each once; a rock that
// left the slope has crossed every one. Rolling rocks are measured on the surface line.
TEST_F(CaseRunTest, EveryRockCrossesEveryCollectorShortOfWhereItEnds) {
  const auto cases = setUp(
      "slopes = [\"ROLL.DAT\", \"THREE.DAT\", \"DITCH.DAT\"]\nrocks = 120\nruns = 2\n"
      "collector_spacing = 2.5\n[[rock]]\nshape = \"sphere\"\ndiameter = [0.5, 1, 3]\n");
  bool rolledPast = false;
  for (const CaseSetup& c : cases) {
    for (const RunTask& t : planRuns(static_cast<int64_t>(cases.size()), study)) {
      // planRuns lists the runs of all the cases together. Its caseIndex counts from 0 and caseId
      // from 1.
      if (t.caseIndex != c.source.caseId - 1) continue;
      SCOPED_TRACE(c.source.slope + " " + std::to_string(c.sim.rock.radius.value()) + " run " +
                   std::to_string(t.runIndex));
      const RunRecord r = runCase(c, t);
      ASSERT_FALSE(r.error);
      ASSERT_EQ(r.stops.size(), 120u);
      // The key holds a double that is looked up again below by the collector's own x, so a pass
      // must carry exactly that value.
      std::map<std::pair<int64_t, double>, int> seen;
      for (const PassRow& p : r.passes) {
        ++seen[{p.rock, p.collectorX}];
        // On the surface line the height is zero but for rounding. The flag is gathered over all
        // cases, since no single one has to show a rolling rock.
        if (std::abs(p.bounceHeight) < 1e-3) rolledPast = true;
      }
      for (const auto& [key, n] : seen) EXPECT_EQ(n, 1) << "rock " << key.first << " at " << key.second;
      // The comparison is strict: a rock that stopped at 40 must have crossed the collector at
      // 37.5, but the one at 40 itself is not demanded.
      for (const StopRow& s : r.stops)
        for (const Collector& k : c.collectors)
          if (s.left || k.x < s.x) {
            EXPECT_EQ(seen.count({s.rock, k.x}), 1u) << "rock " << s.rock << " at " << k.x;
          }
      // The analysis position's collector counts the analysis statistics' rocks.
      int64_t atAnalysis = 0;
      // The position is cut to whole feet and compared exactly, so its collector has to stand at
      // that whole number.
      for (const PassRow& p : r.passes) atAnalysis += p.collectorX == static_cast<int>(c.sim.slope.analysisX);
      ASSERT_TRUE(r.analysis);
      EXPECT_EQ(atAnalysis, r.analysis->passCount);
    }
  }
  // Guards the test itself: without a rolling rock the checks above would pass and say nothing
  // about crossings on the surface line.
  EXPECT_TRUE(rolledPast) << "no collector was passed by a rolling step";
}

// Every flight segment of every rock, as the engine reports them: where each starts, and where rolling steps
// carry the rock along the surface.
class SegmentLog final : public RunObserver {
 public:
  struct Segment {
    long double launchX, launchY, vx, vy, spin;
  };
  struct Roll {
    long double from, to;
  };
  void rockStarted(int, int rockIndex) override { rock = rockIndex; }
  void positionAdvanced(const RockState& r) override {
    std::vector<Segment>& s = segments[rock];
    const Segment now{r.launchX.value(), r.launchY.value(), r.vx.value(), r.vy.value(), r.spin.value()};
    if (s.empty() || s.back().launchX != now.launchX || s.back().launchY != now.launchY || s.back().vx != now.vx ||
        s.back().vy != now.vy)
      s.push_back(now);
  }
  void rollingStep(const RockState& r) override { rolls[rock].push_back({r.x.value(), r.launchX.value()}); }
  int rock = 0;
  std::map<int, std::vector<Segment>> segments;
  std::map<int, std::vector<Roll>> rolls;
};

// The fault this measurement mends: a flight step that passes a collector and ends in the ground beyond it
// was taken as the crossing, on the parabola below the surface, at the speed before the bounce. Every
// crossing in flight must lie on the last flight segment that starts short of the collector, above the
// surface; the run's own analysis figures stay as they were.
TEST_F(CaseRunTest, CrossingsAreWhereTheRockReallyIsAfterAnyBounce) {
  folder.write("CUT12A.DAT", rs::test::cut12aSlope);
  const auto cases = setUp(
      "slopes = [\"CUT12A.DAT\"]\nrocks = 2000\nseed = 1236\ncollectors = [60, 86]\n"
      "[[rock]]\nshape = \"sphere\"\ndiameter = 1\n");
  const CaseSetup& c = cases[0];
  ASSERT_EQ(static_cast<int>(c.sim.slope.analysisX), 86);
  Simulation observedEnd;
  const RunRecord r = runCase(c, planRuns(1, study)[0], nullptr, &observedEnd);
  ASSERT_FALSE(r.error);

  // The same run observed by nothing that measures: the analysis stores are the program's own. (With 2000
  // rocks a 16-bit store of this case fails, as it does in rocksim_batch; the study's run keeps rolling, and
  // so does this one.)
  Simulation plain = c.sim;
  clearRunStores(plain);
  RandomGenerator random(planRuns(1, study)[0].seed);
  RunObserver nothing(false);
  runSimulation(plain, random, nothing, StoreFailure::KeepRolling);
  const AnalysisStats &a = observedEnd.analysis, &b = plain.analysis;
  EXPECT_EQ(static_cast<int>(a.passCount), static_cast<int>(b.passCount));
  EXPECT_EQ(static_cast<int>(a.speedMax), static_cast<int>(b.speedMax));
  EXPECT_EQ(a.speedSum.value(), b.speedSum.value());
  EXPECT_EQ(static_cast<int>(a.heightSum), static_cast<int>(b.heightSum));
  EXPECT_EQ(static_cast<int>(a.heightMax), static_cast<int>(b.heightMax));
  EXPECT_EQ(a.speedHistogram, b.speedHistogram);
  EXPECT_EQ(a.heightHistogram, b.heightHistogram);
  // Of the 17 rocks that get to the ditch's far edge, half were measured in the ground.
  EXPECT_GE(r.analysisBelowSurface, 5);
  EXPECT_LT(r.analysisBelowSurface, static_cast<int>(b.passCount));

  // The path of every rock, from the engine's reports.
  Simulation again = c.sim;
  clearRunStores(again);
  RandomGenerator random2(planRuns(1, study)[0].seed);
  SegmentLog log;
  runSimulation(again, random2, log, StoreFailure::KeepRolling);
  const double mass = c.sim.rock.mass.value(), inertia = c.sim.rock.inertia.value();
  std::map<std::pair<int64_t, double>, int> seen;
  int inFlight = 0, onSurface = 0;
  for (const PassRow& p : r.passes) {
    SCOPED_TRACE("rock " + std::to_string(p.rock) + " at " + std::to_string(p.collectorX));
    EXPECT_EQ((++seen[{p.rock, p.collectorX}]), 1);
    const Collector& k = p.collectorX == 60 ? c.collectors[0] : c.collectors[1];
    ASSERT_EQ(k.x, p.collectorX);
    EXPECT_NEAR(p.translationalEnergy, 0.5 * mass * p.speed * p.speed, 1e-9 * p.kineticEnergy + 1e-9);
    EXPECT_NEAR(p.rotationalEnergy, 0.5 * inertia * p.spin * p.spin, 1e-9 * p.kineticEnergy + 1e-9);
    EXPECT_DOUBLE_EQ(p.kineticEnergy, p.translationalEnergy + p.rotationalEnergy);
    bool rolled = false;
    for (const SegmentLog::Roll& roll : log.rolls[static_cast<int>(p.rock)])
      rolled = rolled || (roll.from < p.collectorX && p.collectorX < roll.to + 1.5);
    // The last segment launched short of the collector carries the rock over it.
    const SegmentLog::Segment* last = nullptr;
    for (const SegmentLog::Segment& s : log.segments[static_cast<int>(p.rock)])
      if (s.launchX < p.collectorX) last = &s;
    ASSERT_NE(last, nullptr);
    const long double t = (p.collectorX - last->launchX) / last->vx;
    const long double y = last->vy * t - 16 * t * t + last->launchY - k.surfaceY;
    const long double speed = std::sqrt(std::pow(last->vy - 32 * t, 2) + last->vx * last->vx);
    if (p.bounceHeight > 0) {
      ++inFlight;
      EXPECT_NEAR(p.bounceHeight, static_cast<double>(y), 1e-3);
      EXPECT_NEAR(p.speed, static_cast<double>(speed), 1e-3);
      EXPECT_EQ(p.spin, static_cast<double>(last->spin));
    } else {
      ++onSurface;
      // Rolled over it; or met the surface there within the contact search's 0.005 s; or, at a cell's end
      // (86), left the cell in the air less than the half foot below its end point that the run lets pass.
      if (!rolled) {
        EXPECT_GT(y, p.collectorX == 86 ? -0.5L : -0.005L * speed) << "speed " << p.speed;
      }
    }
  }
  EXPECT_GT(inFlight, 1000);
  EXPECT_GT(onSurface, 0);

  // Rock 1406: once at 86, above the ditch's back slope, at the speed after its bounce at 83.5.
  std::vector<PassRow> at1406;
  for (const PassRow& p : r.passes)
    if (p.rock == 1406 && p.collectorX == 86) at1406.push_back(p);
  ASSERT_EQ(at1406.size(), 1u);
  EXPECT_GT(at1406[0].bounceHeight, 0.5);
  EXPECT_LT(at1406[0].bounceHeight, 1.2);
  EXPECT_LT(at1406[0].speed, 30);
  const auto& segs = log.segments[1406];
  const auto bounce =
      std::find_if(segs.begin(), segs.end(), [](const auto& s) { return s.launchX > 83 && s.launchX < 86; });
  ASSERT_NE(bounce, segs.end());
  EXPECT_NEAR(static_cast<double>(bounce->launchX), 83.5, 0.5);
}

TEST_F(CaseRunTest, PathsAreKeptForTheFirstRocksOfRunZeroOnly) {
  const auto cases = setUp(
      "slopes = [\"THREE.DAT\"]\nrocks = 10\nruns = 2\ntrajectories = 3\n"
      "[[rock]]\nshape = \"sphere\"\ndiameter = 2\n");
  const auto tasks = planRuns(1, study);
  const RunRecord first = runCase(cases[0], tasks[0]), second = runCase(cases[0], tasks[1]);
  EXPECT_TRUE(second.paths.empty());
  std::map<int64_t, int64_t> next;
  for (const PathPoint& p : first.paths) {
    // A rock's counter starts at 0 when it is first looked up, so each rock's points must be
    // numbered 0, 1, 2 without a gap, even if rocks were interleaved.
    EXPECT_EQ(p.seq, next[p.rock]++) << "rock " << p.rock;
    EXPECT_GT(p.x, 0);
    EXPECT_LE(p.x, 150);
  }
  EXPECT_EQ(next.size(), 3u);
  EXPECT_EQ(next.begin()->first, 1);
  // The first point of each rock is its first step: 0.1 s at 1 ft/s from x = 0.
  for (const PathPoint& p : first.paths)
    if (p.seq == 0) {
      EXPECT_NEAR(p.x, 0.1, 1e-6);
    }
}

// Without `trajectories` a study keeps the paths of the first few rocks of each of its first few runs; with
// it, those of that many rocks of run 0, as ever.
TEST_F(CaseRunTest, WithoutTrajectoriesAFewRocksOfAFewRunsAreKept) {
  struct Case {
    const char* name;
    std::string key;
    int rocks;          // rocks of each run whose paths are kept
    int runsWithPaths;  // the first runs that keep them
  };
  const Case cases[] = {
      {"default", "", defaultTrajectoryRocks, defaultTrajectoryRuns},
      {"asked for", "trajectories = 2\n", 2, 1},
      {"none", "trajectories = 0\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto setups = setUp("slopes = [\"THREE.DAT\"]\nrocks = 10\nruns = 5\n" + c.key +
                              "[[rock]]\nshape = \"sphere\"\ndiameter = 2\n");
    for (const RunTask& t : planRuns(1, study)) {
      std::set<int64_t> rocks;
      for (const PathPoint& p : runCase(setups[0], t).paths) rocks.insert(p.rock);
      std::set<int64_t> expected;
      if (t.runIndex < c.runsWithPaths)
        for (int k = 1; k <= c.rocks; ++k) expected.insert(k);
      EXPECT_EQ(rocks, expected) << "run " << t.runIndex;
    }
  }
}

// A run's profile along the slope: its own columns of the slope's length with the run's own largest height
// and speed in each (those of the simulation's path profile), in order and covering the slope; the largest
// energy of a column is at least that of the column's largest speed rounded down, since it adds the spin's.
TEST_F(CaseRunTest, TheProfileHoldsTheRunsOwnColumnsAndTheirEnergy) {
  const auto setups = setUp("slopes = [\"DITCH.DAT\"]\nrocks = 200\n[[rock]]\nshape = \"sphere\"\ndiameter = 2\n");
  Simulation sim;
  const RunRecord r = runCase(setups[0], planRuns(1, study)[0], nullptr, &sim);
  ASSERT_FALSE(r.captureError);
  ASSERT_EQ(r.profile.size(), 60u);  // 60 columns of the 190 ft
  const double mass = sim.rock.mass.value();
  int sampled = 0;
  for (size_t c = 0; c < r.profile.size(); ++c) {
    const ProfileColumn& p = r.profile[c];
    SCOPED_TRACE("column " + std::to_string(c));
    EXPECT_EQ(p.column, static_cast<int64_t>(c));
    EXPECT_NEAR(p.xFrom, 190.0 * static_cast<double>(c) / 60, 1e-3);
    EXPECT_NEAR(p.xTo - p.xFrom, 190.0 / 60, 1e-3);
    EXPECT_EQ(p.heightMax, static_cast<int>(sim.path.heightMax[c]));
    EXPECT_EQ(p.speedMax, static_cast<int>(sim.path.speedMax[c]));
    if (p.speedMax > 0) {
      ASSERT_TRUE(p.energyMax);
      const double slowest = static_cast<double>(p.speedMax) - 0.5;
      EXPECT_GE(*p.energyMax, 0.5 * mass * slowest * slowest);
      ++sampled;
    }
  }
  EXPECT_GE(sampled, 58);
  EXPECT_NEAR(r.profile.back().xTo, 190, 1e-3);
}

TEST_F(CaseRunTest, ASetUpErrorMakesEveryRunAnErrorWithoutARock) {
  const auto cases = setUp("slopes = [\"BROKEN.DAT\"]\nruns = 2\n[[rock]]\nshape = \"sphere\"\ndiameter = 2\n");
  // setUpCase keeps the failure in the case instead of throwing, and runCase then turns it into a
  // record for each planned run.
  ASSERT_TRUE(cases[0].setupError);
  for (const RunTask& t : planRuns(1, study)) {
    const RunRecord r = runCase(cases[0], t);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.errorCode, 11);
    EXPECT_EQ(r.errorMessage, "Division by zero");
    EXPECT_FALSE(r.errorRock);
    EXPECT_EQ(r.rocksReleased, 0);
  }
}

TEST_F(CaseRunTest, AStopAbandonsTheRunBeforeItsNextRock) {
  const auto cases = setUp("slopes = [\"THREE.DAT\"]\n[[rock]]\nshape = \"sphere\"\ndiameter = 2\n");
  // Set before the call, so the run must end by throwing and not by returning a record that looks
  // complete.
  std::atomic<bool> stop{true};
  EXPECT_THROW(runCase(cases[0], planRuns(1, study)[0], &stop), RunInterrupted);
}

// The records of a study: the same on one thread and on several, whatever order the runs finish in.
TEST_F(CaseRunTest, SchedulerGivesTheSameRecordsOnAnyNumberOfThreads) {
  const auto cases = setUp(
      "slopes = [\"THREE.DAT\", \"DITCH.DAT\"]\nrocks = 50\nruns = 6\ncollectors = [100]\n"
      "[[rock]]\nshape = \"sphere\"\ndiameter = [1, 2]\n");
  const auto tasks = planRuns(static_cast<int64_t>(cases.size()), study);
  int busy = 0, mostBusy = 0;  // runs in their `finished` step at once
  std::mutex m;
  std::vector<int64_t> planned;
  for (const RunTask& t : tasks) planned.push_back(t.runId);
  auto collect = [&](int jobs, int64_t budget) {
    std::map<int64_t, RunRecord> got;
    std::vector<int64_t> written;
    std::atomic<bool> stop{false};
    busy = mostBusy = 0;
    RunSink sink;
    sink.finished = [&](RunRecord&) {
      {
        std::lock_guard lock(m);
        mostBusy = std::max(mostBusy, ++busy);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::lock_guard lock(m);
      --busy;
    };
    sink.write = [&](RunRecord&& r) {
      written.push_back(r.task.runId);
      got.emplace(r.task.runId, std::move(r));
    };
    runParallel(cases, tasks, jobs, stop, sink, budget);
    // written in the tasks' order, however the runs finished (the `finished` step above delays them)
    EXPECT_EQ(written, planned) << jobs << " jobs";
    return got;
  };
  const auto one = collect(1, defaultRecordBudget), many = collect(5, defaultRecordBudget);
  // A budget below any one record: the runs go one at a time, and every one is made.
  const auto tight = collect(5, 1);
  EXPECT_EQ(mostBusy, 1);
  ASSERT_EQ(one.size(), tasks.size());
  ASSERT_EQ(many.size(), tasks.size());
  ASSERT_EQ(tight.size(), tasks.size());
  for (const auto& [id, a] : one)
    for (const auto* other : {&many, &tight}) {
      const RunRecord& b = other->at(id);
      EXPECT_EQ(a.passes.size(), b.passes.size()) << id;
      for (size_t i = 0; i < a.passes.size() && i < b.passes.size(); ++i) {
        EXPECT_EQ(a.passes[i].speed, b.passes[i].speed);
        EXPECT_EQ(a.passes[i].bounceHeight, b.passes[i].bounceHeight);
      }
      ASSERT_TRUE(a.analysis && b.analysis);
      EXPECT_EQ(a.analysis->passCount, b.analysis->passCount);
      EXPECT_EQ(a.analysis->speedDeviation, b.analysis->speedDeviation);
      EXPECT_EQ(a.analysis->kineticEnergyMax, b.analysis->kineticEnergyMax);
      EXPECT_EQ(a.stops.size(), b.stops.size());
    }
}

TEST_F(CaseRunTest, SchedulerStopsOnRequestAndOnAWriterFailure) {
  const auto cases =
      setUp("slopes = [\"DITCH.DAT\"]\nrocks = 400\nruns = 40\n[[rock]]\nshape = \"sphere\"\ndiameter = 1\n");
  const auto tasks = planRuns(1, study);
  {
    std::atomic<bool> stop{false};
    int written = 0;
    runParallel(cases, tasks, 4, stop, [&](RunRecord&& r) {
      EXPECT_EQ(r.stops.size(), 400u);  // whole runs only
      if (++written == 2) stop = true;
    });
    // The stop is requested during the second record, but runs already finished may still be
    // handed over, so the count is only bounded.
    EXPECT_GE(written, 2);
    EXPECT_LT(written, 40);
  }
  {
    // A new flag, because the one above was left true and would ask for a stop from the start.
    std::atomic<bool> stop{false};
    int written = 0;
    EXPECT_THROW(runParallel(cases, tasks, 4, stop,
                             [&](RunRecord&&) {
                               if (++written == 3) throw std::runtime_error("disk full");
                             }),
                 std::runtime_error);
    // The exception has to reach the caller, and the callback must not be called again after it: a
    // fourth call would make this 4.
    EXPECT_EQ(written, 3);
  }
}

}  // namespace
}  // namespace rs::study
