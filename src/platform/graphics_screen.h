#pragma once
// One open graphics screen of the virtual PC: a framebuffer of colour numbers, the drawing operations the
// run screen needs, a text grid for characters written over the picture, and the mapping from colour
// numbers to the sixteen palette colours. Plain state; nothing here touches a device.
//
//   mode 2   640 x 200, colour numbers 0..1,  text 80 x 25 in 8 x 8 cells
//   mode 1   320 x 200, colour numbers 0..3,  text 40 x 25 in 8 x 8 cells, background and mapping settable
//   mode 9   640 x 350, colour numbers 0..15, text 80 x 25 in 8 x 14 cells
//
// Pixel (0, 0) is the top left corner; text rows and columns count from 1. Coordinates are 16-bit values:
// one outside -32768..32767 is error 6, like any whole number of the programs. A colour outside the mode's
// colour numbers is error 5.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/palette.h"

namespace rs {

class Font;

// A rectangle of colour numbers, row by row from the top left.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Image&) const = default;
};

class GraphicsScreen {
 public:
  // Opens screen mode 1, 2 or 9 (any other is error 5), cleared to colour 0. Text is drawn with
  // pcFont(cellHeight()), read when the first character is written.
  explicit GraphicsScreen(int mode);
  // The same with the given font for text (its height must be cellHeight()).
  GraphicsScreen(int mode, const Font& font);

  int mode() const { return mode_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The number of colour numbers (2, 4 or 16) and the highest one, the foreground.
  int colourCount() const { return colours_; }
  int foreground() const { return colours_ - 1; }

  // The colour number of a pixel; 0 for one outside the screen.
  int pixel(int x, int y) const;
  // The whole framebuffer, row by row from the top left.
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  // Every pixel colour 0, the text grid blank, the last point the centre of the screen. The colour
  // mapping stays as it is.
  void clear();

  // ---- drawing; points and lines outside the screen are clipped ----
  // Sets one pixel (in the foreground colour when none is given); it becomes the last point.
  void plot(int x, int y);
  void plot(int x, int y, int colour) {
    // The usual case inline: coordinates within 16 bits and a colour of the mode; the rest is checked (and
    // fails) out of line.
    ++changes_;
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767 || colour < 0 || colour >= colours_) {
      plotChecked(x, y, colour);
      return;
    }
    set(x, y, colour);
    lastX_ = x;
    lastY_ = y;
  }
  // A straight line including both ends; (x2, y2) becomes the last point.
  void line(int x1, int y1, int x2, int y2, int colour);
  // A line from the last point.
  void lineTo(int x2, int y2, int colour);
  int lastX() const { return lastX_; }
  int lastY() const { return lastY_; }
  // The outline and the whole of the rectangle with corners (x1, y1) and (x2, y2), in either order;
  // (x2, y2) becomes the last point.
  void box(int x1, int y1, int x2, int y2, int colour);
  void filledBox(int x1, int y1, int x2, int y2, int colour);
  // Flood fill from the seed over the region bounded by pixels of the border colour (and the screen's
  // edges), setting it to the fill colour. A seed outside the screen or on the border colour fills nothing.
  void fill(int x, int y, int fillColour, int borderColour);

  // ---- images ----
  // Copies the rectangle with corners (x1, y1) and (x2, y2), both included; one that leaves the screen is
  // error 5.
  Image capture(int x1, int y1, int x2, int y2) const;
  // Combines every pixel of the image with the screen pixel under it by exclusive-or of the colour numbers,
  // the image's top left at (x, y). An image that would leave the screen is error 5. Placing the same image
  // twice at the same place restores the screen.
  void putXor(const Image& image, int x, int y);
  // The same for an image that may reach past the screen's edges: only the part on the screen is combined,
  // so placing it twice still restores the screen.
  void putXorClipped(const Image& image, int x, int y);

  // ---- text over the picture ----
  int textColumns() const { return width_ / 8; }
  int textRows() const { return 25; }
  int cellWidth() const { return 8; }
  int cellHeight() const { return height_ == 350 ? 14 : 8; }
  // Draws a PC character into its cell: the glyph's pixels in the foreground colour, the rest colour 0.
  // The code is kept in the text grid. A cell outside the grid is error 5.
  void putChar(int row, int col, uint8_t code);
  // The character last written at a cell, a blank where none was; outside the grid error 5.
  uint8_t textAt(int row, int col) const;
  // Moves the picture and the text grid up one text row; the bottom row becomes colour 0 and blank.
  void scrollTextUp();

  // ---- colours ----
  // The palette colour (0..15) shown for colour number 0, and for any colour number. Defaults: mode 2
  // 0 black, 1 bright white; mode 1 black, light cyan, light magenta, bright white; mode 9 the palette.
  // A colour number outside the mode or a palette colour outside 0..15 is error 5.
  void setBackground(int paletteColour) { mapColour(0, paletteColour); }
  void mapColour(int colourNumber, int paletteColour);
  int paletteColourOf(int colourNumber) const;
  Rgb rgbOf(int colourNumber) const { return pcColour(paletteColourOf(colourNumber)); }

  // Counts the operations that may have changed what the screen shows (drawing, text, colours, clearing),
  // so that whoever shows it can tell whether to draw it again.
  uint64_t changes() const { return changes_; }

 private:
  bool onScreen(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  void set(int x, int y, int colour) {
    if (onScreen(x, y)) pixels_[static_cast<size_t>(y) * width_ + x] = static_cast<uint8_t>(colour);
  }
  void checkColour(int colour) const;
  void plotChecked(int x, int y, int colour);
  void checkCell(int row, int col) const;
  const Font& font();

  int mode_;
  int width_;
  int height_;
  int colours_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> text_;
  std::array<uint8_t, 16> map_{};
  int lastX_ = 0;
  int lastY_ = 0;
  const Font* font_ = nullptr;
  uint64_t changes_ = 0;
};

}  // namespace rs
