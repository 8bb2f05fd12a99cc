#include "display/rock_frames.h"

namespace rs {

namespace {

// The pixel columns a frame covers in one of its rows; 0 0 for an empty row.
struct FrameRow {
  int first = 0;
  int last = 0;
};

struct FrameShape {
  std::array<FrameRow, rockFrameHeight> rows;  // rows 1..7
  int seedX, seedY;                            // a pixel inside the shape
};

constexpr std::array<FrameShape, rockFrameCount> frameShapes = {{
    {{{{4, 6}, {4, 7}, {2, 8}, {1, 10}, {1, 9}, {3, 7}, {4, 6}}}, 5, 4},
    {{{{0, 0}, {5, 10}, {3, 9}, {1, 9}, {1, 8}, {2, 7}, {0, 0}}}, 2, 4},
    {{{{0, 0}, {0, 0}, {1, 8}, {2, 10}, {2, 10}, {0, 0}, {0, 0}}}, 3, 4},
    {{{{0, 0}, {2, 9}, {1, 8}, {3, 7}, {4, 7}, {4, 7}, {0, 0}}}, 2, 3},
}};

}  // namespace

RockFrames buildRockFrames(GraphicsScreen& g, int panelColour) {
  RockFrames frames;
  const int fg = g.foreground();
  for (int k = 0; k < rockFrameCount; ++k) {
    const FrameShape& shape = frameShapes[k];
    for (int y = 1; y <= rockFrameHeight; ++y) {
      const FrameRow& row = shape.rows[y - 1];
      if (row.first == 0) continue;
      g.plot(row.first, y, fg);
      g.lineTo(row.last, y, fg);
    }
    if (g.mode() != 2) g.fill(shape.seedX, shape.seedY, panelColour, 0);
    frames[k] = g.capture(1, 1, rockFrameWidth, rockFrameHeight);
    g.putXor(frames[k], 1, 1);
  }
  return frames;
}

}  // namespace rs
