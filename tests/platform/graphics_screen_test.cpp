// The graphics screens: sizes, drawing with clipping, flood fill, images placed by exclusive-or, text over
// the picture and the colour mapping.
#include <gtest/gtest.h>

#include "support/run_error.h"

#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "platform/errors.h"
#include "platform/font.h"
#include "platform/graphics_screen.h"

namespace rs {
namespace {

using test::errorCode;

// Coordinates of the pixels of one colour.
std::set<std::pair<int, int>> pixelsOf(const GraphicsScreen& s, int colour) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.pixel(x, y) == colour) out.emplace(x, y);
  return out;
}

int countOf(const GraphicsScreen& s, int colour) { return static_cast<int>(pixelsOf(s, colour).size()); }

TEST(GraphicsScreenModes, SizesColoursAndTextGrid) {
  struct Case {
    int mode, width, height, colours, columns, cellHeight;
  };
  for (const Case& c : {Case{1, 320, 200, 4, 40, 8}, Case{2, 640, 200, 2, 80, 8}, Case{9, 640, 350, 16, 80, 14}}) {
    SCOPED_TRACE(c.mode);
    GraphicsScreen s(c.mode);
    EXPECT_EQ(s.width(), c.width);
    EXPECT_EQ(s.height(), c.height);
    EXPECT_EQ(s.colourCount(), c.colours);
    EXPECT_EQ(s.foreground(), c.colours - 1);
    EXPECT_EQ(s.textColumns(), c.columns);
    EXPECT_EQ(s.textRows(), 25);
    EXPECT_EQ(s.cellWidth(), 8);
    EXPECT_EQ(s.cellHeight(), c.cellHeight);
    // The cells tile the screen exactly.
    EXPECT_EQ(s.textColumns() * s.cellWidth(), s.width());
    EXPECT_EQ(s.textRows() * s.cellHeight(), s.height());
    EXPECT_EQ(countOf(s, 0), c.width * c.height);
    EXPECT_EQ(s.textAt(1, 1), ' ');
  }
  for (int bad : {0, 3, 7, 12}) EXPECT_EQ(errorCode([&] { GraphicsScreen s(bad); }), err::IllegalFunctionCall);
}

TEST(GraphicsScreenDrawing, PlotDefaultsToTheForegroundAndSetsTheLastPoint) {
  for (int mode : {1, 2, 9}) {
    GraphicsScreen s(mode);
    s.plot(10, 20);
    EXPECT_EQ(s.pixel(10, 20), s.foreground());
    s.plot(11, 20, 1);
    EXPECT_EQ(s.pixel(11, 20), 1);
    EXPECT_EQ(s.lastX(), 11);
    EXPECT_EQ(s.lastY(), 20);
  }
}

TEST(GraphicsScreenDrawing, LinesIncludeBothEndsAndFollowTheIdealLine) {
  // Lines without halfway cases: every step along the major axis sets the pixel nearest the ideal line,
  // the same in both directions.
  const int lines[][4] = {{0, 0, 6, 2},   {6, 2, 0, 0},     {10, 5, 10, 40}, {40, 9, 3, 9},
                          {5, 100, 9, 0}, {300, 10, 0, 70}, {7, 7, 7, 7},    {0, 199, 319, 0}};
  for (const auto& l : lines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << "-" << l[2] << "," << l[3]);
    GraphicsScreen s(1);
    s.line(l[0], l[1], l[2], l[3], 2);
    const int dx = l[2] - l[0], dy = l[3] - l[1];
    const int steps = std::max(std::abs(dx), std::abs(dy));
    std::set<std::pair<int, int>> expected;
    for (int i = 0; i <= steps; ++i) {
      const double t = steps == 0 ? 0 : double(i) / steps;
      expected.emplace(static_cast<int>(std::lround(l[0] + t * dx)), static_cast<int>(std::lround(l[1] + t * dy)));
    }
    EXPECT_EQ(pixelsOf(s, 2), expected);
    EXPECT_EQ(s.pixel(l[0], l[1]), 2);
    EXPECT_EQ(s.pixel(l[2], l[3]), 2);
    EXPECT_EQ(s.lastX(), l[2]);
    EXPECT_EQ(s.lastY(), l[3]);
  }
}

