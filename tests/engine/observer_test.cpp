// What an observer of a run sees, and that watching a run does not change it.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "engine_fixtures.h"

namespace rs {
namespace {

const test::SlopeSpec& kThree = test::threeCellSlope;
const test::SlopeSpec& kDitch = test::ditchSlope;

// Every report, in order, as one line of a log.
enum class Report { RockStarted, Step, Contact, CellExited, RockEnded };

struct Logged {
  Report report;
  RockState rock;
  bool above = false;
  Single traceX{}, traceY{};
  bool traced = false;
  Contact contact{};
  RockEnd end{};
};

class LoggingObserver : public RunObserver {
 public:
  void rockStarted(int, int rockIndex) override {
    Logged l{Report::RockStarted, {}};
    l.rock.rockIndex = rockIndex;
    log.push_back(l);
  }
  void flightStep(const FlightStep& s) override {
    Logged l{Report::Step, s.rock};
    l.above = s.aboveSurface;
    l.traceX = s.traceX;
    l.traceY = s.traceY;
    l.traced = s.traced;
    log.push_back(l);
  }
  void contact(const RockState& rock, const Contact& c) override {
    Logged l{Report::Contact, rock};
    l.contact = c;
    log.push_back(l);
  }
  void cellExited(const RockState& rock) override { log.push_back({Report::CellExited, rock}); }
  void rockEnded(const RockState& rock, const RockEnd& e) override {
    Logged l{Report::RockEnded, rock};
    l.end = e;
    log.push_back(l);
  }

