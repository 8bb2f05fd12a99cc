#pragma once
// A run observed as the run screen observes it, placed with a scale of one pixel per foot: the drawing calls
// in order, each with the rock's state and its place on the screen at that moment.
#include <optional>
#include <vector>

#include "display/run_display.h"
#include "engine/run.h"
#include "engine/simulation.h"
#include "support/slopes.h"

namespace rs::test {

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

// The rock's state and its place on the screen, as the run screen keeps it.
struct SeenRock : RockState {
  Int16 screenX;         // pixel column; kept while the rock is at or below the surface
  Int16 screenY;         // pixel row
  Single spriteYOffset;  // pixel rows between screenY and the top of the rock frame
  Single frame;          // animation frame number 1..4 (0 before the first step of a run)
};

struct Event {
  Call call;
  SpritePlace place;  // Frame, Flash
  int x = 0, y = 0;   // Trace: the point; RockStarted: rocksToCome, rockIndex
  SeenRock state;     // the rock at the moment of the call
  AnalysisStats analysis;
  uint32_t randomState = 0;  // the generator's state at the moment of the call (when the display knows it)
};

// Observes a run and, once given a scale (runShown), places every flight step as the run screen does and
// records the drawing calls.
class PlacementRecording : public RunObserver, public RunDisplay {
 public:
  explicit PlacementRecording(const Simulation& sim, const RandomGenerator* random = nullptr)
      : sim_(sim), random_(random) {}

  void flightStep(const FlightStep& step) override {
    if (!placement) return;
    drawFlightStep(*this, placement->step(step.rock, step.aboveSurface), step.aboveSurface, animate);
  }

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
  std::optional<RockPlacement> placement;
  bool animate = false;

 private:
  Event& add(Call call, int x, int y) {
    SeenRock seen;
    static_cast<RockState&>(seen) = sim_.rockState;
    if (placement) {
      seen.screenX = placement->screenX();
      seen.screenY = placement->screenY();
      seen.spriteYOffset = placement->spriteYOffset();
      seen.frame = placement->frame();
    }
    Event e{call, {}, x, y, seen, sim_.analysis, random_ ? random_->state() : 0u};
    events.push_back(e);
    return events.back();
  }
  const Simulation& sim_;
  const RandomGenerator* random_;
};

// Runs sim with `display` observing; with options.screen every flight step is placed and drawn on it.
inline void runShown(Simulation& sim, RandomGenerator& random, PlacementRecording& display,
                     const RunOptions& options = {}) {
  if (options.screen) display.placement.emplace(*options.screen, options.demonstrationPlacement, sim.slope);
  display.animate = sim.settings.animate;
  runSimulation(sim, random, display);
}

}  // namespace rs::test
