#pragma once
// Slopes built in code for the engine tests, and an observer that records what a run reports together with
// the rock's state at that moment.
#include <vector>

#include "engine/run.h"
#include "engine/run_observer.h"
#include "engine/simulation.h"
#include "support/slopes.h"

namespace rs::test {

enum class Call { RockStarted, FlightStep };

struct Event {
  Call call;
  int x = 0, y = 0;  // RockStarted: rocksToCome, rockIndex
  RockState state;   // the rock at the moment of the call
  AnalysisStats analysis;
  uint32_t randomState = 0;  // the generator's state at the moment of the call (when the observer knows it)
};

// Records the start of every rock and every flight step, and answers the quit-key look.
class RecordingObserver : public RunObserver {
 public:
  explicit RecordingObserver(const Simulation& sim, const RandomGenerator* random = nullptr)
      : sim_(sim), random_(random) {}

  bool quitKeyPressed() override {
    ++quitLooks;
    if (quitBeforeRock > 0 && quitLooks == quitBeforeRock) return true;
    return false;
  }
  void rockStarted(int rocksToCome, int rockIndex) override { add(Call::RockStarted, rocksToCome, rockIndex); }
  void flightStep(const FlightStep&) override { add(Call::FlightStep, 0, 0); }

  // The flight steps of one rock.
  std::vector<Event> flightSteps(int rockIndex) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.call == Call::FlightStep && e.state.rockIndex == rockIndex) out.push_back(e);
    return out;
  }

  std::vector<Event> events;
  int quitLooks = 0;
  int quitBeforeRock = 0;  // answer q at this look (1-based); 0: never

 private:
  void add(Call call, int x, int y) {
    events.push_back({call, x, y, sim_.rockState, sim_.analysis, random_ ? random_->state() : 0u});
  }
  const Simulation& sim_;
  const RandomGenerator* random_;
};

// Whether two runs filled every store alike.
inline bool sameStores(const Simulation& a, const Simulation& b) {
  auto eq = [](Single x, Single y) { return x.value() == y.value(); };
  const AnalysisStats &x = a.analysis, &y = b.analysis;
  if (x.passCount != y.passCount || x.heightMax != y.heightMax || x.speedMax != y.speedMax ||
      !eq(x.spinAtSpeedMax, y.spinAtSpeedMax) || x.speedMin != y.speedMin || !eq(x.speedSum, y.speedSum) ||
      !eq(x.speedSqSum, y.speedSqSum) || x.heightSum != y.heightSum || x.heightHistogram != y.heightHistogram ||
      x.speedHistogram != y.speedHistogram)
    return false;
  for (size_t i = 0; i < a.cellStats.size(); ++i) {
    const CellStats &p = a.cellStats[i], &q = b.cellStats[i];
    if (p.exitSpeedMax != q.exitSpeedMax || p.exitHeightMax != q.exitHeightMax || !eq(p.exitSpeedSum, q.exitSpeedSum) ||
        !eq(p.exitSpeedSqSum, q.exitSpeedSqSum) || p.exitCount != q.exitCount || p.exitHeightSum != q.exitHeightSum)
      return false;
  }
  std::vector<int> sa(a.stops.count.begin(), a.stops.count.end()), sb(b.stops.count.begin(), b.stops.count.end());
  return a.path.heightMax == b.path.heightMax && a.path.speedMax == b.path.speedMax && sa == sb;
}

}  // namespace rs::test
