#pragma once
// The machine's screen as the monitor shows it: a picture of RGB pixels at the screen's own resolution
// (text screens 640 x 400: 80 x 25 cells of 8 x 16 glyphs; graphics screens their width x height), the
// colour of the border around it, and where the picture goes in a window of a 4:3 monitor.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/palette.h"

namespace rs {

class Machine;

// Glyph size of the text screen.
inline constexpr int kTextCellWidth = 8;
inline constexpr int kTextCellHeight = 16;
// The text cursor's scan lines in the 16-line cell (those of the PC's standard underline cursor).
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLastLine = 14;

struct Picture {
  int width = 0;             // pixels
  int height = 0;            // pixels
  std::vector<uint8_t> rgb;  // width x height RGB triples, row by row from the top left
  Rgb border{};              // colour of the space around the picture

  Rgb at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  }
};

// The same picture as colour numbers 0..15 of a palette of 16: what a window keeps to find what changed
// from one frame to the next and to draw in its own pixel format.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> index;     // width x height palette indices, row by row from the top left
  std::array<Rgb, 16> palette{};  // the colour of each index
  Rgb border{};

  uint8_t at(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
};

// The screen at one moment: blinking characters drawn with their foreground when charBlinkOn, the text
// cursor (when the program shows it) drawn when cursorOn. Graphics screens have no cursor; their border
// is the colour shown for colour number 0.
Picture renderPicture(const Machine& m, bool charBlinkOn, bool cursorOn);
IndexedPicture renderIndexed(const Machine& m, bool charBlinkOn, bool cursorOn);
// Redraws `into` (a picture of the same screen, or an empty one) without allocating when its size fits.
void renderIndexed(const Machine& m, bool charBlinkOn, bool cursorOn, IndexedPicture& into);

// Whether the text screen shows characters with the blink bit, which change without the machine drawing.
bool hasBlinkingText(const Machine& m);

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

// Share of the monitor's 4:3 area that the picture takes; the rest of it is border.
inline constexpr double kPictureShare = 0.92;

// Where the picture goes in an output of w x h pixels: the largest 4:3 area that fits, centred, with the
// picture filling kPictureShare of it and the border around.
Rect pictureRect(int w, int h);

}  // namespace rs
