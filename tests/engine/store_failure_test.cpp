// A run that keeps rolling past a failing store: the rocks' paths are those of the run that keeps every record.
// No value of a path is read from a record, so a failure of the 16-bit records (error 6 or 9) can be left
// behind without changing a single position, velocity, contact or random number.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine_fixtures.h"

namespace rs {
namespace {

const test::SlopeSpec& kThree = test::threeCellSlope;
const test::SlopeSpec& kDitch = test::ditchSlope;
// Rolling rocks on a long gentle slope: many rolling steps, the analysis position reached by one.
const test::SlopeSpec kRolling{130, 22, 22, {{.3f, .85f, .05f, 0, 20, 100, 10}, {.3f, .85f, .05f, 100, 10, 200, 0}}};

// Everything a rock's path consists of, one line per report: the rock's state (positions, velocities, spin,
// cell) and the generator's state.
struct PathEvent {
  char what;  // 'S' started, 'A' position advanced, 'F' flight step, 'R' rolling step, 'C' contact, 'X' cell exit, 'E'
              // end
  int rock;
  float x, y, launchX, launchY, vx, vy, spin, flightTime;
  int cell;
  uint32_t random;
  bool operator==(const PathEvent&) const = default;
};

std::ostream& operator<<(std::ostream& o, const PathEvent& e) {
  return o << e.what << " rock " << e.rock << " x " << e.x << " y " << e.y << " vx " << e.vx << " vy " << e.vy
           << " spin " << e.spin << " cell " << e.cell << " random " << e.random;
}

class PathLog : public RunObserver {
 public:
  explicit PathLog(const RandomGenerator& random) : random_(random) {}

  void rockStarted(int, int k) override {
    rock_ = k;
    add('S', RockState{});
  }
  void positionAdvanced(const RockState& r) override { add('A', r); }
  void flightStep(const FlightStep& s) override { add('F', s.rock); }
  void rollingStep(const RockState& r) override { add('R', r); }
  void contact(const RockState& r, const Contact&) override { add('C', r); }
  void cellExited(const RockState& r) override { add('X', r); }
  void rockEnded(const RockState& r, const RockEnd&) override { add('E', r); }
  void storeFailed(int code) override { failures.push_back(code); }

  std::vector<PathEvent> events;
  std::vector<int> failures;

 private:
  void add(char what, const RockState& r) {
    events.push_back(PathEvent{what, rock_, r.x.value(), r.y.value(), r.launchX.value(), r.launchY.value(),
                               r.vx.value(), r.vy.value(), r.spin.value(), r.flightTime.value(),
                               static_cast<int>(r.cellIndex), random_.state()});
  }
  const RandomGenerator& random_;
  int rock_ = 0;
};

struct Outcome {
  std::vector<PathEvent> events;
  std::vector<int> failures;
  std::optional<int> error;  // the code that ended the run
  uint32_t random = 0;
  Simulation sim;