TEST(GraphicsScreenDrawing, LineToContinuesFromTheLastPoint) {
  GraphicsScreen s(9);
  s.plot(12, 17, 15);
  s.lineTo(20, 17, 15);
  s.lineTo(20, 30, 10);
  EXPECT_EQ(countOf(s, 15), 8);   // 12..20 on row 17, less the corner the second line turned 10
  EXPECT_EQ(countOf(s, 10), 14);  // rows 17..30 of column 20
  EXPECT_EQ(s.pixel(20, 17), 10);
  EXPECT_EQ(s.pixel(12, 17), 15);
}

TEST(GraphicsScreenDrawing, PointsAndLinesOffTheScreenAreClipped) {
  GraphicsScreen s(1);
  // A baseline whose design end is column 640 lands on pixel 320 of the 320-wide screen.
  s.line(0, 175, 320, 175, 2);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(s.pixel(x, 175), 2) << x;
  EXPECT_EQ(countOf(s, 2), 320);
  EXPECT_EQ(s.lastX(), 320);

  GraphicsScreen t(9);
  t.plot(-1, 5);
  t.plot(640, 5);
  t.plot(5, 350);
  t.line(-50, -50, -1, 400, 15);
  EXPECT_EQ(countOf(t, 15), 0);
  EXPECT_EQ(t.lastX(), -1);
  // A line from a last point off the screen draws its visible part.
  t.plot(-10, 20);
  t.lineTo(20, 20, 15);
  EXPECT_EQ(countOf(t, 15), 21);
  EXPECT_EQ(t.pixel(0, 20), 15);
  // Coordinates are 16-bit whole numbers.
  EXPECT_EQ(errorCode([&] { t.plot(40000, 0); }), err::Overflow);
  EXPECT_EQ(errorCode([&] { t.line(0, 0, 10, -40000, 1); }), err::Overflow);
}

TEST(GraphicsScreenDrawing, ColoursOutsideTheModeAreErrors) {
  GraphicsScreen cga(1), mono(2);
  EXPECT_EQ(errorCode([&] { cga.plot(1, 1, 4); }), err::IllegalFunctionCall);
  EXPECT_EQ(errorCode([&] { mono.line(0, 0, 5, 5, 2); }), err::IllegalFunctionCall);
  EXPECT_EQ(errorCode([&] { cga.fill(1, 1, 3, -1); }), err::IllegalFunctionCall);
  EXPECT_EQ(countOf(cga, 0), 320 * 200);
}

TEST(GraphicsScreenDrawing, BoxAndFilledBox) {
  GraphicsScreen s(9);
  s.box(30, 20, 10, 5, 15);  // corners in either order
  EXPECT_EQ(countOf(s, 15), 2 * 21 + 2 * 14);
  EXPECT_EQ(s.pixel(10, 5), 15);
  EXPECT_EQ(s.pixel(30, 20), 15);
  EXPECT_EQ(s.pixel(20, 12), 0);
  s.filledBox(11, 6, 29, 19, 1);
  EXPECT_EQ(countOf(s, 1), 19 * 14);
  EXPECT_EQ(countOf(s, 15), 2 * 21 + 2 * 14);
  // Clipped at the edges.
  s.filledBox(630, 340, 700, 400, 4);
  EXPECT_EQ(countOf(s, 4), 10 * 10);
  s.box(-5, -5, 3, 3, 2);
  EXPECT_EQ(countOf(s, 2), 7);  // only the right and bottom sides, sharing a corner, are on the screen
}

