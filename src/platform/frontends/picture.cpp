/*
 * Draws the machine's current screen into memory and works out where it belongs in an output area.
 * Drawing goes first to palette indices, by one of two routines depending on whether a graphics
 * screen is active; the RGB form is made from that result, so both forms show the same image.
 * Blink and cursor phases come in as arguments, so nothing here reads a clock.
 */
#include "platform/frontends/picture.h"

#include <algorithm>
#include <cmath>

#include "platform/font.h"
#include "platform/graphics_screen.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace rs {

namespace {

void renderText(const Machine& m, bool charBlinkOn, bool cursorOn, IndexedPicture& p) {
  p.width = TextScreen::kColumns * kTextCellWidth;
  p.height = TextScreen::kRows * kTextCellHeight;
  // Old contents need no clearing, because the cells cover the whole picture and each pixel is
  // written below.
  p.index.resize(static_cast<size_t>(p.width) * p.height);
  for (int c = 0; c < 16; ++c) p.palette[c] = pcColour(c);
  p.border = pcColour(m.border());
  const Font& font = pcFont(kTextCellHeight);
  const TextScreen& t = m.textScreen();
  const bool showCursor = cursorOn && m.cursorVisible();
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kColumns; ++col) {
      const TextCell& cell = t.at(row, col);
      // Attribute byte: bit 7 blink, bits 6-4 background, bits 3-0 foreground.
      const uint8_t fg = cell.attr & 0x0F;
      // Masking with 7 keeps the blink bit out of the background. Attribute 0x9E gives foreground
      // 14, background 1 and blinking.
      const uint8_t bg = (cell.attr >> 4) & 0x07;
      const bool glyphShown = !(cell.attr & 0x80) || charBlinkOn;
      const bool cursorHere = showCursor && row == m.cursorRow() && col == m.cursorColumn();
      const int x0 = (col - 1) * kTextCellWidth;
      const int y0 = (row - 1) * kTextCellHeight;
      for (int y = 0; y < kTextCellHeight; ++y) {
        const bool cursorLine = cursorHere && y >= kCursorFirstLine && y <= kCursorLastLine;
        // The cursor wins over the glyph and over a hidden blink phase: its lines are solid
        // foreground across the cell.
        const uint8_t bits = cursorLine ? 0xFF : glyphShown ? font.row(cell.code, y) : 0;
        uint8_t* d = &p.index[static_cast<size_t>(y0 + y) * p.width + x0];
        for (int x = 0; x < kTextCellWidth; ++x) d[x] = (bits >> (7 - x)) & 1 ? fg : bg;
      }
    }
  }
}

void renderGraphics(const GraphicsScreen& g, IndexedPicture& p) {
  p.width = g.width();
  p.height = g.height();
  p.border = g.rgbOf(0);
  // A reused picture may hold colours of an earlier screen, so entries beyond colourCount are
  // reset. The count must not exceed the palette's 16 entries.
  p.palette.fill(Rgb{});
  for (int c = 0; c < g.colourCount(); ++c) p.palette[c] = g.rgbOf(c);
  const std::vector<uint8_t>& px = g.pixels();
  p.index.resize(px.size());
  // The mask keeps each index within the 16-entry palette.
  for (size_t i = 0; i < px.size(); ++i) p.index[i] = px[i] & 15;
}

}  // namespace

void renderIndexed(const Machine& m, bool charBlinkOn, bool cursorOn, IndexedPicture& into) {
  if (const GraphicsScreen* g = m.graphicsOrNull()) {
    renderGraphics(*g, into);
  } else {
    renderText(m, charBlinkOn, cursorOn, into);
  }
}

IndexedPicture renderIndexed(const Machine& m, bool charBlinkOn, bool cursorOn) {
  IndexedPicture p;
  renderIndexed(m, charBlinkOn, cursorOn, p);
  return p;
}

Picture renderPicture(const Machine& m, bool charBlinkOn, bool cursorOn) {
  const IndexedPicture ip = renderIndexed(m, charBlinkOn, cursorOn);
  Picture p;
  p.width = ip.width;
  p.height = ip.height;
  p.border = ip.border;
  p.rgb.resize(ip.index.size() * 3);
  for (size_t i = 0; i < ip.index.size(); ++i) {
    const Rgb c = ip.palette[ip.index[i]];
    p.rgb[i * 3] = c.r;
    p.rgb[i * 3 + 1] = c.g;
    p.rgb[i * 3 + 2] = c.b;
  }
  return p;
}

// Stops at the first blinking cell; a graphics screen has no attributes and answers false.
bool hasBlinkingText(const Machine& m) {
  if (m.graphicsOrNull()) return false;
  for (int r = 1; r <= TextScreen::kRows; ++r)
    for (int c = 1; c <= TextScreen::kColumns; ++c)
      if (m.textScreen().at(r, c).attr & 0x80) return true;
  return false;
}

// An empty output gives an all-zero rectangle. For 1920 x 1080 the full width would need 1440
// lines, so the height limits the area to 1440 x 1080; the picture becomes 1325 x 994 at (297,
// 43).
Rect pictureRect(int w, int h) {
  if (w <= 0 || h <= 0) return {};
  // The monitor's 4:3 area.
  double mw = w, mh = w * 3.0 / 4.0;
  if (mh > h) {
    mh = h;
    mw = h * 4.0 / 3.0;
  }
  const int pw = std::max(1, static_cast<int>(std::lround(mw * kPictureShare)));
  const int ph = std::max(1, static_cast<int>(std::lround(mh * kPictureShare)));
  return Rect{(w - pw) / 2, (h - ph) / 2, pw, ph};
}

}  // namespace rs
