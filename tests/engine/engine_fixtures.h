#pragma once
// Slopes built in code for the engine tests, and a display that records what the engine asks of it together
// with the rock's state at that moment.
#include <vector>

#include "engine/run.h"
#include "engine/simulation.h"

namespace rs::test {

struct CellSpec {
  float roughness = 0;
  float tangentialCoeff = .85f;
  float normalCoeff = .35f;
  int beginX = 0, beginY = 0, endX = 0, endY = 0;
};

struct SlopeSpec {
  int analysisX = 0;
  int startYLow = 0;
  int startYHigh = 0;
  std::vector<CellSpec> cells;
};

struct RunSpec {
  double diameter = 1;  // a sphere of density 165
  int rockCount = 1;
  float startVX = 1;
  float startVY = -1;
};

// The set-up without a file: defaults, header, arrays, rock, startYStep, cells, slope complete.
inline Simulation makeSimulation(const SlopeSpec& slope, const RunSpec& run = {}) {
  Simulation sim;
  setRunDefaults(sim);
  sim.slope.cellCount = static_cast<int>(slope.cells.size());
  sim.slope.analysisX = slope.analysisX;
  sim.slope.startYLow = slope.startYLow;
  sim.slope.startYHigh = slope.startYHigh;
  createCellArrays(sim);
  sim.settings.rockCount = run.rockCount;
  sim.settings.startVX = Single::fromFloat(run.startVX);
  sim.settings.startVY = Single::fromFloat(run.startVY);
  computeRockProperties(sim.rock, Single(run.diameter));
  computeStartYStep(sim);
  for (size_t i = 0; i < slope.cells.size(); ++i) {
    const CellSpec& c = slope.cells[i];
    SlopeCell cell;
    cell.roughness = Single::fromFloat(c.roughness);
    cell.tangentialCoeff = Single::fromFloat(c.tangentialCoeff);
    cell.normalCoeff = Single::fromFloat(c.normalCoeff);
    cell.beginX = c.beginX;
    cell.beginY = c.beginY;
    cell.endX = c.endX;
    cell.endY = c.endY;
    cellLoaded(sim, static_cast<int>(i) + 1, cell);
  }
  slopeComplete(sim);
  return sim;
}

// A scale that keeps the screen position close to the feet: 1 pixel per foot, no offsets.
inline ScreenScale unitScale() {
  ScreenScale s;
  s.pixelsPerFootX = 1;
  s.pixelsPerFootY = 1;
  s.xScale = 1;
  s.yScale = 1;
  s.edgeXOffset = 0;
  s.traceXOffset = 0;
  return s;
}

enum class Call { RockStarted, Trace, Frame, Flash };

struct Event {
  Call call;
  SpritePlace place;   // Frame, Flash
  int x = 0, y = 0;    // Trace: the point; RockStarted: rocksToCome, rockIndex
  RockState state;     // the rock at the moment of the call
  AnalysisStats analysis;
  uint32_t randomState = 0;  // the generator's state at the moment of the call (when the display knows it)
};

class RecordingDisplay : public RunDisplay {
 public:
  explicit RecordingDisplay(const Simulation& sim, const RandomGenerator* random = nullptr) : sim_(sim), random_(random) {}

  bool quitKeyPressed() override {
    ++quitLooks;
    if (quitBeforeRock > 0 && quitLooks == quitBeforeRock) return true;
    return false;
  }
  void rockStarted(int rocksToCome, int rockIndex) override { add(Call::RockStarted, rocksToCome, rockIndex); }
  void tracePoint(int x, int y) override { add(Call::Trace, x, y); }
  void showFrame(const SpritePlace& place) override { add(Call::Frame, 0, 0).place = place; }
  void impactFlash(const SpritePlace& place) override { add(Call::Flash, 0, 0).place = place; }

  // The trace events of one rock.
  std::vector<Event> traces(int rockIndex) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.call == Call::Trace && e.state.rockIndex == rockIndex) out.push_back(e);
    return out;
  }

  std::vector<Event> events;
  int quitLooks = 0;
  int quitBeforeRock = 0;  // answer q at this look (1-based); 0: never

 private:
  Event& add(Call call, int x, int y) {
    Event e{call, {}, x, y, sim_.rockState, sim_.analysis, random_ ? random_->state() : 0u};
    events.push_back(e);
    return events.back();
  }
  const Simulation& sim_;
  const RandomGenerator* random_;
};

}  // namespace rs::test