TEST(GraphicsScreenFill, FillsTheRegionInsideTheBorderAndNothingElse) {
  GraphicsScreen s(9);
  s.box(100, 100, 200, 150, 15);
  // Inside: pixels of other colours, and a wall of the fill colour itself that must not stop the fill.
  s.plot(150, 120, 4);
  s.line(130, 101, 130, 149, 1);
  // Outside: something that must stay.
  s.plot(50, 50, 4);
  s.fill(110, 110, 1, 15);
  EXPECT_EQ(countOf(s, 1), 99 * 49);
  EXPECT_EQ(countOf(s, 15), 2 * 101 + 2 * 49);
  EXPECT_EQ(s.pixel(50, 50), 4);
  EXPECT_EQ(s.pixel(99, 120), 0);
  EXPECT_EQ(s.pixel(201, 120), 0);
}

TEST(GraphicsScreenFill, RegionTouchingTheScreenEdgesStopsThere) {
  // A slope from the left edge down to the right edge; the ground below it meets three screen edges.
  GraphicsScreen s(9);
  s.line(0, 50, 639, 300, 15);
  s.fill(15, 280, 1, 15);
  for (int x = 0; x < 640; x += 7) {
    int lineY = -1;
    for (int y = 0; y < 350; ++y)
      if (s.pixel(x, y) == 15) {
        lineY = y;
        break;
      }
    ASSERT_GE(lineY, 0) << x;
    for (int y = 0; y < 350; ++y) {
      const int want = y < lineY ? 0 : s.pixel(x, y) == 15 ? 15 : 1;
      ASSERT_EQ(s.pixel(x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(s.pixel(639, 349), 1);
  EXPECT_EQ(s.pixel(0, 349), 1);
}

TEST(GraphicsScreenFill, WindingRegionIsFilledCompletely) {
  // A comb: the fill has to go down into every tooth from a run above, and up again.
  GraphicsScreen s(1);
  s.box(10, 10, 110, 60, 2);
  for (int x = 20; x < 110; x += 10) s.line(x, 11, x, 50, 2);  // teeth hanging from the top
  for (int x = 25; x < 110; x += 10) s.line(x, 59, x, 20, 2);  // teeth standing on the bottom
  const int before = countOf(s, 2);
  s.fill(15, 55, 3, 2);
  EXPECT_EQ(countOf(s, 2), before);
  EXPECT_EQ(countOf(s, 3), 99 * 49 - (before - (2 * 101 + 2 * 49)));
  // Outside the box untouched.
  EXPECT_EQ(s.pixel(5, 5), 0);
}

TEST(GraphicsScreenFill, ShapeBoundedByTheBackgroundColour) {
  // A solid shape drawn in the foreground on colour 0 and recoloured by a fill whose border is colour 0.
  GraphicsScreen s(9);
  const int rows[][2] = {{4, 6}, {4, 7}, {2, 8}, {1, 10}, {1, 9}, {3, 7}, {4, 6}};
  int shape = 0;
  for (int i = 0; i < 7; ++i) {
    s.plot(rows[i][0], i + 1);
    s.lineTo(rows[i][1], i + 1, 15);
    shape += rows[i][1] - rows[i][0] + 1;
  }
  s.fill(5, 4, 6, 0);
  EXPECT_EQ(countOf(s, 6), shape);
  EXPECT_EQ(countOf(s, 15), 0);
  EXPECT_EQ(countOf(s, 0), 640 * 350 - shape);
}

TEST(GraphicsScreenFill, SeedsThatFillNothing) {
  GraphicsScreen s(2);
  s.line(0, 10, 639, 10, 1);
  s.fill(5, 10, 1, 1);   // on the border
  s.fill(-1, 20, 1, 1);  // off the screen
  s.fill(5, 200, 1, 1);
  EXPECT_EQ(countOf(s, 1), 640);
  // A whole empty screen fills without trouble.
  GraphicsScreen big(9);
  big.fill(320, 175, 6, 15);
  EXPECT_EQ(countOf(big, 6), 640 * 350);
}

TEST(GraphicsScreenImages, CaptureCopiesTheRectangle) {
  GraphicsScreen s(9);
  s.plot(3, 4, 6);
  s.plot(12, 9, 10);
  const Image img = s.capture(12, 9, 3, 4);  // corners in either order, both included
  EXPECT_EQ(img.width, 10);
  EXPECT_EQ(img.height, 6);
  EXPECT_EQ(img.at(0, 0), 6);
  EXPECT_EQ(img.at(9, 5), 10);
  EXPECT_EQ(img.at(5, 2), 0);
  EXPECT_EQ(errorCode([&] { s.capture(630, 0, 640, 5); }), err::IllegalFunctionCall);
  EXPECT_EQ(errorCode([&] { s.capture(-1, 0, 5, 5); }), err::IllegalFunctionCall);
}

TEST(GraphicsScreenImages, PlacingAnImageTwiceRestoresTheScreen) {
  for (int mode : {1, 2, 9}) {
    SCOPED_TRACE(mode);
    GraphicsScreen s(mode);
    const int fg = s.foreground();
    const int shapeColour = mode == 9 ? 6 : 1;
    const int ground = mode == 2 ? 1 : 2;
    // A solid shape made and captured in the corner, then removed by placing it over itself.
    s.filledBox(1, 1, 10, 7, shapeColour);
    s.plot(1, 1, 0);
    const Image frame = s.capture(1, 1, 10, 7);
    s.putXor(frame, 1, 1);
    EXPECT_EQ(countOf(s, 0), s.width() * s.height());

    // Coloured ground with an outline and a trace point under the place where the frame goes.
    s.filledBox(0, 100, s.width() - 1, s.height() - 1, ground);
    s.line(0, 100, s.width() - 1, 100, fg);
    s.plot(52, 98, fg);
    const std::vector<uint8_t> before = s.pixels();
    s.putXor(frame, 48, 96);
    EXPECT_NE(s.pixels(), before);
    // Over colour 0 the frame shows in its own colour; elsewhere the colours are combined.
    EXPECT_EQ(s.pixel(49, 96), shapeColour);
    EXPECT_EQ(s.pixel(49, 101), ground ^ shapeColour);
    s.putXor(frame, 48, 96);
    EXPECT_EQ(s.pixels(), before);
  }
}

TEST(GraphicsScreenImages, ImageLeavingTheScreenIsAnError) {
  GraphicsScreen s(1);
  s.filledBox(0, 0, 9, 6, 3);
  const Image img = s.capture(0, 0, 9, 6);
  s.putXor(img, 310, 193);  // exactly in the bottom right corner
  EXPECT_EQ(s.pixel(319, 199), 3);
  const std::vector<uint8_t> before = s.pixels();
  for (auto [x, y] : {std::pair{311, 0}, std::pair{0, 194}, std::pair{-1, 5}, std::pair{5, -1}}) {
    EXPECT_EQ(errorCode([&] { s.putXor(img, x, y); }), err::IllegalFunctionCall) << x << "," << y;
  }
  EXPECT_EQ(s.pixels(), before);
}

// A font whose glyphs are easy to tell apart: every glyph's row y is code + y, so no two codes share a
// shape and the pattern shows where each row went.
Font patternFont(int height) {
  std::vector<uint8_t> rows(256 * static_cast<size_t>(height));
  for (int code = 0; code < 256; ++code)
    for (int y = 0; y < height; ++y) rows[static_cast<size_t>(code) * height + y] = static_cast<uint8_t>(code + y);
  return Font(height, std::move(rows));
}

class GraphicsText : public ::testing::Test {
 protected:
  Font font8 = patternFont(8);
  Font font14 = patternFont(14);
};

TEST_F(GraphicsText, CharacterReplacesItsCellInTheForeground) {
  GraphicsScreen s(1, font8);
  s.filledBox(0, 0, 319, 199, 2);  // ground that the text covers
  s.putChar(3, 5, 0xA5);
  const int x0 = 4 * 8, y0 = 2 * 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool set = font8.pixel(0xA5, x, y);
      ASSERT_EQ(s.pixel(x0 + x, y0 + y), set ? 3 : 0) << x << "," << y;
    }
  // Neighbouring cells untouched.
  EXPECT_EQ(s.pixel(x0 - 1, y0), 2);
  EXPECT_EQ(s.pixel(x0 + 8, y0 + 7), 2);
  EXPECT_EQ(s.pixel(x0, y0 + 8), 2);
  EXPECT_EQ(s.textAt(3, 5), 0xA5);
  EXPECT_EQ(s.textAt(3, 6), ' ');
  EXPECT_EQ(s.textAt(1, 1), ' ');
}

TEST_F(GraphicsText, CellsOfTheTallScreen) {
  // Text row 20 of the 350-line screen covers pixel rows 266 to 279.
  GraphicsScreen s(9, font14);
  s.putChar(20, 80, 0xFF);  // glyph rows 255 + y: all set in row 0
  EXPECT_EQ(s.pixel(632, 266), 15);
  EXPECT_EQ(s.pixel(639, 266), 15);
  EXPECT_EQ(s.pixel(632, 279), font14.pixel(0xFF, 0, 13) ? 15 : 0);
  EXPECT_EQ(countOf(s, 15), [&] {
    int n = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 8; ++x) n += font14.pixel(0xFF, x, y);
    return n;
  }());
  for (int x = 0; x < 640; ++x) {
    ASSERT_EQ(s.pixel(x, 265), 0);
    ASSERT_EQ(s.pixel(x, 280), 0);
  }
  EXPECT_EQ(s.textAt(20, 80), 0xFF);
}

TEST_F(GraphicsText, PositionsOutsideTheGridAreErrors) {
  GraphicsScreen cga(1, font8);
  GraphicsScreen ega(9, font14);
  const std::pair<int, int> outside[] = {{0, 1}, {26, 1}, {1, 0}, {1, 41}, {-3, 5}};
  for (auto [r, c] : outside) {
    EXPECT_EQ(errorCode([&] { cga.putChar(r, c, 'X'); }), err::IllegalFunctionCall) << r << "," << c;
    EXPECT_EQ(errorCode([&] { (void)cga.textAt(r, c); }), err::IllegalFunctionCall) << r << "," << c;
  }
  EXPECT_EQ(errorCode([&] { ega.putChar(1, 81, 'X'); }), err::IllegalFunctionCall);
  EXPECT_EQ(errorCode([&] { ega.putChar(1, 41, 'X'); }), 0);
  EXPECT_EQ(errorCode([&] { cga.putChar(25, 40, 'X'); }), 0);
  // A font of the wrong height does not fit the cells.
  EXPECT_EQ(errorCode([&] { GraphicsScreen s(9, font8); }), err::IllegalFunctionCall);
}

TEST_F(GraphicsText, ScrollingMovesPictureAndTextUpOneRow) {
  GraphicsScreen s(9, font14);
  s.putChar(2, 3, 'Q');
  s.putChar(25, 1, 'Z');
  s.plot(100, 14 + 5, 4);
  s.plot(100, 5, 6);  // in row 1: scrolled away
  const Image q = s.capture(16, 14, 23, 27);
  s.scrollTextUp();
  EXPECT_EQ(s.textAt(1, 3), 'Q');
  EXPECT_EQ(s.textAt(2, 3), ' ');
  EXPECT_EQ(s.textAt(24, 1), 'Z');
  EXPECT_EQ(s.textAt(25, 1), ' ');
  EXPECT_EQ(s.capture(16, 0, 23, 13), q);
  EXPECT_EQ(s.pixel(100, 5), 4);
  EXPECT_EQ(countOf(s, 6), 0);
  for (int y = 336; y < 350; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(s.pixel(x, y), 0);
}

// Every character in every mode, drawn over a picture, against the glyph read pixel by pixel: set pixels
// in the foreground, the rest of the cell colour 0, every pixel outside the cell as it was.
TEST(GraphicsTextSystemFont, EveryGlyphInEveryModeMatchesItsPixels) {
  for (int mode : {1, 2, 9}) {
    SCOPED_TRACE(mode);
    GraphicsScreen s(mode);
    const Font& font = pcFont(s.cellHeight());
    for (int code = 0; code < 256; ++code) {
      // A ground of every colour number, different for each character.
      for (int y = 0; y < s.height(); y += 1) s.line(0, y, s.width() - 1, y, (y + code) % s.colourCount());
      const std::vector<uint8_t> before = s.pixels();
      const int row = 1 + code % s.textRows(), col = 1 + (code * 7) % s.textColumns();
      s.putChar(row, col, static_cast<uint8_t>(code));
      const int x0 = (col - 1) * 8, y0 = (row - 1) * s.cellHeight();
      for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
          const bool inCell = x >= x0 && x < x0 + 8 && y >= y0 && y < y0 + s.cellHeight();
          const int want = !inCell ? before[static_cast<size_t>(y) * s.width() + x]
                           : font.pixel(static_cast<uint8_t>(code), x - x0, y - y0) ? s.foreground()
                                                                                    : 0;
          ASSERT_EQ(s.pixel(x, y), want) << "code " << code << " at " << x << "," << y;
        }
      EXPECT_EQ(s.textAt(row, col), code);
    }
  }
}

TEST(GraphicsTextSystemFont, FullBlockFillsTheCell) {
  // With the system's console font, the full block character covers its whole cell.
  for (int mode : {1, 2, 9}) {
    SCOPED_TRACE(mode);
    GraphicsScreen s(mode);
    s.putChar(25, s.textColumns(), 219);
    const int cells = s.cellWidth() * s.cellHeight();
    EXPECT_EQ(countOf(s, s.foreground()), cells);
    EXPECT_EQ(s.pixel(s.width() - 1, s.height() - 1), s.foreground());
    EXPECT_EQ(s.pixel(s.width() - 8, s.height() - s.cellHeight()), s.foreground());
  }
}

TEST(GraphicsScreenColours, CgaBackgroundAndMapping) {
  GraphicsScreen s(1);
  s.setBackground(1);
  s.mapColour(2, 2);
  s.mapColour(3, 15);
  s.mapColour(1, 6);
  EXPECT_EQ(s.rgbOf(0), (Rgb{0x00, 0x00, 0xAA}));
  EXPECT_EQ(s.rgbOf(1), (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(s.rgbOf(2), (Rgb{0x00, 0xAA, 0x00}));
  EXPECT_EQ(s.rgbOf(3), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(s.paletteColourOf(1), 6);
  // The mapping is a matter of presentation: the framebuffer keeps colour numbers.
  s.plot(0, 0, 1);
  EXPECT_EQ(s.pixel(0, 0), 1);
  // Clearing keeps the mapping.
  s.clear();
  EXPECT_EQ(s.rgbOf(0), (Rgb{0x00, 0x00, 0xAA}));
  EXPECT_EQ(errorCode([&] { s.mapColour(4, 1); }), err::IllegalFunctionCall);
  EXPECT_EQ(errorCode([&] { s.mapColour(1, 16); }), err::IllegalFunctionCall);
  EXPECT_EQ(errorCode([&] { s.setBackground(-1); }), err::IllegalFunctionCall);
}

TEST(GraphicsScreenColours, StandardPaletteOnTheOtherScreens) {
  GraphicsScreen mono(2), ega(9);
  EXPECT_EQ(mono.rgbOf(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(mono.rgbOf(1), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ega.rgbOf(1), (Rgb{0x00, 0x00, 0xAA}));
  EXPECT_EQ(ega.rgbOf(6), (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(ega.rgbOf(8), (Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(ega.rgbOf(10), (Rgb{0x55, 0xFF, 0x55}));
  EXPECT_EQ(ega.rgbOf(14), (Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(ega.rgbOf(15), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(errorCode([&] { (void)mono.rgbOf(2); }), err::IllegalFunctionCall);
}

}  // namespace
}  // namespace rs
