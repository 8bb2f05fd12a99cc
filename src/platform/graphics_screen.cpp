/*
 * Every drawing operation works on colour numbers, one byte per pixel; map_ turns them into
 * palette colours only on lookup, so remapping recolours the picture without touching pixels_.
 * Points, lines and boxes go through set, which drops pixels off the screen, while fill, images
 * and text index the buffer directly and so test bounds themselves. Arguments are checked before
 * any pixel is written, so a call that raises leaves the picture as it was, though it has already
 * been counted in changes_. Points, lines and boxes move the last point, from which lineTo starts;
 * fill, images and text leave it alone.
 */
#include "platform/graphics_screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "platform/errors.h"
#include "platform/font.h"
#include "platform/numbers.h"

namespace rs {

namespace {

struct ModeInfo {
  int width, height, colours;
};

ModeInfo modeInfo(int mode) {
  switch (mode) {
    case 1: return {320, 200, 4};
    case 2: return {640, 200, 2};
    case 9: return {640, 350, 16};
    default: raise(err::IllegalFunctionCall);
  }
}

// Each byte value of a glyph row (bit 7 the leftmost pixel) as eight bytes of 0 or 1 in memory order, the
// leftmost pixel at the lowest address.
constexpr std::array<uint64_t, 256> spreadGlyphRows() {
  std::array<uint64_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    for (int x = 0; x < 8; ++x) {
      // The integer's lowest byte is at the lowest address only on a little-endian machine. For b
      // = 0x80 the set bit is found at x = 0 and goes to byte 0 there, but to byte 7 on a
      // big-endian one, so that memcpy puts it leftmost on both.
      const int byteIndex = std::endian::native == std::endian::little ? x : 7 - x;
      if ((b >> (7 - x)) & 1) t[static_cast<size_t>(b)] |= uint64_t(1) << (8 * byteIndex);
    }
  return t;
}
constexpr std::array<uint64_t, 256> kSpreadGlyphRow = spreadGlyphRows();

// Coordinates are whole numbers of the programs: 16 bits.
void checkCoordinates(std::initializer_list<int> values) {
  for (int v : values) checkInt16(v);
}

}  // namespace

GraphicsScreen::GraphicsScreen(int mode) : mode_(mode) {
  const ModeInfo m = modeInfo(mode);
  width_ = m.width;
  height_ = m.height;
  colours_ = m.colours;
  // Entries past the mode's colour count stay 0 and are out of reach, because checkColour guards
  // each access to map_.
  switch (mode) {
    case 1: map_ = {0, 11, 13, 15}; break;
    case 2: map_ = {0, 15}; break;
    default:
      for (int i = 0; i < 16; ++i) map_[i] = static_cast<uint8_t>(i);
      break;
  }
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  text_.assign(static_cast<size_t>(textColumns()) * textRows(), ' ');
  // The buffers must have their size by now; clear also puts the last point at the centre, (320,
  // 175) in mode 9.
  clear();
}

GraphicsScreen::GraphicsScreen(int mode, const Font& font) : GraphicsScreen(mode) {
  if (font.height() != cellHeight()) raise(err::IllegalFunctionCall);
  // Only the address is kept, so the font must outlive the screen.
  font_ = &font;
}

int GraphicsScreen::pixel(int x, int y) const {
  return onScreen(x, y) ? pixels_[static_cast<size_t>(y) * width_ + x] : 0;
}

void GraphicsScreen::clear() {
  ++changes_;
  std::fill(pixels_.begin(), pixels_.end(), 0);
  std::fill(text_.begin(), text_.end(), ' ');
  lastX_ = width_ / 2;
  lastY_ = height_ / 2;
}

void GraphicsScreen::checkColour(int colour) const {
  if (colour < 0 || colour >= colours_) raise(err::IllegalFunctionCall);
}

void GraphicsScreen::plot(int x, int y) { plot(x, y, foreground()); }

// The coordinates are checked before the colour, so a call wrong in both reports the coordinate
// error. The inline plot has already counted the change.
void GraphicsScreen::plotChecked(int x, int y, int colour) {
  checkCoordinates({x, y});
  checkColour(colour);
  set(x, y, colour);
  lastX_ = x;
  lastY_ = y;
}

void GraphicsScreen::line(int x1, int y1, int x2, int y2, int colour) {
  ++changes_;
  checkCoordinates({x1, y1, x2, y2});
  checkColour(colour);
  // Bresenham from the first end to the second, every step one pixel; both ends are drawn.
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // err weighs the two directions against each other. From (0, 0) to (3, 1) it starts at 3 - 1 = 2
  // and the pixels are (0, 0), (1, 0), (2, 1), (3, 1). With 16-bit ends the doubled value stays
  // well inside an int.
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    set(x, y, colour);
    if (x == x2 && y == y2) break;
    // Both tests must use the value from before either step; in that way one pass can move in x
    // and y together and make a diagonal step.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  lastX_ = x2;
  lastY_ = y2;
}

void GraphicsScreen::lineTo(int x2, int y2, int colour) { line(lastX_, lastY_, x2, y2, colour); }

void GraphicsScreen::box(int x1, int y1, int x2, int y2, int colour) {
  ++changes_;
  checkCoordinates({x1, y1, x2, y2});
  checkColour(colour);
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  // Only the running coordinate is clamped, to spare steps off the screen. The fixed one is left
  // to set, so a side that lies outside is not drawn instead of being moved to the screen's edge.
  for (int x = std::max(left, 0); x <= std::min(right, width_ - 1); ++x) {
    set(x, top, colour);
    set(x, bottom, colour);
  }
  for (int y = std::max(top, 0); y <= std::min(bottom, height_ - 1); ++y) {
    set(left, y, colour);
    set(right, y, colour);
  }
  lastX_ = x2;
  lastY_ = y2;
}

void GraphicsScreen::filledBox(int x1, int y1, int x2, int y2, int colour) {
  ++changes_;
  checkCoordinates({x1, y1, x2, y2});
  checkColour(colour);
  // A rectangle wholly off the screen ends up with left > right or top > bottom, and the loops do
  // nothing.
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), width_ - 1);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), height_ - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) set(x, y, colour);
  lastX_ = x2;
  lastY_ = y2;
}

