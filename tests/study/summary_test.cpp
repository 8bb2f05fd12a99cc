// The summaries of a case made in bounded memory against the plain way: every value sorted in one list.
#include "study/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "study/study_fixture.h"

using namespace rs::study;
namespace studydb = rs::studydb;

namespace {

// The figures of one quantity the plain way: sort, then the percentiles and the last.
std::vector<std::optional<double>> sortedFigures(
    std::vector<double> v, studydb::PercentileMethod method = studydb::PercentileMethod::NearestRank) {
  std::vector<std::optional<double>> out;
  std::sort(v.begin(), v.end());
  for (int p : summaryPercentiles) out.push_back(studydb::percentileOf(v, p, method));
  out.push_back(v.empty() ? std::optional<double>() : v.back());
  return out;
}

std::vector<std::optional<double>> figures(const std::optional<double> (&f)[summaryFigureCount]) {
  return std::vector<std::optional<double>>(std::begin(f), std::end(f));
}

// A run of `rocks` rocks over collectors 10, 20, 30 with values drawn from a few repeated levels (ties are
// where a selection goes wrong first) and stops on and between whole feet, before, on and past the extent.
RunRecord randomRun(std::mt19937& gen, int64_t runId, int rocks) {
  RunRecord r;
  r.task.runId = runId;
  r.caseId = 1;
  r.rocksReleased = rocks;
  std::uniform_int_distribution<int> level(0, 40), end(-30, 130), missed(0, 3);
  for (int k = 1; k <= rocks; ++k) {
    for (double x : {10.0, 20.0, 30.0})
      if (missed(gen) != 0)
        r.passes.push_back(PassRow{k, x, level(gen) * 0.5, level(gen) - 10.0, 0, level(gen) * 100.0, 0, 0});
    const int e = end(gen);
    if (e > 110)
      r.stops.push_back(StopRow{k, true, 100, {}});
    else
      r.stops.push_back(StopRow{k, false, e % 3 == 0 ? e : e + 0.25, {}});
  }
  return r;
}

struct Reference {
  std::map<double, std::vector<double>> speed, height, energy;
  std::vector<double> stopped;
  int64_t left = 0, rocks = 0;
  void add(const RunRecord& r) {
    rocks += r.rocksReleased;
    for (const PassRow& p : r.passes) {
      speed[p.collectorX].push_back(p.speed);
      height[p.collectorX].push_back(p.bounceHeight);
      energy[p.collectorX].push_back(p.kineticEnergy);
    }
    for (const StopRow& s : r.stops) s.left ? (void)++left : stopped.push_back(s.x);
  }
};

void expectSummaryOf(const CaseSummary& s, const Reference& ref) {
  ASSERT_EQ(s.collectors.size(), 3u);
  for (const CollectorSummary& c : s.collectors) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(c.rocks, ref.rocks);
    EXPECT_EQ(c.passes, static_cast<int64_t>(ref.speed.at(c.x).size()));
    EXPECT_EQ(figures(c.speed), sortedFigures(ref.speed.at(c.x)));
    EXPECT_EQ(figures(c.height), sortedFigures(ref.height.at(c.x)));
    EXPECT_EQ(figures(c.energy), sortedFigures(ref.energy.at(c.x)));
  }
  std::vector<double> stopped = ref.stopped;
  std::sort(stopped.begin(), stopped.end());
  const double ended = static_cast<double>(ref.left + static_cast<int64_t>(stopped.size()));
  ASSERT_EQ(s.runout.size(), 101u);  // 0 .. 100 ft
  for (const RunoutRow& r : s.runout) {
    const auto beyond = stopped.end() - std::upper_bound(stopped.begin(), stopped.end(), static_cast<double>(r.x));
    EXPECT_EQ(r.fraction, static_cast<double>(ref.left + beyond) / ended) << "x = " << r.x;
  }
}

}  // namespace

TEST(SelectFigures, AreTheRanksOfTheSortedListForEverySizeAndTies) {
  std::mt19937 gen(7);
  for (size_t n : {0, 1, 2, 3, 7, 10, 99, 100, 101, 1000, 4099}) {
    for (int spread : {1, 3, 1000000}) {
      std::uniform_int_distribution<int> d(0, spread);
      std::vector<double> v(n);
      for (double& x : v) x = d(gen) * 0.125;
      for (studydb::PercentileMethod m : {studydb::PercentileMethod::NearestRank, studydb::PercentileMethod::Linear}) {
        std::optional<double> got[summaryFigureCount];
        std::vector<double> copy = v;
        selectFigures(copy, got, m);
        EXPECT_EQ(figures(got), sortedFigures(v, m))
            << n << " values up to " << spread << ", " << studydb::percentileMethodName(m);
      }
    }
  }
}

