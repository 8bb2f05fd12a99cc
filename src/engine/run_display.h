#pragma once
// What a run shows, as the engine asks for it. The engine decides when each
// operation is called and computes every position; the display only draws (and sounds the impact tone).
// A display that draws nothing is RunDisplay itself: every operation has a do-nothing form.
//
// Per rock: quitKeyPressed(), then rockStarted(). Per flight step of a rock above the surface, in a run with
// animation: showFrame() (left out when the frame would pass the edge limit) then tracePoint(); without
// animation: tracePoint(). At an impact found in flight: with animation impactFlash() then tracePoint();
// without animation tracePoint(). An impact found at a cell end draws nothing. The drawing calls come only
// when the run is given a ScreenScale (RunOptions::screen); without one the engine computes no screen
// positions at all.
#include "engine/model.h"
#include "platform/errors.h"

namespace rs {

// Where the display places the rock at one moment, in screen pixels, computed by the engine from RockState
// (screenX, screenY, spriteYOffset, frame) and the ScreenScale (and for
// the demonstration's placement).
struct SpritePlace {
  int frame = 1;          // RockFrame number 1..4
  int frameX = 0;         // fx: left pixel column of the 10 x 7 frame box
  int frameY = 0;         // top pixel row of the frame box (one row lower at an impact, except in the demonstration)
  int traceX = 0;         // trace point column: screenX + traceXOffset
  int traceY = 0;         // trace point row: screenY - spriteYOffset
  bool pastEdge = false;  // fx > 618 × xScale: no frame is placed (an impact flash then sounds the tone only)
};

// The quit key pressed between rocks. Thrown by the engine; it is a ProgramExit, so the
// program's main ends the program with it. Restoring the text screen (80 columns, colours 7 on 0, border 0,
// cleared) is the program's job, not the engine's.
struct QuitKeyPressed : ProgramExit {};

class RunDisplay {
 public:
  virtual ~RunDisplay() = default;

  // Looks once at the keyboard without waiting and takes at most one pending key press; true when it was
  // "q" or "Q" (the engine then throws QuitKeyPressed). Called before each rock is released.
  virtual bool quitKeyPressed() { return false; }

  // Progress: rock `rockIndex` (K) starts; `rocksToCome` = rockCount - K.
  virtual void rockStarted(int rocksToCome, int rockIndex) {
    (void)rocksToCome;
    (void)rockIndex;
  }

  // Plots one trace point in traceColour at (x, y).
  virtual void tracePoint(int x, int y) {
    (void)x;
    (void)y;
  }

  // Places RockFrame place.frame at (frameX, frameY) by exclusive-or, pauses, places it again to remove it.
  // Called only when !place.pastEdge; the trace point follows as its own call.
  virtual void showFrame(const SpritePlace& place) { (void)place; }

  // The impact flash of a run with animation: when !place.pastEdge the frame is placed at (frameX, frameY),
  // the impact tone sounds (50 Hz, 0.5 clock ticks), the pause, the frame is removed; when place.pastEdge,
  // the tone alone. The trace point follows as its own call.
  virtual void impactFlash(const SpritePlace& place) { (void)place; }
};

}  // namespace rs