void GraphicsScreen::fill(int x, int y, int fillColour, int borderColour) {
  ++changes_;
  checkCoordinates({x, y});
  checkColour(fillColour);
  checkColour(borderColour);
  // open does no bounds test, so a seed off the screen has to be turned away here.
  if (!onScreen(x, y) || pixel(x, y) == borderColour) return;
  // Span fill with an explicit stack: each popped seed grows into the whole run of open pixels on its row,
  // and the runs above and below it are pushed by their first pixel. A pixel once filled is never opened
  // again, so pixels that already had the fill colour are filled through, not taken for a border; the
  // stack never holds more entries than the screen has pixels.
  std::vector<uint8_t> done(pixels_.size(), 0);
  auto open = [&](int px, int py) {
    const size_t i = static_cast<size_t>(py) * width_ + px;
    return !done[i] && pixels_[i] != borderColour;
  };
  std::vector<std::pair<int, int>> stack{{x, y}};
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    // A run can be pushed more than once, from different neighbours, before it is filled; the
    // later seeds are dropped here.
    if (!open(sx, sy)) continue;
    int left = sx, right = sx;
    while (left > 0 && open(left - 1, sy)) --left;
    while (right < width_ - 1 && open(right + 1, sy)) ++right;
    for (int px = left; px <= right; ++px) {
      const size_t i = static_cast<size_t>(sy) * width_ + px;
      pixels_[i] = static_cast<uint8_t>(fillColour);
      done[i] = 1;
    }
    // The row the seed came from is scanned again too, since this run may reach further sideways
    // and open onto other parts of it. Only direct neighbours count, so the fill does not leak
    // through a diagonal gap.
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= height_) continue;
      bool inRun = false;
      for (int px = left; px <= right; ++px) {
        const bool o = open(px, ny);
        // One seed per run is enough, because it grows both ways when popped: open pixels at 3, 4
        // and 7 push 3 and 7.
        if (o && !inRun) stack.emplace_back(px, ny);
        inRun = o;
      }
    }
  }
}

Image GraphicsScreen::capture(int x1, int y1, int x2, int y2) const {
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  // Two opposite corners on the screen put the whole rectangle on it, so the copy needs no further
  // test.
  if (!onScreen(left, top) || !onScreen(right, bottom)) raise(err::IllegalFunctionCall);
  Image img;
  img.width = right - left + 1;
  img.height = bottom - top + 1;
  img.pixels.reserve(static_cast<size_t>(img.width) * img.height);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) img.pixels.push_back(pixels_[static_cast<size_t>(y) * width_ + x]);
  return img;
}

void GraphicsScreen::putXor(const Image& image, int x, int y) {
  ++changes_;
  // The loops trust width and height to index the image's pixels, so an image whose sizes disagree
  // is refused first.
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    raise(err::IllegalFunctionCall);
  // The sums are made in 64 bits because x and y have not been limited to 16 bits and could
  // overflow an int.
  if (x < 0 || y < 0 || static_cast<long long>(x) + image.width > width_ ||
      static_cast<long long>(y) + image.height > height_)
    raise(err::IllegalFunctionCall);
  // Colour counts are powers of two, so the mask keeps an image taken from a richer screen in range.
  const uint8_t mask = static_cast<uint8_t>(colours_ - 1);
  for (int iy = 0; iy < image.height; ++iy) {
    uint8_t* row = pixels_.data() + static_cast<size_t>(y + iy) * width_ + x;
    const uint8_t* src = image.pixels.data() + static_cast<size_t>(iy) * image.width;
    for (int ix = 0; ix < image.width; ++ix) row[ix] ^= src[ix] & mask;
  }
}