// The two methods on lists small enough to work out by hand (the linear form with h = (n - 1)·p/100).
TEST(Percentiles, NearestRankAndLinearByHand) {
  struct Case {
    std::vector<double> sorted;
    int64_t p;
    double nearest, linear;
  };
  const Case cases[] = {
      {{7}, 50, 7, 7},
      {{10, 20}, 50, 10, 15},
      {{10, 20}, 95, 20, 19.5},
      {{1, 2, 3, 4}, 50, 2, 2.5},
      {{1, 2, 3, 4}, 90, 4, 3.7},
      {{1, 2, 3, 4}, 100, 4, 4},
      {{0, 0, 0, 100}, 99, 100, 97},
      {{-3, -1, 5, 5, 9}, 25, -1, -1},  // h = 1 exactly: no interpolation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sorted.size() << " values, p = " << c.p);
    EXPECT_EQ(studydb::percentileOf(c.sorted, c.p, studydb::PercentileMethod::NearestRank), c.nearest);
    EXPECT_DOUBLE_EQ(*studydb::percentileOf(c.sorted, c.p, studydb::PercentileMethod::Linear), c.linear);
  }
  EXPECT_FALSE(studydb::percentileOf({}, 50, studydb::PercentileMethod::Linear));
  EXPECT_EQ(studydb::percentileMethodNamed("linear"), studydb::PercentileMethod::Linear);
  EXPECT_EQ(studydb::percentileMethodNamed("nearest_rank"), studydb::PercentileMethod::NearestRank);
  EXPECT_FALSE(studydb::percentileMethodNamed("midpoint"));
}

TEST(CaseValues, SpilledOrNotInAnyOrderGiveTheSortedFigures) {
  rs::test::ScratchFolder folder;
  std::mt19937 gen(11);
  std::vector<RunRecord> runs;
  Reference ref;
  for (int i = 1; i <= 6; ++i) {
    runs.push_back(randomRun(gen, i, 400));
    ref.add(runs.back());
  }
  // No budget; a budget that every run passes (the values go to the scratch file again and again); a budget
  // shared with another open case; and the runs in the other order.
  struct Way {
    const char* name;
    int64_t budget;  // -1: none
    bool reversed;
  };
  for (const Way& w :
       {Way{"in memory", -1, false}, Way{"spilled every run", 1, false}, Way{"spilled now and then", 40000, true}}) {
    SCOPED_TRACE(w.name);
    ValueBudget budget(w.budget, folder.dir());
    CaseValues values(1, {30, 10, 20}, 0, 100, w.budget < 0 ? nullptr : &budget);
    CaseValues other(2, {10}, 0, 100, w.budget < 0 ? nullptr : &budget);
    other.add(runs[0]);
    std::vector<RunRecord> order = runs;
    if (w.reversed) std::reverse(order.begin(), order.end());
    for (const RunRecord& r : order) values.add(r);
    if (w.budget == 1) {
      EXPECT_EQ(values.bytesHeld(), 0);
    }
    expectSummaryOf(values.summarize(), ref);
    EXPECT_EQ(values.bytesHeld(), 0);
  }
  // Nothing is left in the folder: the scratch file had no name there.
  EXPECT_TRUE(std::filesystem::is_empty(folder.dir()));
}

TEST(CaseValues, ACaseWithoutRocksOrExtentHasEmptyFigures) {
  CaseValues none(3, {5, 15}, 0, 20, nullptr);
  none.addRocks(0);
  const CaseSummary s = none.summarize();
  ASSERT_EQ(s.collectors.size(), 2u);
  EXPECT_EQ(s.collectors[0].passes, 0);
  EXPECT_EQ(figures(s.collectors[1].energy), std::vector<std::optional<double>>(summaryFigureCount));
  ASSERT_EQ(s.runout.size(), 21u);
  EXPECT_FALSE(s.runout[0].fraction.has_value());

  // A case not set up has no extent, hence no runout, whatever stops it is told of.
  CaseValues unset(4, {}, std::nullopt, std::nullopt, nullptr);
  unset.addStop(false, 3);
  EXPECT_TRUE(unset.summarize().runout.empty());
}
