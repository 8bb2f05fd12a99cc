#pragma once
// The rock in motion: one RockState per run, owned by the Simulation.
#include "platform/numbers.h"

namespace rs {

struct RockState {
  Int16 rockIndex;            // K, the number of the rock, 1..rocksToRoll
  Single launchX;             // ft, start point of the current flight segment
  Single launchY;             // ft
  Single vx;                  // ft/s, horizontal velocity, constant during a segment
  Single vy;                  // ft/s, vertical velocity at the start of the segment, up positive
  Single spin;                // rad/s, angular velocity
  Int16 cellIndex;            // J, the cell over which the rock is moving
  Single cellGradient;        // (beginY(J) - endY(J)) / (endX(J) - beginX(J)); positive when the cell descends
  Single cellAngle;           // rad, ATN(cellGradient)
  Single flightTime;          // s, time since the start of the current segment
  Single x;                   // ft, current position of the rock's reference point
  Single y;                   // ft
  bool analysisDone = false;  // set once the rock has been measured at the analysis position
  Int16 heightAboveSurface;   // ft, last sampled height above the surface
  Int16 speed;                // ft/s, last sampled speed
  Int16 column;               // graph column of the last sample
};

}  // namespace rs
