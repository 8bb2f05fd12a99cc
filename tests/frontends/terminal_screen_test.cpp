// The terminal front end's drawing: the machine's screen composed for a terminal, sent as escape sequences
// and replayed into a virtual terminal, whose cells are compared with what the machine shows.
#include "platform/frontends/terminal_screen.h"

#include <gtest/gtest.h>

#include <optional>

#include "frontends/virtual_terminal.h"
#include "platform/frontends/picture.h"
#include "platform/machine.h"

namespace rs {
namespace {

using test::VirtualTerminal;

// A machine with a text screen drawn, and the terminal it is shown on.
struct Shown {
  NullFrontEnd fe;
  Machine m{fe, true};
  TerminalPainter painter{ColourDepth::TrueColour};
  VirtualTerminal vt;
  explicit Shown(int columns = 80, int rows = 25, ColourDepth depth = ColourDepth::TrueColour)
      : painter(depth), vt(columns, rows) {}
  // Sends the machine's current screen; returns the number of characters written.
  int send(bool blinkOn = true) {
    vt.feed(painter.update(composeTerminalFrame(m, vt.columns(), vt.rows(), blinkOn)));
    return vt.takePrinted();
  }
};

TEST(TerminalScreen, TextScreenCellForCellWithPcCharactersAndColours) {
  Shown s;
  s.m.color(14, 1, 2);
  s.m.cls();
  s.m.write(1, 1, "MENU");
  s.m.color(7, 0);
  s.m.write(25, 78, std::string("\xB0\xDB\xDF"));  // light shade, full block, upper half block at the corner
  s.m.write(10, 40, std::string("\x18\x19\xB4"));  // arrows and the vertical line with a left tick
  s.send();
  EXPECT_EQ(s.vt.row(0).substr(0, 5), U"MENU ");
  EXPECT_EQ(s.vt.at(0, 0).fg, pcColour(14));
  EXPECT_EQ(s.vt.at(0, 0).bg, pcColour(1));
  EXPECT_EQ(s.vt.at(12, 3).bg, pcColour(1));  // cleared cells keep the screen's colours
  EXPECT_EQ(s.vt.row(24).substr(77), U"\u2591\u2588\u2580");
  EXPECT_EQ(s.vt.at(24, 79).fg, pcColour(7));
  EXPECT_EQ(s.vt.at(24, 79).bg, pcColour(0));
  EXPECT_EQ(s.vt.row(9).substr(39, 3), U"\u2191\u2193\u2524");
}

TEST(TerminalScreen, BlinkingCharactersLoseTheirForegroundInTheOffPhase) {
  Shown s;
  s.m.color(16 + 15, 4);  // blinking bright white on red
  s.m.write(5, 10, "PRESS");
  s.m.color(7, 0);
  s.m.write(6, 10, "STEADY");
  s.send(true);
  EXPECT_EQ(s.vt.row(4).substr(9, 5), U"PRESS");
  s.send(false);
  EXPECT_EQ(s.vt.row(4).substr(9, 5), U"     ");
  EXPECT_EQ(s.vt.at(4, 9).bg, pcColour(4));
  EXPECT_EQ(s.vt.row(5).substr(9, 6), U"STEADY");
}

// After the first picture only what changed is sent: a menu key that changes one cell costs one cell.
TEST(TerminalScreen, OnlyChangedCellsAreSent) {
  Shown s;
  s.m.color(14, 1, 2);
  s.m.cls();
  s.m.write(12, 20, "PRESS NUMBER OF YOUR SELECTION");
  EXPECT_EQ(s.send(), 80 * 25);
  EXPECT_EQ(s.send(), 0);
  s.m.write(12, 50, "?");
  EXPECT_EQ(s.send(), 1);
  EXPECT_EQ(s.vt.at(11, 49).ch, U'?');
  s.m.write(3, 1, "AB");
  s.m.write(20, 70, "C");
  EXPECT_EQ(s.send(), 3);
  EXPECT_EQ(s.vt.row(2).substr(0, 2), U"AB");
  EXPECT_EQ(s.vt.at(19, 69).ch, U'C');
  // After forget() (a resize, a resumed terminal) everything is drawn again.
  s.painter.forget();
  EXPECT_EQ(s.send(), 80 * 25);
  EXPECT_EQ(s.vt.row(11).substr(19, 31), U"PRESS NUMBER OF YOUR SELECTION?");
}

TEST(TerminalScreen, Without24BitColourThe256ColourPaletteComesClose) {
  Shown s(80, 25, ColourDepth::Palette256);
  for (int c = 0; c < 16; ++c) {
    s.m.color(c, c & 7);
    s.m.write(1, c + 1, "X");
  }
  s.send();
  for (int c = 0; c < 16; ++c) {
    const Rgb want = pcColour(c), got = s.vt.at(0, c).fg;
    const int d = std::abs(want.r - got.r) + std::abs(want.g - got.g) + std::abs(want.b - got.b);
    EXPECT_LE(d, 3 * 20) << "colour " << c;
    EXPECT_EQ(s.vt.at(0, c).bg, s.vt.at(0, c & 7).fg) << "background " << (c & 7);
  }
  EXPECT_EQ(colourDepthFrom("truecolor"), ColourDepth::TrueColour);
  EXPECT_EQ(colourDepthFrom("24bit"), ColourDepth::TrueColour);
  EXPECT_EQ(colourDepthFrom(nullptr), ColourDepth::Palette256);
  EXPECT_EQ(colourDepthFrom("yes"), ColourDepth::Palette256);
}

TEST(TerminalScreen, LargerTerminalCentresTheScreenInTheBorderColour) {
  Shown s(100, 31);
  s.m.color(14, 1, 2);
  s.m.cls();
  s.m.write(1, 1, "TOP LEFT");
  s.m.write(25, 73, "BOTTOM");
  s.send();
  EXPECT_EQ(s.vt.row(3).substr(10, 8), U"TOP LEFT");
  EXPECT_EQ(s.vt.row(27).substr(82, 6), U"BOTTOM");
  for (auto [r, c] : {std::pair{0, 0}, {2, 50}, {3, 9}, {3, 90}, {28, 50}, {30, 99}})
    EXPECT_EQ(s.vt.at(r, c).bg, pcColour(2)) << r << "," << c;
  EXPECT_EQ(s.vt.at(3, 10).bg, pcColour(1));
}

TEST(TerminalScreen, TooSmallTerminalGetsAMessageUntilEnlarged) {
  Shown s(70, 20);
  s.m.write(1, 1, "TITLE");
  s.send();
  std::u32string all;
  for (int r = 0; r < 20; ++r) all += s.vt.row(r);
  EXPECT_NE(all.find(U"80 columns x 25 rows"), std::u32string::npos);
  EXPECT_NE(all.find(U"70 x 20"), std::u32string::npos);
  EXPECT_EQ(all.find(U"TITLE"), std::u32string::npos);
}

TEST(TerminalScreen, CursorShownWhereTheProgramShowsIt) {
  Shown s(90, 27);
  s.m.showCursor(true);
  s.m.locate(17, 29);
  s.send();
  EXPECT_TRUE(s.vt.cursorVisible());
  EXPECT_EQ(s.vt.cursorRow(), 1 + 16);
  EXPECT_EQ(s.vt.cursorColumn(), 5 + 28);
  s.m.write(17, 29, "ab");  // typing moves it on
  s.send();
  EXPECT_EQ(s.vt.cursorColumn(), 5 + 30);
  s.m.showCursor(false);
  s.send();
  EXPECT_FALSE(s.vt.cursorVisible());
}

// ---- graphics screens ----

TEST(TerminalScreen, GraphicsTextCellsShowTheirCharactersAndPixelsTheirColours) {
  Shown s;
  s.m.graphicsMode(9);
  GraphicsScreen& g = s.m.graphics();
  g.filledBox(0, 14 * 20, 639, 349, 1);  // ground: text rows 21..25 blue
  g.line(0, 14 * 20, 639, 14 * 20, 15);  // its outline on the top pixel row of text row 21
  g.plot(8 * 40 + 3, 14 * 10 + 5, 10);   // one trace point in text cell (11, 41)
  s.m.write(1, 36, "THREE.DAT");
  s.send();
  EXPECT_EQ(s.vt.row(0).substr(35, 9), U"THREE.DAT");
  EXPECT_EQ(s.vt.at(0, 35).fg, pcColour(15));
  EXPECT_EQ(s.vt.at(0, 35).bg, pcColour(0));
  // the ground inside: blank blue cells
  EXPECT_EQ(s.vt.at(22, 5).ch, U' ');
  EXPECT_EQ(s.vt.at(22, 5).bg, pcColour(1));
  // the outline over the ground: the white line wins over the blue it lies on, as braille dots on top
  EXPECT_EQ(s.vt.at(20, 5).ch, char32_t(0x2800 + 0x01 + 0x08));
  EXPECT_EQ(s.vt.at(20, 5).fg, pcColour(15));
  EXPECT_EQ(s.vt.at(20, 5).bg, pcColour(1));
  // the trace point: one dot in the cell's left column, second row
  EXPECT_EQ(s.vt.at(10, 40).ch, char32_t(0x2800 + 0x02));
  EXPECT_EQ(s.vt.at(10, 40).fg, pcColour(10));
  // empty sky
  EXPECT_EQ(s.vt.at(5, 5).ch, U' ');
  EXPECT_EQ(s.vt.at(5, 5).bg, pcColour(0));
}

TEST(TerminalScreen, TextOverdrawnByThePictureTurnsIntoPixels) {
  Shown s;
  s.m.graphicsMode(9);
  GraphicsScreen& g = s.m.graphics();
  s.m.write(5, 10, "AB");
  g.plot(9 * 8 + 7, 4 * 14 + 13, 10);                       // one point in the corner of "A": still readable
  g.filledBox(10 * 8, 4 * 14, 10 * 8 + 7, 4 * 14 + 13, 6);  // "B" painted over by a rock
  s.send();
  EXPECT_EQ(s.vt.at(4, 9).ch, U'A');
  EXPECT_EQ(s.vt.at(4, 10).ch, U' ');
  EXPECT_EQ(s.vt.at(4, 10).bg, pcColour(6));
}

TEST(TerminalScreen, CgaScreenTakesTwoTerminalCellsPerTextCellInItsColours) {
  Shown s;
  s.m.graphicsMode(1);
  GraphicsScreen& g = s.m.graphics();
  g.setBackground(1);
  g.mapColour(2, 2);
  g.mapColour(3, 15);
  g.mapColour(1, 6);
  g.filledBox(0, 8 * 24, 319, 199, 2);  // the ground on text row 25
  s.m.write(1, 15, "CGA");
  s.send();
  // 40 text columns fill the 80 terminal columns: column 15 starts at terminal column 28
  EXPECT_EQ(s.vt.row(0).substr(28, 6), U"CGA   ");
  EXPECT_EQ(s.vt.at(0, 28).fg, pcColour(15));
  EXPECT_EQ(s.vt.at(0, 28).bg, pcColour(1));
  EXPECT_EQ(s.vt.at(24, 0).bg, pcColour(2));
  EXPECT_EQ(s.vt.at(24, 79).bg, pcColour(2));
  EXPECT_EQ(s.vt.at(10, 0).bg, pcColour(1));
}

// Text on the CGA run screen sits on the colour the PC shows around its glyph: the sky where it is written
// on the sky, colour 0 where it clears its cell on the ground, and the plain sky again where the blinking
// prompt is blanked. Every terminal cell is checked against the PC's own picture of the screen.
TEST(TerminalScreen, CgaTextCellsSitOnThePicturesOwnBackground) {
  Shown s;
  s.m.graphicsMode(1);
  GraphicsScreen& g = s.m.graphics();
  g.setBackground(1);
  g.mapColour(2, 2);
  g.mapColour(3, 15);
  g.mapColour(1, 6);
  g.filledBox(0, 8 * 12, 319, 199, 2);  // the ground from text row 13 down
  g.line(0, 8 * 12, 319, 8 * 12, 3);    // a trace along its top
  s.m.write(1, 16, "THREE.DAT");
  s.m.write(16, 10, "2");  // a cell number on the ground: the PC clears its cell to colour 0
  s.m.write(20, 4, "691 LBS.");
  const std::string prompt = "SPACE BAR CONTINUES";
  for (const bool promptShown : {true, false}) {
    s.m.write(4, 22, promptShown ? prompt : std::string(prompt.size(), ' '));
    s.send();
    const Picture pc = renderPicture(s.m, true, false);
    const Rgb glyph = g.rgbOf(g.foreground());
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 40; ++col) {
        // The one colour of the cell's pixels besides the glyph's; cells of mixed colours are left out.
        std::optional<Rgb> back;
        bool mixed = false, glyphSeen = false;
        for (int y = (row - 1) * 8; y < row * 8; ++y) {
          for (int x = (col - 1) * 8; x < col * 8; ++x) {
            const Rgb c = pc.at(x, y);
            if (c == glyph && g.textAt(row, col) != ' ') {
              glyphSeen = true;
              continue;
            }
            if (back && !(*back == c)) mixed = true;
            back = c;
          }
        }
        if (mixed || !back) continue;
        for (int half = 0; half < 2; ++half) {
          const test::VtCell& cell = s.vt.at(row - 1, 2 * (col - 1) + half);
          EXPECT_EQ(cell.bg, *back) << "text cell (" << row << ", " << col << ") prompt " << promptShown;
          if (!glyphSeen) {
            EXPECT_EQ(cell.ch, U' ') << "text cell (" << row << ", " << col << ") prompt " << promptShown;
          }
        }
      }
    }
    EXPECT_EQ(s.vt.row(3).substr(42, 5), promptShown ? U"SPACE" : U"     ");
  }
  EXPECT_EQ(s.vt.at(15, 18).ch, U'2');
  EXPECT_EQ(s.vt.at(15, 18).bg, pcColour(1));  // the cleared cell shows colour 0 on the green ground
  EXPECT_EQ(s.vt.at(15, 20).bg, pcColour(2));
}

