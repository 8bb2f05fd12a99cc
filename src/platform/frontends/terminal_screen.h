#pragma once
// The machine's screen laid out on a character terminal, and the escape sequences that bring a terminal
// from one such picture to the next. Pure: nothing here reads or writes a terminal.
//
// Text screens are shown cell for cell, the PC characters as Unicode, centred, with the border colour
// around. On graphics screens every text cell of the screen becomes one terminal cell (on the 40-column
// CGA screen two side by side, so that the picture keeps its shape), or a block of k x k of them when the
// terminal has room for k times the picture: the character where text was written over the picture,
// otherwise a block, quadrant or braille character that best shows the pixels in their colours.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/palette.h"

namespace rs {

class Machine;

// The smallest terminal the program can be shown on.
inline constexpr int kMinTerminalColumns = 80;
inline constexpr int kMinTerminalRows = 25;

struct TermCell {
  char32_t ch = U' ';
  Rgb fg{0xAA, 0xAA, 0xAA};
  Rgb bg{};
  bool operator==(const TermCell&) const = default;
};

struct TermFrame {
  int columns = 0;
  int rows = 0;
  std::vector<TermCell> cells;  // rows x columns, row by row
  int cursorRow = -1;           // 0-based position of the shown text cursor; -1 when hidden
  int cursorColumn = -1;

  TermFrame() = default;
  TermFrame(int cols, int rws, TermCell fill = {})
      : columns(cols), rows(rws), cells(static_cast<size_t>(cols) * rws, fill) {}
  TermCell& at(int row, int col) { return cells[static_cast<size_t>(row) * columns + col]; }
  const TermCell& at(int row, int col) const { return cells[static_cast<size_t>(row) * columns + col]; }
};

// The terminal's picture of the machine for a terminal of columns x rows. Blinking characters show their
// foreground when charBlinkOn. A terminal smaller than 80 x 25 gets a message asking for a larger one.
TermFrame composeTerminalFrame(const Machine& m, int columns, int rows, bool charBlinkOn);

// The character and colours of one piece of a graphics screen: pixels is w x h colour numbers, rgb the
// colours they show, rarity orders the colour numbers from the rarest on the whole screen (which wins
// over commoner ones where they meet in one cell: thin lines and points stay visible).
TermCell graphicsCell(const uint8_t* pixels, int stride, int w, int h, const Rgb* rgb, const int* rarityRank);

enum class ColourDepth { TrueColour, Palette256 };

// The colour depth a terminal offers, from the COLORTERM variable (nullptr when unset).
ColourDepth colourDepthFrom(const char* colorterm);

// The index 16..255 of the 256-colour palette nearest to a colour.
int nearestPalette256(Rgb c);

// Brings a terminal from the picture it shows to the next one: only changed cells are sent, colours only
// when they change. The terminal is expected with automatic wrapping off.
class TerminalPainter {
 public:
  explicit TerminalPainter(ColourDepth depth) : depth_(depth) {}

  // The bytes that turn the shown picture into next; after forget() (or a change of size) the screen is
  // cleared and drawn whole.
  std::string update(const TermFrame& next);
  void forget() { valid_ = false; }

 private:
  void pen(std::string& out, const TermCell& c);

  ColourDepth depth_;
  TermFrame shown_;
  bool valid_ = false;
  bool penKnown_ = false;
  Rgb penFg_{}, penBg_{};
  bool cursorShown_ = false;
};

}  // namespace rs
