#include "platform/frontends/picture.h"

#include <algorithm>
#include <cmath>

#include "platform/font.h"
#include "platform/graphics_screen.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace rs {

namespace {

void put(Picture& p, int x, int y, Rgb c) {
  uint8_t* d = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  d[0] = c.r;
  d[1] = c.g;
  d[2] = c.b;
}

Picture renderText(const Machine& m, bool charBlinkOn, bool cursorOn) {
  Picture p;
  p.width = TextScreen::kColumns * kTextCellWidth;
  p.height = TextScreen::kRows * kTextCellHeight;
  p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  p.border = pcColour(m.border());
  const Font& font = pcFont(kTextCellHeight);
  const TextScreen& t = m.textScreen();
  const bool showCursor = cursorOn && m.cursorVisible();
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kColumns; ++col) {
      const TextCell& cell = t.at(row, col);
      // Attribute byte: bit 7 blink, bits 6-4 background, bits 3-0 foreground.
      const Rgb fg = pcColour(cell.attr & 0x0F);
      const Rgb bg = pcColour((cell.attr >> 4) & 0x07);
      const bool glyphShown = !(cell.attr & 0x80) || charBlinkOn;
      const bool cursorHere = showCursor && row == m.cursorRow() && col == m.cursorColumn();
      const int x0 = (col - 1) * kTextCellWidth;
      const int y0 = (row - 1) * kTextCellHeight;
      for (int y = 0; y < kTextCellHeight; ++y) {
        const uint8_t bits = glyphShown ? font.row(cell.code, y) : 0;
        const bool cursorLine = cursorHere && y >= kCursorFirstLine && y <= kCursorLastLine;
        for (int x = 0; x < kTextCellWidth; ++x) {
          const bool on = cursorLine || ((bits >> (7 - x)) & 1);
          put(p, x0 + x, y0 + y, on ? fg : bg);
        }
      }
    }
  }
  return p;
}

Picture renderGraphics(const GraphicsScreen& g) {
  Picture p;
  p.width = g.width();
  p.height = g.height();
  p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  p.border = g.rgbOf(0);
  Rgb colours[16];
  for (int c = 0; c < g.colourCount(); ++c) colours[c] = g.rgbOf(c);
  const std::vector<uint8_t>& px = g.pixels();
  for (size_t i = 0; i < px.size(); ++i) {
    const Rgb c = colours[px[i] & 15];
    p.rgb[i * 3] = c.r;
    p.rgb[i * 3 + 1] = c.g;
    p.rgb[i * 3 + 2] = c.b;
  }
  return p;
}

}  // namespace

Picture renderPicture(const Machine& m, bool charBlinkOn, bool cursorOn) {
  if (const GraphicsScreen* g = m.graphicsOrNull()) return renderGraphics(*g);
  return renderText(m, charBlinkOn, cursorOn);
}

bool hasBlinkingText(const Machine& m) {
  if (m.graphicsOrNull()) return false;
  for (int r = 1; r <= TextScreen::kRows; ++r)
    for (int c = 1; c <= TextScreen::kColumns; ++c)
      if (m.textScreen().at(r, c).attr & 0x80) return true;
  return false;
}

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