TEST(TerminalScreen, LargerTerminalUsesMoreCellsPerTextCell) {
  Shown s(160, 50);
  s.m.graphicsMode(2);
  GraphicsScreen& g = s.m.graphics();
  g.filledBox(0, 0, 3, 3, 1);  // the top left quarter of text cell (1, 1)
  s.send();
  EXPECT_EQ(s.vt.at(0, 0).bg, pcColour(15));  // that quarter is one whole terminal cell of the 2 x 2
  EXPECT_EQ(s.vt.at(0, 1).bg, pcColour(0));
  EXPECT_EQ(s.vt.at(0, 1).ch, U' ');
  EXPECT_EQ(s.vt.at(1, 0).ch, U' ');
}

// One piece of a picture: the character and colours that show it.
TEST(TerminalScreen, GraphicsCellPicksBlocksForAreasAndBrailleForThinLines) {
  Rgb rgb[16];
  for (int i = 0; i < 16; ++i) rgb[i] = pcColour(i);
  int rank[16];
  for (int i = 0; i < 16; ++i) rank[i] = 15 - i;  // higher numbers rarer
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // 8 x 14 colour numbers as hex digits
    char32_t ch;
    int fg, bg;
  };
  const std::string sky(8, '0'), ground(8, '1'), line(8, 'f');
  auto rows = [](std::initializer_list<std::pair<int, std::string>> bands) {
    std::vector<std::string> r;
    for (auto& [n, s] : bands)
      for (int i = 0; i < n; ++i) r.push_back(s);
    return r;
  };
  const std::vector<Case> cases = {
      {"one colour", rows({{14, sky}}), U' ', 0, 0},
      {"lower half ground", rows({{7, sky}, {7, ground}}), U'\u2584', 1, 0},
      {"left half", rows({{14, "11110000"}}), U'\u258C', 1, 0},
      {"upper right quarter", rows({{7, "00001111"}, {7, sky}}), U'\u259D', 1, 0},
      {"ground with an outline at the top", rows({{1, line}, {13, ground}}), char32_t(0x2800 + 0x09), 15, 1},
      {"outline between sky and ground", rows({{6, sky}, {1, line}, {7, ground}}), char32_t(0x2800 + 0x12), 15, 1},
      {"a point", rows({{12, sky}, {1, "00000001"}, {1, sky}}), char32_t(0x2800 + 0x80), 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> px;
    for (const std::string& r : c.rows)
      for (char h : r) px.push_back(static_cast<uint8_t>(std::stoi(std::string(1, h), nullptr, 16)));
    const TermCell cell = graphicsCell(px.data(), 8, 8, 14, rgb, rank);
    EXPECT_EQ(cell.ch, c.ch) << c.name;
    EXPECT_EQ(cell.fg, pcColour(c.fg)) << c.name;
    EXPECT_EQ(cell.bg, pcColour(c.bg)) << c.name;
  }
}

}  // namespace
}  // namespace rs
