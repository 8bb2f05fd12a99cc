#pragma once
// The run driver and the path of each rock.
#include <optional>

#include "engine/random.h"
#include "engine/run_display.h"
#include "engine/simulation.h"

namespace rs {

// The drawing scales with which the engine computes the rock's screen position:
// screenX = CINT((x × pixelsPerFootX + 12) × xScale), screenY = CINT(((startYHigh - y) × pixelsPerFootY + 10) × yScale).
struct ScreenScale {
  Single pixelsPerFootX;  // design columns per foot
  Single pixelsPerFootY;  // design rows per foot
  Single xScale;          // DisplaySettings.xScale
  Single yScale;          // DisplaySettings.yScale
  Single edgeXOffset;     // DisplaySettings.edgeXOffset: fx = screenX + edgeXOffset
  Single traceXOffset;    // DisplaySettings.traceXOffset: trace point column = screenX + traceXOffset
};

struct RunOptions {
  // With a scale the engine keeps screenX, screenY and spriteYOffset and calls the display's drawing
  // operations; without one (the batch runner, the benchmark) it computes no screen positions and draws
  // nothing. Progress and the quit key are asked for in both cases.
  std::optional<ScreenScale> screen;
  // The demonstration's placement of the frames:
  // spriteYOffset 5 (screenY - 1 when screenY < 6, no rising-cell rule); on a rising cell the frame (not the
  // trace point) INT(4 × xScale) pixels further left and INT(2 × yScale) rows higher, the edge test on that
  // X; the impact flash at the flight place, not one row lower.
  bool demonstrationPlacement = false;
};

// Run: rolls rocks 1..rockCount over the loaded slope with the rock and settings of `sim`,
// filling the stores (which the caller has left cleared). Uses sim.settings.animate to choose the drawing.
// Returns when all rocks have ended; throws QuitKeyPressed when the display reports q or Q before a rock,
// and RunError for the run-time errors (the stores are then incomplete).
void runSimulation(Simulation& sim, RandomGenerator& random, RunDisplay& display, const RunOptions& options = {});

}  // namespace rs