  std::vector<Logged> log;
};

// A run watched by an observer gives the figures, the generator state and the last rock's state of the same
// run watched by no one.
TEST(Observer, WatchingChangesNothing) {
  struct Case {
    const char* name;
    test::SlopeSpec slope;
    test::RunSpec run;
  } cases[] = {
      {"three cells, 2 ft", kThree, {2, 100}},
      {"ditch, 0.5 ft", kDitch, {.5, 150}},
      {"ditch, 6 ft, thrown", kDitch, {6, 80, 8, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Simulation plain = test::makeSimulation(c.slope, c.run), watched = plain;
    RandomGenerator plainRandom, watchedRandom;
    LoggingObserver observer;
    runSimulation(plain, plainRandom);
    runSimulation(watched, watchedRandom, observer);
    EXPECT_FALSE(observer.log.empty());
    EXPECT_TRUE(test::sameStores(plain, watched));
    EXPECT_EQ(plainRandom.state(), watchedRandom.state());
    EXPECT_EQ(plain.rockState.x.value(), watched.rockState.x.value());
    EXPECT_EQ(plain.rockState.y.value(), watched.rockState.y.value());
  }
}

// An observer that wants no position reports gets every other report as one that does, in the same order,
// and the same run; one that wants them gets one per step of the flight, before the step's own report.
TEST(Observer, PositionReportsOnlyWhenWanted) {
  class Reports : public RunObserver {
   public:
    explicit Reports(bool positions) : RunObserver(positions) {}
    void rockStarted(int, int k) override { add('S', static_cast<float>(k), 0); }
    void positionAdvanced(const RockState& r) override { add('A', r.x.value(), r.y.value()); }
    void flightStep(const FlightStep& s) override { add('F', s.rock.x.value(), s.rock.y.value()); }
    void rollingStep(const RockState& r) override { add('R', r.x.value(), r.y.value()); }
    void contact(const RockState& r, const Contact&) override { add('C', r.x.value(), r.y.value()); }
    void cellExited(const RockState& r) override { add('X', r.launchX.value(), r.launchY.value()); }
    void rockEnded(const RockState& r, const RockEnd&) override { add('E', r.x.value(), r.y.value()); }
    std::vector<std::tuple<char, float, float>> log;

   private:
    void add(char what, float a, float b) { log.emplace_back(what, a, b); }
  };
  for (double diameter : {.5, 2.0, 6.0}) {
    SCOPED_TRACE(diameter);
    Simulation withPositions = test::makeSimulation(kDitch, {diameter, 40}), without = withPositions;
    RandomGenerator randomWith, randomWithout;
    Reports all(true), most(false);
    EXPECT_TRUE(all.wantsPositionReports());
    EXPECT_FALSE(most.wantsPositionReports());
    runSimulation(withPositions, randomWith, all);
    runSimulation(without, randomWithout, most);

    std::vector<std::tuple<char, float, float>> others;
    for (size_t i = 0; i < all.log.size(); ++i) {
      const auto& [what, x, y] = all.log[i];
      if (what != 'A') {
        others.push_back(all.log[i]);
        continue;
      }
      // The position a step reports first is the one its flight step (when it has one) reports after it.
      ASSERT_LT(i + 1, all.log.size());
      if (std::get<0>(all.log[i + 1]) == 'F') {
        EXPECT_EQ(std::get<1>(all.log[i + 1]), x);
        EXPECT_EQ(std::get<2>(all.log[i + 1]), y);
      }
    }
    EXPECT_NE(others.size(), all.log.size()) << "no position was reported";
    EXPECT_EQ(most.log, others);
    EXPECT_TRUE(test::sameStores(withPositions, without));
    EXPECT_EQ(randomWith.state(), randomWithout.state());
  }
}

// What the reports add up to over whole runs: one start and one end per rock, in order; the stopping places of
// the Stopped ends are the stores' stopping places; the cell exits are the stores' exits; a contact is followed
// by nothing but contacts, a step, a cell exit or the end; the random generator draws once per rebound.
TEST(Observer, ReportsAgreeWithTheStores) {
  for (double diameter : {.5, 2.0, 6.0}) {
    SCOPED_TRACE(diameter);
    Simulation sim = test::makeSimulation(kDitch, {diameter, 120});
    RandomGenerator random;
    LoggingObserver observer;
    runSimulation(sim, random, observer);

    std::vector<int> stops(sim.stops.count.size(), 0);
    std::vector<int> exits(sim.cellStats.size(), 0);
    int started = 0, ended = 0, leftSlope = 0, rebounds = 0;
    for (const Logged& l : observer.log) {
      switch (l.report) {
        case Report::RockStarted:
          EXPECT_EQ(started, ended) << "a rock started before the last one ended";
          ++started;
          EXPECT_EQ(l.rock.rockIndex, started);
          break;
        case Report::RockEnded:
          ++ended;
          EXPECT_EQ(l.rock.rockIndex, started);
          if (l.end.kind == RockEndKind::Stopped) {
            EXPECT_EQ(l.end.x.value(), l.rock.launchX.value());
            stops[static_cast<size_t>(cint(intf(Ext(l.end.x) / 10)))] += 1;
          } else {
            ++leftSlope;
            EXPECT_EQ(l.rock.cellIndex, sim.slope.cellCount);
            EXPECT_EQ(l.end.x.value(), static_cast<float>(sim.slope.cell(sim.slope.cellCount).endX));
          }
          break;
        case Report::CellExited: exits[static_cast<size_t>(static_cast<int>(l.rock.cellIndex))] += 1; break;
        case Report::Contact:
          if (l.contact.kind != ContactKind::RollOverCellEnd) ++rebounds;
          EXPECT_EQ(l.contact.x.value(), l.rock.launchX.value());
          EXPECT_EQ(l.contact.y.value(), l.rock.launchY.value());
          break;
        case Report::Step: break;
      }
    }
    EXPECT_EQ(started, 120);
    EXPECT_EQ(ended, 120);
    EXPECT_EQ(leftSlope, static_cast<int>(sim.cellStats.back().exitCount));
    for (size_t j = 0; j < stops.size(); ++j) EXPECT_EQ(stops[j], static_cast<int>(sim.stops.count[j])) << j;
    for (size_t i = 1; i < exits.size(); ++i) EXPECT_EQ(exits[i], static_cast<int>(sim.cellStats[i].exitCount)) << i;
    RandomGenerator drawn;
    for (int k = 0; k < rebounds; ++k) drawn.next();
    EXPECT_EQ(drawn.state(), random.state());
  }
}

// The flight example (a rock from (0, 100) over the cell (0, 50)-(100, 0)): 17 steps above the surface, the
// 18th below it ends the segment; its trace point is the 17th step's position. The contact that follows is
// a bounce at t = 1.755 on the surface line, the new launch point.
TEST(Observer, StepsTraceAndContactOfTheFlightExample) {
  Simulation sim = test::makeSimulation({100, 100, 100, {{0, .85f, .35f, 0, 50, 100, 0}}}, {1, 1, 1, -1});
  RandomGenerator random;
  LoggingObserver observer;
  runSimulation(sim, random, observer);
  const std::vector<Logged>& log = observer.log;
  ASSERT_GE(log.size(), 20u);
  EXPECT_EQ(log[0].report, Report::RockStarted);
  for (size_t k = 1; k <= 18; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(log[k].report, Report::Step);
    EXPECT_EQ(log[k].above, k < 18);
    EXPECT_TRUE(log[k].traced);
    const Logged& lastAbove = log[k < 18 ? k : 17];
    EXPECT_EQ(log[k].traceX.value(), lastAbove.rock.x.value());
    EXPECT_EQ(log[k].traceY.value(), lastAbove.rock.y.value());
  }
  ASSERT_EQ(log[19].report, Report::Contact);
  const Contact& c = log[19].contact;
  EXPECT_EQ(c.kind, ContactKind::Bounce);
  EXPECT_FALSE(c.atCellEnd);
  EXPECT_NEAR(c.x.value(), 1.755, 1e-5);
  EXPECT_NEAR(c.y.value(), 50 - 1.755 / 2, 1e-5);
  EXPECT_NEAR(c.impactSpeed.value(), std::sqrt(57.16 * 57.16 + 1), 1e-3);
  EXPECT_EQ(log[20].report, Report::Step);
  EXPECT_EQ(log[20].rock.launchX.value(), c.x.value());
}

// How rocks end, one case each: a rock set down on a level cell stops after one rolling step at X = 0.5; a rock
// thrown off a level cell leaves it at its end, in the air, at the height it had there; a rock released below
// the surface makes its contact at the first step, before any trace point exists.
TEST(Observer, EndsAndFirstContacts) {
  {
    Simulation sim = test::makeSimulation({50, 0, 0, {{0, .85f, .35f, 0, 0, 100, 0}}});
    RandomGenerator random;
    LoggingObserver observer;
    runSimulation(sim, random, observer);
    const Logged& end = observer.log.back();
    ASSERT_EQ(end.report, Report::RockEnded);
    EXPECT_EQ(end.end.kind, RockEndKind::Stopped);
    EXPECT_EQ(end.end.x.value(), .5f);
    EXPECT_EQ(end.end.y.value(), 0.0f);
    const Logged& contact = observer.log[observer.log.size() - 2];
    ASSERT_EQ(contact.report, Report::Contact);
    EXPECT_EQ(contact.contact.kind, ContactKind::RollingStep);
    EXPECT_LT(contact.contact.impactSpeed.value(), 3.0f);
  }
  {
    Simulation sim = test::makeSimulation({10, 100, 100, {{.5f, .85f, .35f, 0, 0, 20, 0}}}, {2, 1, 20, 0});
    RandomGenerator random;
    LoggingObserver observer;
    runSimulation(sim, random, observer);
    const std::vector<Logged>& log = observer.log;
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 2].report, Report::CellExited);
    const Logged& end = log.back();
    ASSERT_EQ(end.report, Report::RockEnded);
    EXPECT_EQ(end.end.kind, RockEndKind::LeftSlope);
    EXPECT_EQ(end.end.x.value(), 20.0f);
    EXPECT_EQ(end.end.y.value(), 84.0f);
  }
  {
    Simulation sim = test::makeSimulation({50, 0, 0, {{0, .85f, .35f, 0, 10, 100, 0}}});
    RandomGenerator random;
    LoggingObserver observer;
    runSimulation(sim, random, observer);
    ASSERT_GE(observer.log.size(), 3u);
    EXPECT_EQ(observer.log[1].report, Report::Step);
    EXPECT_FALSE(observer.log[1].above);
    EXPECT_FALSE(observer.log[1].traced);
    EXPECT_EQ(observer.log[2].report, Report::Contact);
  }
}

// The quit key is asked for before every rock and ends the run before the rock is released.
TEST(Observer, QuitBeforeTheSecondRock) {
  struct Quitting : LoggingObserver {
    int looks = 0;
    bool quitKeyPressed() override { return ++looks == 2; }
  } observer;
  Simulation sim = test::makeSimulation(kThree, {2, 5});
  RandomGenerator random;
  EXPECT_THROW(runSimulation(sim, random, observer), QuitKeyPressed);
  EXPECT_EQ(observer.looks, 2);
  EXPECT_EQ(observer.log.back().report, Report::RockEnded);
  EXPECT_EQ(sim.rockState.rockIndex, 2);
}

}  // namespace
}  // namespace rs
