#include "platform/frontends/terminal_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/font.h"
#include "platform/graphics_screen.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace rs {

namespace {

// Quadrant characters by the quarters they cover: bit 0 upper left, 1 upper right, 2 lower left,
// 3 lower right.
constexpr char32_t kQuadrant[16] = {U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C',
                                    U'\u259E', U'\u259B', U'\u2597', U'\u259A', U'\u2590', U'\u259C',
                                    U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

// Braille dots: bit of the dot in column dx (0, 1), row dy (0..3) of the cell.
constexpr uint8_t kBrailleDot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
constexpr char32_t kBrailleBase = 0x2800;

// A piece of the cell covered by more of the front colour than this is drawn with a block character;
// less, with braille dots where the colour is.
constexpr int kBlockShareQuarters = 1;  // a quarter of the cell

void writeLine(TermFrame& f, int row, const std::string& s, Rgb fg, Rgb bg) {
  if (row < 0 || row >= f.rows) return;
  const int len = std::min(static_cast<int>(s.size()), f.columns);
  const int col = (f.columns - len) / 2;
  for (int i = 0; i < len; ++i) f.at(row, col + i) = TermCell{static_cast<char32_t>(s[i]), fg, bg};
}

TermFrame tooSmall(int columns, int rows) {
  const Rgb fg{0xFF, 0xFF, 0xFF}, bg{0, 0, 0};
  TermFrame f(columns, rows, TermCell{U' ', fg, bg});
  char size[96];
  std::snprintf(size, sizeof size, "This terminal is %d x %d.", columns, rows);
  const int top = rows / 2 - 1;
  writeLine(f, top, "Please make the terminal at least", fg, bg);
  writeLine(f, top + 1, "80 columns x 25 rows.", fg, bg);
  writeLine(f, top + 2, size, fg, bg);
  return f;
}

void composeText(const Machine& m, TermFrame& f, bool charBlinkOn) {
  const int left = (f.columns - TextScreen::kColumns) / 2;
  const int top = (f.rows - TextScreen::kRows) / 2;
  const TextScreen& t = m.textScreen();
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kColumns; ++col) {
      const TextCell& c = t.at(row, col);
      // Attribute byte: bit 7 blink, bits 6-4 background, bits 3-0 foreground.
      const bool shown = !(c.attr & 0x80) || charBlinkOn;
      f.at(top + row - 1, left + col - 1) =
          TermCell{shown ? cp437ToUnicode(c.code) : U' ', pcColour(c.attr & 0x0F), pcColour((c.attr >> 4) & 0x07)};
    }
  }
  if (m.cursorVisible()) {
    f.cursorRow = top + m.cursorRow() - 1;
    f.cursorColumn = left + std::min(m.cursorColumn(), TextScreen::kColumns) - 1;
  }
}

// Whether the pixels of a text cell still show the character written there (a point or two drawn over it
// since does not hide it).
bool showsGlyph(const GraphicsScreen& g, const Font& font, int row, int col, uint8_t code) {
  const int x0 = (col - 1) * g.cellWidth(), y0 = (row - 1) * g.cellHeight();
  const int fgc = g.foreground();
  int wrong = 0;
  for (int y = 0; y < g.cellHeight(); ++y) {
    for (int x = 0; x < g.cellWidth(); ++x) {
      const int want = font.pixel(code, x, y) ? fgc : 0;
      if (g.pixel(x0 + x, y0 + y) != want && ++wrong > 2) return false;
    }
  }
  return true;
}

