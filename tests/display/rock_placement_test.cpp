// The rock's place on the screen, step by step (with frames, and the trace point alone of a run without),
// against the placement written out plainly in formula values: every offset whole and fractional, both
// placements (the programs' and the demonstration's), rising and descending cells, steps in the air and
// impacts.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/run_display.h"
#include "display_fixture.h"
#include "platform/numbers.h"

namespace rs {
namespace {

using namespace rs::test;

// The placement written out plainly, every value a formula value (no whole-number shortcuts).
struct ReferencePlacement {
  ScreenScale s;
  bool demo;
  int startYHigh;
  Single frame = 0;
  Int16 screenX = 0, screenY = 0;
  Single spriteYOffset = 0;

  SpritePlace step(const RockState& rock, bool above, bool cellRises) {
    frame = Ext(frame) + 1;
    if (Ext(frame) > 4) frame = 1;
    if (above) {
      screenX = cint((Ext(rock.x) * Ext(s.pixelsPerFootX) + slopeLeftMargin) * Ext(s.xScale));
      screenY = cint(((Ext(startYHigh) - Ext(rock.y)) * Ext(s.pixelsPerFootY) + slopeTopMargin) * Ext(s.yScale));
    }
    const int sy = screenY;
    if (demo) {
      spriteYOffset = 5;
      if (sy < 6) spriteYOffset = sy - 1;
    } else {
      spriteYOffset = 7;
      if (sy < 8) spriteYOffset = sy - 1;
      if (cellRises && sy > 10) spriteYOffset = 9;
    }
    SpritePlace p;
    p.frame = static_cast<int>(Ext(frame));
    const Ext sx = static_cast<int>(screenX);
    const Ext top = Ext(static_cast<int>(screenY)) - Ext(spriteYOffset);
    Ext fx = sx + Ext(s.edgeXOffset);
    Ext fy = top;
    if (demo && cellRises) {
      fx -= intf(4 * Ext(s.xScale));
      fy -= intf(2 * Ext(s.yScale));
    }
    if (!above && !demo) fy += 1;
    p.frameX = static_cast<int>(roundEven(fx));
    p.frameY = static_cast<int>(roundEven(fy));
    p.traceX = static_cast<int>(roundEven(sx + Ext(s.traceXOffset)));
    p.traceY = static_cast<int>(roundEven(top));
    p.pastEdge = fx > frameEdgeColumn * Ext(s.xScale);
    return p;
  }
};

struct ScaleCase {
  const char* name;
  float xScale, yScale, edgeXOffset, traceXOffset;
};

TEST(RockPlacement, EveryStepAsTheRulesPlaceIt) {
  const ScaleCase scales[] = {
      {"EGA/VGA", 1, 1.75f, 0, 0},
      {"monochrome", 1, 1, -2, 0},
      {"CGA", .5f, 1, -1, 0},
      {"whole offsets both ways", 1, 1, 3, -2},
      {"half offsets", 1, 1.75f, -1.5f, .5f},
      {"fractional offsets and scales", .75f, 1.3f, 2.25f, -.75f},
      {"whole offsets, the edge between two columns", .75f, 1.3f, -1, 2},
  };
  // A descending cell, then a rising one, then a level one; the cells are looked up by the rock's index.
  const Simulation sim = simulationOf(
      "3,150,100,120\r\n"
      "1,.5,.8,.35,0,100,100,0\r\n"
      "2,.5,.8,.35,100,0,200,60\r\n"
      "3,.5,.8,.35,200,60,400,60\r\n");
  std::mt19937 random(7);
  std::uniform_real_distribution<float> xs(-20, 420), ys(-30, 140);
  for (const ScaleCase& c : scales)
    for (bool demo : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (demo ? ", demonstration" : ""));
      ScreenScale s;
      s.pixelsPerFootX = 1.5875f;
      s.pixelsPerFootY = .635f;
      s.xScale = c.xScale;
      s.yScale = c.yScale;
      s.edgeXOffset = c.edgeXOffset;
      s.traceXOffset = c.traceXOffset;
      RockPlacement placement(s, demo, sim.slope);
      // Driven by the steps of a run without frames: the same trace points, the same state.
      RockPlacement tracing(s, demo, sim.slope);
      ReferencePlacement reference{s, demo, static_cast<int>(sim.slope.startYHigh)};
      for (int k = 0; k < 4000; ++k) {
        RockState rock;
        rock.x = xs(random);
        rock.y = ys(random);
        rock.cellIndex = 1 + k % 3;
        const bool above = k % 5 != 0;
        const SlopeCell& cell = sim.slope.cell(rock.cellIndex);
        const SpritePlace want = reference.step(rock, above, cell.endY > cell.beginY);
        const SpritePlace got = placement.step(rock, above);
        ASSERT_EQ(got.frame, want.frame) << k;
        ASSERT_EQ(got.frameX, want.frameX) << k;
        ASSERT_EQ(got.frameY, want.frameY) << k;
        ASSERT_EQ(got.traceX, want.traceX) << k;
        ASSERT_EQ(got.traceY, want.traceY) << k;
        ASSERT_EQ(got.pastEdge, want.pastEdge) << k;
        ASSERT_EQ(placement.spriteYOffset().value(), reference.spriteYOffset.value()) << k;
        ASSERT_EQ(placement.frame().value(), reference.frame.value()) << k;
        ASSERT_EQ(static_cast<int>(placement.screenX()), static_cast<int>(reference.screenX)) << k;
        ASSERT_EQ(static_cast<int>(placement.screenY()), static_cast<int>(reference.screenY)) << k;
        const RockPlacement::TracePlace point = tracing.traceStep(rock, above);
        ASSERT_EQ(point.x, want.traceX) << k;
        ASSERT_EQ(point.y, want.traceY) << k;
        ASSERT_EQ(tracing.spriteYOffset().value(), reference.spriteYOffset.value()) << k;
        ASSERT_EQ(tracing.frame().value(), reference.frame.value()) << k;
        ASSERT_EQ(static_cast<int>(tracing.screenX()), static_cast<int>(reference.screenX)) << k;
        ASSERT_EQ(static_cast<int>(tracing.screenY()), static_cast<int>(reference.screenY)) << k;
      }
    }
}

}  // namespace
}  // namespace rs
