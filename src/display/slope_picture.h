#pragma once
// The slope drawn to scale on the run screen, once per run before the first rock: outline, ground, axes and
// ticks, cell marks and numbers, the analysis marker, the height and distance labels and the legend.
//
// Positions are worked out in the design grid of display/design_grid.h and converted to screen pixels with
// the display settings' xScale and yScale; a slope point (X, Y) in feet lies at design column
// CINT(X × pixelsPerFootX + slopeLeftMargin) and design row CINT((startYHigh - Y) × pixelsPerFootY +
// slopeTopMargin). Screen coordinates worked out in singles are rounded to the nearest pixel, halves to the
// even neighbour.
#include "display/run_screen_variant.h"
#include "engine/simulation.h"
#include "files/display_settings.h"
#include "platform/machine.h"

namespace rs {

// The drawing's scales, kept for the rest of the run.
struct SlopeScales {
  Int16 lowestY;          // ft: the smallest of startYHigh and every cell's beginY and endY
  Int16 profileHeight;    // ft: startYHigh - lowestY
  Single pixelsPerFootY;  // design rows per foot
  Single pixelsPerFootX;  // design columns per foot, 2.5 × pixelsPerFootY
};

// The scales alone: the slope fitted into 165 design rows and 635 design columns, whichever is tighter.
// Division by zero (error 11) when the slope has no height or endX(N) is 0.
SlopeScales slopeScales(const SlopeProfile& slope);

// Draws the whole picture on the open graphics screen and returns its scales. Text positions that fall
// outside the text grid are error 5.
SlopeScales drawSlopePicture(Machine& m, const DisplaySettings& ds, const Simulation& sim,
                             const RunScreenVariant& variant);

}  // namespace rs
