#pragma once
// The four pictures of the tumbling rock, 10 x 7 pixels each on every screen. They are drawn in the box
// (1, 1)-(10, 7) of the freshly opened run screen, captured and cleared again, and afterwards placed and
// removed by exclusive-or, so that the picture under a rock is restored exactly.
#include <array>

#include "platform/graphics_screen.h"

namespace rs {

inline constexpr int rockFrameCount = 4;
inline constexpr int rockFrameWidth = 10;
inline constexpr int rockFrameHeight = 7;

using RockFrames = std::array<Image, rockFrameCount>;

// Draws, captures and clears the four frames: solid shapes in panelColour (in the foreground colour on the
// monochrome screen, mode 2, where they are not filled), colour 0 around them.
RockFrames buildRockFrames(GraphicsScreen& g, int panelColour);

}  // namespace rs