void composeGraphics(const GraphicsScreen& g, TermFrame& f) {
  const int textCols = g.textColumns(), textRows = g.textRows();
  // k x k terminal cells per text cell of an 80-column screen; the 40-column screen twice as wide.
  const int widen = TextScreen::kColumns / textCols;
  int k = std::min(f.columns / (textCols * widen), f.rows / textRows);
  k = std::clamp(k, 1, 4);
  const int sx = k * widen, sy = k;
  const int left = (f.columns - textCols * sx) / 2;
  const int top = (f.rows - textRows * sy) / 2;

  Rgb rgb[16];
  for (int c = 0; c < g.colourCount(); ++c) rgb[c] = g.rgbOf(c);
  // Colour numbers ranked by how rare they are on the whole screen (0 = rarest).
  std::array<long, 16> count{};
  for (uint8_t p : g.pixels()) ++count[p & 15];
  std::array<int, 16> order{};
  for (int i = 0; i < 16; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (count[a] != count[b]) return count[a] < count[b];
    return a > b;
  });
  int rank[16];
  for (int i = 0; i < 16; ++i) rank[order[i]] = i;

  const Font& font = pcFont(g.cellHeight());
  const int cw = g.cellWidth(), ch = g.cellHeight();
  const uint8_t* px = g.pixels().data();
  std::vector<uint8_t> textCode(static_cast<size_t>(textCols) + 2, 0);  // per column, 0 where no text shows
  for (int row = 1; row <= textRows; ++row) {
    for (int col = 1; col <= textCols; ++col) {
      const uint8_t code = g.textAt(row, col);
      const bool text = code != ' ' && code != 0 && showsGlyph(g, font, row, col, code);
      textCode[col] = text ? code : 0;
      for (int i = 0; i < sy; ++i) {
        for (int j = 0; j < sx; ++j) {
          TermCell& out = f.at(top + (row - 1) * sy + i, left + (col - 1) * sx + j);
          if (text) {
            out = TermCell{U' ', rgb[g.foreground()], rgb[0]};
            continue;
          }
          const int x0 = (col - 1) * cw + j * cw / sx, x1 = (col - 1) * cw + (j + 1) * cw / sx;
          const int y0 = (row - 1) * ch + i * ch / sy, y1 = (row - 1) * ch + (i + 1) * ch / sy;
          out = graphicsCell(px + static_cast<size_t>(y0) * g.width() + x0, g.width(), x1 - x0, y1 - y0, rgb, rank);
        }
      }
    }
    // The characters of each run of text, one after another from where the run starts, so that words
    // read as words also where a text cell is wider than one terminal cell.
    const int textRow = top + (row - 1) * sy + (sy - 1) / 2;
    for (int col = 1; col <= textCols;) {
      if (!textCode[col]) {
        ++col;
        continue;
      }
      const int start = left + (col - 1) * sx;
      int n = 0;
      for (; col <= textCols && textCode[col]; ++col, ++n) f.at(textRow, start + n).ch = cp437ToUnicode(textCode[col]);
    }
  }
}

}  // namespace

TermCell graphicsCell(const uint8_t* pixels, int stride, int w, int h, const Rgb* rgb, const int* rarityRank) {
  int count[16] = {};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ++count[pixels[static_cast<size_t>(y) * stride + x] & 15];
  // The front colour: the rarest on the screen of those here; the back colour: the commonest of the rest.
  int front = -1, back = -1;
  for (int c = 0; c < 16; ++c) {
    if (!count[c]) continue;
    if (front < 0 || rarityRank[c] < rarityRank[front]) front = c;
  }
  for (int c = 0; c < 16; ++c) {
    if (!count[c] || c == front) continue;
    if (back < 0 || count[c] > count[back]) back = c;
  }
  if (front < 0) return TermCell{U' ', rgb[0], rgb[0]};
  if (back < 0) return TermCell{U' ', rgb[front], rgb[front]};

  auto isFront = [&](int x, int y) { return (pixels[static_cast<size_t>(y) * stride + x] & 15) == front; };
  if (count[front] * 4 >= w * h * kBlockShareQuarters) {
    // The quadrant pattern that differs from the pixels in the fewest places.
    const int mx = w / 2, my = h / 2;
    int frontIn[4] = {}, area[4] = {};
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int q = (x >= mx ? 1 : 0) + (y >= my ? 2 : 0);
        ++area[q];
        if (isFront(x, y)) ++frontIn[q];
      }
    }
    int best = 0, bestErr = w * h + 1;
    for (int pattern = 0; pattern < 16; ++pattern) {
      int err = 0;
      for (int q = 0; q < 4; ++q) err += (pattern >> q) & 1 ? area[q] - frontIn[q] : frontIn[q];
      if (err < bestErr) {
        bestErr = err;
        best = pattern;
      }
    }
    return TermCell{kQuadrant[best], rgb[front], rgb[back]};
  }
  // Braille: a dot wherever its part of the cell holds the front colour.
  uint8_t dots = 0;
  for (int dy = 0; dy < 4; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const int xa = dx * w / 2, xb = (dx + 1) * w / 2, ya = dy * h / 4, yb = (dy + 1) * h / 4;
      bool lit = false;
      for (int y = ya; y < yb && !lit; ++y)
        for (int x = xa; x < xb && !lit; ++x) lit = isFront(x, y);
      if (lit) dots |= kBrailleDot[dy][dx];
    }
  }
  return TermCell{kBrailleBase + dots, rgb[front], rgb[back]};
}