  // The events of rock k.
  std::vector<PathEvent> ofRock(int k) const {
    std::vector<PathEvent> out;
    for (const PathEvent& e : events)
      if (e.rock == k) out.push_back(e);
    return out;
  }
};

Outcome run(const Simulation& setUp, StoreFailure mode, uint32_t seed = RandomGenerator::startSeed) {
  Outcome o;
  o.sim = setUp;
  RandomGenerator random(seed);
  PathLog log(random);
  try {
    runSimulation(o.sim, random, log, mode);
  } catch (const RunError& e) {
    o.error = e.code();
  }
  o.events = log.events;
  o.failures = log.failures;
  o.random = random.state();
  return o;
}

// Where no store fails, keeping on past failures changes nothing: every report, every store, the generator.
TEST(StoreFailure, WhereNoStoreFailsThePathsAndRecordsAreThoseOfTheRunThatStopsOnFailure) {
  struct Case {
    const char* name;
    test::SlopeSpec slope;
    test::RunSpec run;
  } cases[] = {
      {"three cells, 2 ft", kThree, {2, 150}}, {"three cells, 0.5 ft", kThree, {.5, 150}},
      {"ditch, 1 ft", kDitch, {1, 150}},       {"ditch, 6 ft, thrown", kDitch, {6, 80, 8, 3}},
      {"rolling, 1 ft", kRolling, {1, 60}},    {"rolling, 3 ft", kRolling, {3, 60, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Simulation sim = test::makeSimulation(c.slope, c.run);
    const Outcome normal = run(sim, StoreFailure::EndRun), kept = run(sim, StoreFailure::KeepRolling);
    ASSERT_FALSE(normal.error) << *normal.error;
    EXPECT_FALSE(kept.error);
    EXPECT_TRUE(kept.failures.empty());
    EXPECT_GT(normal.events.size(), 100u);
    EXPECT_EQ(normal.events, kept.events);
    EXPECT_EQ(normal.random, kept.random);
    EXPECT_TRUE(test::sameStores(normal.sim, kept.sim));
  }
}

// Rocks released 90 ft above a gentle slope and measured 10 ft on, 87 ft above it: 376 of them fill heightSum
// to 32712, the 377th would pass 32767 (error 6). Released 110 ft up, the first height is past the histogram
// (error 9).
// The run that keeps rolling reports the failure once and has, up to it, the reports of the run that stopped;
// past it every rock follows the path that a run of that rock alone, from the same generator state, follows
// while keeping all its records.
TEST(StoreFailure, PastAFailingStoreEachRockFollowsThePathOfARunThatKeepsItsRecords) {
  struct Case {
    const char* name;
    int releaseY;
    int code;
    int failingRock;
  } cases[] = {
      {"heightSum passes 32767", 90, err::Overflow, 377},
      {"a height past the histogram", 110, err::SubscriptOutOfRange, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::SlopeSpec level{10, c.releaseY, c.releaseY, {{.5f, .85f, .35f, 0, 0, 200, -20}}};
    const Simulation sim = test::makeSimulation(level, {2, 400, 20, 0});
    const Outcome normal = run(sim, StoreFailure::EndRun), kept = run(sim, StoreFailure::KeepRolling);
    ASSERT_EQ(normal.error, c.code);
    EXPECT_EQ(normal.sim.rockState.rockIndex, c.failingRock);
    EXPECT_FALSE(kept.error);
    EXPECT_EQ(kept.failures, std::vector<int>{c.code});
    // Up to the failure, the same reports.
    ASSERT_LE(normal.events.size(), kept.events.size());
    EXPECT_TRUE(std::equal(normal.events.begin(), normal.events.end(), kept.events.begin()));
    // Every rock ended, and from the failing rock on each is the rock of a one-rock run that fails nothing.
    test::RunSpec one{2, 1, 20, 0};
    const Simulation single = test::makeSimulation(level, one);
    for (int k = c.failingRock; k <= 400; k += 37) {
      std::vector<PathEvent> mine = kept.ofRock(k);
      ASSERT_FALSE(mine.empty()) << "rock " << k;
      EXPECT_EQ(mine.back().what, 'E');
      const Outcome alone = run(single, StoreFailure::EndRun, mine.front().random);
      if (c.code == err::SubscriptOutOfRange) {
        // Every such rock fails that store on its own too: its path up to the failure is the same.
        ASSERT_EQ(alone.error, c.code);
      } else {
        ASSERT_FALSE(alone.error) << "rock " << k;
      }
      std::vector<PathEvent> theirs = alone.events;
      for (PathEvent& e : theirs) e.rock = k;
      ASSERT_LE(theirs.size(), mine.size());
      EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), mine.begin())) << "rock " << k;
      if (!alone.error) {
        EXPECT_EQ(theirs.size(), mine.size()) << "rock " << k;
      }
    }
  }
}

}  // namespace
}  // namespace rs