void GraphicsScreen::putXorClipped(const Image& image, int x, int y) {
  ++changes_;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    raise(err::IllegalFunctionCall);
  const uint8_t mask = static_cast<uint8_t>(colours_ - 1);
  for (int iy = 0; iy < image.height; ++iy) {
    const long long sy = static_cast<long long>(y) + iy;
    // Rows and pixels off the screen are skipped on the same terms at each call with the same
    // position, which is what lets a second placing undo the first.
    if (sy < 0 || sy >= height_) continue;
    for (int ix = 0; ix < image.width; ++ix) {
      const long long sx = static_cast<long long>(x) + ix;
      if (sx < 0 || sx >= width_) continue;
      uint8_t& pixel = pixels_[static_cast<size_t>(sy) * static_cast<size_t>(width_) + static_cast<size_t>(sx)];
      const uint8_t src =
          image.pixels[static_cast<size_t>(iy) * static_cast<size_t>(image.width) + static_cast<size_t>(ix)];
      pixel = static_cast<uint8_t>(pixel ^ (src & mask));
    }
  }
}

void GraphicsScreen::checkCell(int row, int col) const {
  if (row < 1 || row > textRows() || col < 1 || col > textColumns()) raise(err::IllegalFunctionCall);
}

const Font& GraphicsScreen::font() {
  // The address is kept for later characters, so what pcFont returns has to stay valid as long as
  // the screen.
  if (!font_) font_ = &pcFont(cellHeight());
  return *font_;
}

void GraphicsScreen::putChar(int row, int col, uint8_t code) {
  ++changes_;
  checkCell(row, col);
  const Font& f = font();
  const int x0 = (col - 1) * cellWidth(), y0 = (row - 1) * cellHeight();
  // A glyph row is eight pixels side by side in memory: its byte spread to eight bytes of 0 or 1, times the
  // foreground colour (below 256, so no byte carries into the next), is written at once.
  const uint64_t fg = static_cast<uint64_t>(foreground());
  for (int y = 0; y < cellHeight(); ++y) {
    // In mode 9 a row of 0x81 becomes the bytes 1, 0, 0, 0, 0, 0, 0, 1 and, times 15, colours the
    // first and last pixel 15. The zeros overwrite what was there, so the cell's background is
    // cleared in the same write. checkCell has made sure that all eight bytes lie within the row.
    const uint64_t spread = kSpreadGlyphRow[f.row(code, y)] * fg;
    std::memcpy(pixels_.data() + static_cast<size_t>(y0 + y) * width_ + x0, &spread, sizeof spread);
  }
  text_[static_cast<size_t>(row - 1) * textColumns() + (col - 1)] = code;
}

uint8_t GraphicsScreen::textAt(int row, int col) const {
  checkCell(row, col);
  return text_[static_cast<size_t>(row - 1) * textColumns() + (col - 1)];
}

void GraphicsScreen::scrollTextUp() {
  ++changes_;
  const size_t rowBytes = static_cast<size_t>(cellHeight()) * width_;
  // Source and target overlap, hence memmove. A text row is cellHeight() pixel lines, 14 * 640 =
  // 8960 bytes in mode 9, and 25 of them make up the full height in each mode.
  std::memmove(pixels_.data(), pixels_.data() + rowBytes, pixels_.size() - rowBytes);
  std::fill(pixels_.end() - static_cast<std::ptrdiff_t>(rowBytes), pixels_.end(), 0);
  const size_t cols = static_cast<size_t>(textColumns());
  std::memmove(text_.data(), text_.data() + cols, text_.size() - cols);
  std::fill(text_.end() - static_cast<std::ptrdiff_t>(cols), text_.end(), ' ');
}

void GraphicsScreen::mapColour(int colourNumber, int paletteColour) {
  // No pixel changes, but the colours shown may, so this counts as a change as well.
  ++changes_;
  checkColour(colourNumber);
  if (paletteColour < 0 || paletteColour > 15) raise(err::IllegalFunctionCall);
  map_[colourNumber] = static_cast<uint8_t>(paletteColour);
}

int GraphicsScreen::paletteColourOf(int colourNumber) const {
  checkColour(colourNumber);
  return map_[colourNumber];
}

}  // namespace rs