TermFrame composeTerminalFrame(const Machine& m, int columns, int rows, bool charBlinkOn) {
  if (columns < kMinTerminalColumns || rows < kMinTerminalRows)
    return tooSmall(std::max(columns, 0), std::max(rows, 0));
  const GraphicsScreen* g = m.graphicsOrNull();
  const Rgb border = g ? g->rgbOf(0) : pcColour(m.border());
  TermFrame f(columns, rows, TermCell{U' ', border, border});
  if (g) {
    composeGraphics(*g, f);
  } else {
    composeText(m, f, charBlinkOn);
  }
  return f;
}

ColourDepth colourDepthFrom(const char* colorterm) {
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColourDepth::TrueColour;
  return ColourDepth::Palette256;
}

int nearestPalette256(Rgb c) {
  static constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
  auto dist = [](int r, int g, int b, Rgb to) {
    return (r - to.r) * (r - to.r) + (g - to.g) * (g - to.g) + (b - to.b) * (b - to.b);
  };
  int best = 16, bestD = 1 << 30;
  for (int i = 0; i < 216; ++i) {
    const int d = dist(kLevel[i / 36], kLevel[(i / 6) % 6], kLevel[i % 6], c);
    if (d < bestD) {
      bestD = d;
      best = 16 + i;
    }
  }
  for (int i = 0; i < 24; ++i) {
    const int v = 8 + 10 * i;
    const int d = dist(v, v, v, c);
    if (d < bestD) {
      bestD = d;
      best = 232 + i;
    }
  }
  return best;
}

void TerminalPainter::pen(std::string& out, const TermCell& c) {
  if (penKnown_ && c.fg == penFg_ && c.bg == penBg_) return;
  char buf[64];
  if (depth_ == ColourDepth::TrueColour) {
    std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", c.fg.r, c.fg.g, c.fg.b, c.bg.r, c.bg.g, c.bg.b);
  } else {
    std::snprintf(buf, sizeof buf, "\x1b[38;5;%d;48;5;%dm", nearestPalette256(c.fg), nearestPalette256(c.bg));
  }
  out += buf;
  penKnown_ = true;
  penFg_ = c.fg;
  penBg_ = c.bg;
}

std::string TerminalPainter::update(const TermFrame& next) {
  std::string out;
  const bool whole = !valid_ || shown_.columns != next.columns || shown_.rows != next.rows;
  if (whole) {
    out += "\x1b[0m\x1b[2J";
    penKnown_ = false;
  }
  int curRow = -1, curCol = -1;  // where the terminal's cursor is, -1 when unknown
  for (int r = 0; r < next.rows; ++r) {
    for (int c = 0; c < next.columns; ++c) {
      const TermCell& cell = next.at(r, c);
      if (!whole && shown_.at(r, c) == cell) continue;
      if (r != curRow || c != curCol) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", r + 1, c + 1);
        out += buf;
      }
      pen(out, cell);
      out += utf8(cell.ch);
      curRow = r;
      curCol = c + 1 < next.columns ? c + 1 : -1;  // the last column keeps the cursor where it is
    }
  }
  // The cursor is kept out of sight while cells are drawn, then put where the program shows it.
  if (!out.empty() && cursorShown_) {
    out.insert(0, "\x1b[?25l");
    cursorShown_ = false;
  }
  const bool cursorWanted = next.cursorRow >= 0;
  if (cursorWanted) {
    if (!cursorShown_ || next.cursorRow != shown_.cursorRow || next.cursorColumn != shown_.cursorColumn) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", next.cursorRow + 1, next.cursorColumn + 1);
      out += buf;
    }
    if (!cursorShown_) out += "\x1b[?25h";
    cursorShown_ = true;
  } else if (cursorShown_ || whole) {
    out += "\x1b[?25l";
    cursorShown_ = false;
  }
  shown_ = next;
  valid_ = true;
  return out;
}

}  // namespace rs
