// The window front end: what the window shows is the machine's picture scaled into a 4:3 area with the
// border colour around it, and SDL's key events become the PC's keys. Runs on the display given by DISPLAY
// (the Xvfb test) or else on SDL's offscreen driver.
#include "platform/frontends/window_front_end.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/errors.h"
#include "platform/font.h"
#include "platform/frontends/screen_file.h"
#include "platform/frontends/sdl_library.h"
#include "platform/machine.h"
#include "platform/png_writer.h"

namespace rs {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  WindowFrontEnd fe{"rocksim test", 800, 560};
};

// The title screen as the program writes it: light grey on black.
void titleScreen(Machine& m) {
  m.color(7, 0, 0);
  m.cls();
  m.showCursor(false);
  m.write(2, 10, "**** MERIDANE ROCKFALL SIMULATION PROGRAM   Version 2.2 ****");
  m.write(13, 26, "THIS PROGRAM HAS BEEN TESTED");
  m.write(14, 24, "AND IS BELIEVED TO BE A RELIABLE");
  m.write(15, 32, "ENGINEERING TOOL");
  m.write(20, 17, "NO RESPONSIBILITY IS ASSUMED BY THE AUTHOR(S)");
  m.write(21, 16, "FOR ANY ERRORS, MISTAKES, OR, MISREPRESENTATIONS");
  m.write(22, 18, "THAT MAY OCCUR FROM ANY USE OF THIS PROGRAM");
}

// Compares a screenshot with the machine's own picture scaled into `area` (the 4:3 area unless told):
// each pixel of the area shows the source pixels it covers, exactly the colour of the one source pixel
// when it lies inside one, otherwise a colour between theirs channel by channel; everything around the area
// shows the border colour.
void expectScaledPicture(const Picture& shot, const Picture& source, Rect area = {}) {
  const Rect r = area.w > 0 ? area : pictureRect(shot.width, shot.height);
  ASSERT_GT(r.w, 0);
  int exact = 0, wrong = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const Rgb got = shot.at(x, y);
      if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) {
        if (!(got == source.border) && ++wrong < 5) ADD_FAILURE() << "border pixel " << x << "," << y;
        continue;
      }
      // The source pixels under output pixel (x, y).
      auto span = [](int d, int out, int src, int* lo, int* hi) {
        const double u0 = double(d) * src / out, u1 = double(d + 1) * src / out;
        *lo = std::clamp(static_cast<int>(std::floor(u0 + 1e-9)), 0, src - 1);
        *hi = std::clamp(static_cast<int>(std::ceil(u1 - 1e-9)) - 1, *lo, src - 1);
      };
      int x0, x1, y0, y1;
      span(x - r.x, r.w, source.width, &x0, &x1);
      span(y - r.y, r.h, source.height, &y0, &y1);
      if (x0 == x1 && y0 == y1) {
        if (got == source.at(x0, y0)) {
          ++exact;
        } else if (++wrong < 5) {
          ADD_FAILURE() << "picture pixel " << x << "," << y << " is not source pixel " << x0 << "," << y0;
        }
        continue;
      }
      Rgb lo{255, 255, 255}, hi{0, 0, 0};
      for (int sy = y0; sy <= y1; ++sy)
        for (int sx = x0; sx <= x1; ++sx) {
          const Rgb c = source.at(sx, sy);
          lo = Rgb{std::min(lo.r, c.r), std::min(lo.g, c.g), std::min(lo.b, c.b)};
          hi = Rgb{std::max(hi.r, c.r), std::max(hi.g, c.g), std::max(hi.b, c.b)};
        }
      const bool between =
          got.r >= lo.r && got.r <= hi.r && got.g >= lo.g && got.g <= hi.g && got.b >= lo.b && got.b <= hi.b;
      if (!between && ++wrong < 5)
        ADD_FAILURE() << "picture pixel " << x << "," << y << " is no blend of source " << x0 << ".." << x1 << "," << y0
                      << ".." << y1;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(exact, 0);
}

TEST_F(WindowTest, TitleScreenShotIsTheMachinesPictureScaled) {
  NullFrontEnd quiet;
  Machine m(quiet, true);
  titleScreen(m);
  const Picture shot = fe.screenshot(m);
  ASSERT_EQ(shot.width, fe.outputWidth());
  const Picture source = renderPicture(m, true, true);
  ASSERT_EQ(source.width, 640);
  ASSERT_EQ(source.height, 400);
  expectScaledPicture(shot, source);
  // The title's letters are there in light grey: some pixels of the picture's second text row are lit.
  const Rect r = pictureRect(shot.width, shot.height);
  int lit = 0;
  for (int x = r.x; x < r.x + r.w; ++x)
    for (int y = r.y + r.h * 16 / 400; y < r.y + r.h * 32 / 400; ++y) lit += shot.at(x, y) == pcColour(7);
  EXPECT_GT(lit, 200);
}

TEST_F(WindowTest, BorderColourAroundATextScreenAndAroundTheCgaScreen) {
  NullFrontEnd quiet;
  Machine m(quiet, true);
  m.color(14, 1, 2);
  m.cls();
  m.write(3, 35, "MENU");
  expectScaledPicture(fe.screenshot(m), renderPicture(m, true, true));
  EXPECT_EQ(renderPicture(m, true, true).border, pcColour(2));

  m.graphicsMode(1);
  GraphicsScreen& g = m.graphics();
  g.setBackground(1);
  g.mapColour(2, 2);
  g.filledBox(0, 150, 319, 199, 2);
  g.line(0, 0, 319, 199, 3);
  const Picture source = renderPicture(m, true, true);
  EXPECT_EQ(source.width, 320);
  EXPECT_EQ(source.border, pcColour(1));
  expectScaledPicture(fe.screenshot(m), source);
}

SDL_Event keyDown(SDL_Keycode k, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  return e;
}

TEST_F(WindowTest, KeyEventsBecomePcKeys) {
  NullFrontEnd quiet;
  Machine m(quiet, true);
  struct Case {
    const char* name;
    SDL_Event event;
    std::vector<Key> keys;
  };
  const std::vector<Case> cases = {
      {"typed digit", text("3"), {Key::character('3')}},
      {"typed letters", text("Yn"), {Key::character('Y'), Key::character('n')}},
      {"typed e acute", text("\xc3\xa9"), {Key::character(130)}},
      {"typed character the PC lacks", text("\xe2\x82\xac"), {}},
      {"Enter", keyDown(SDLK_RETURN), {Key::character(13)}},
      {"keypad Enter", keyDown(SDLK_KP_ENTER), {Key::character(13)}},
      {"Backspace", keyDown(SDLK_BACKSPACE), {Key::character(8)}},
      {"Esc", keyDown(SDLK_ESCAPE), {Key::character(27)}},
      {"Tab", keyDown(SDLK_TAB), {Key::character(9)}},
      {"Shift+Tab", keyDown(SDLK_TAB, KMOD_LSHIFT), {Key::extended(15)}},
      {"Up", keyDown(SDLK_UP), {Key::extended(scan::Up)}},
      {"Left", keyDown(SDLK_LEFT), {Key::extended(scan::Left)}},
      {"Del", keyDown(SDLK_DELETE), {Key::extended(scan::Del)}},
      {"PgDn", keyDown(SDLK_PAGEDOWN), {Key::extended(scan::PgDn)}},
      {"F1", keyDown(SDLK_F1), {Key::extended(59)}},
      {"F10", keyDown(SDLK_F10), {Key::extended(68)}},
      {"keypad 8 without Num Lock", keyDown(SDLK_KP_8), {Key::extended(scan::Up)}},
      {"keypad 8 with Num Lock types through text", keyDown(SDLK_KP_8, KMOD_NUM), {}},
      {"a letter's key press alone (its text comes separately)", keyDown(SDLK_q), {}},
      {"Ctrl+A", keyDown(SDLK_a, KMOD_LCTRL), {Key::character(1)}},
      {"Alt+Q", keyDown(SDLK_q, KMOD_LALT), {Key::extended(16)}},
  };
  for (const Case& c : cases) {
    fe.handleEvent(m, c.event);
    std::vector<Key> got;
    while (auto k = m.keys().pop()) got.push_back(*k);
    EXPECT_EQ(got, c.keys) << c.name;
  }
}

TEST_F(WindowTest, F11AndAltEnterSwitchFullScreen) {
  NullFrontEnd quiet;
  Machine m(quiet, true);
  const bool before = fe.fullScreen();
  fe.handleEvent(m, keyDown(SDLK_F11));
  EXPECT_NE(fe.fullScreen(), before);
  fe.handleEvent(m, keyDown(SDLK_RETURN, KMOD_LALT));
  EXPECT_EQ(fe.fullScreen(), before);
  EXPECT_TRUE(m.keys().empty());  // neither is a key for the program
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgram) {
  NullFrontEnd quiet;
  Machine m(quiet, false);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  sdlLibrary()->SDL_PushEvent(&quit);
  try {
    fe.block(m, true);
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

TEST_F(WindowTest, BlockSleepsUntilTheTimerInsteadOfSpinning) {
  NullFrontEnd quiet;
  Machine m(quiet, false);
  titleScreen(m);
  m.startTimer(0.3);
  int blocks = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (!m.takeTimerEvent()) {
    fe.block(m, true);
    ++blocks;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(wall, 0.29);  // the event is not taken before it is due
  // A block that spun would return thousands of times before the event; one that sleeps until it is due
  // returns once, or a few times when woken early.
  EXPECT_LE(blocks, 4);
}

// Impact tones of half a clock tick play one after another, each waiting for the one before it to end.
TEST_F(WindowTest, TonesPlayOneAfterAnother) {
  NullFrontEnd quiet;
  Machine m(quiet, false);
  const auto t0 = std::chrono::steady_clock::now();
  const int tones = 10;
  for (int i = 0; i < tones; ++i) fe.tone(m, 50, 0.5);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GT(wall, (tones - 1) * 0.5 * kTickSeconds - 0.01);
}

// After any sequence of changes the window shows what a whole redraw shows, and it draws only around what
// changed: nothing at all when nothing did.
TEST_F(WindowTest, DrawsOnlyWhatChangedAndShowsTheWholePicture) {
  NullFrontEnd quiet;
  Machine m(quiet, true);
  m.graphicsMode(9);
  GraphicsScreen& g = m.graphics();
  g.filledBox(0, 200, 639, 349, 1);
  g.line(0, 0, 639, 349, 15);
  expectScaledPicture(fe.screenshot(m), renderPicture(m, true, true));
  const uint64_t whole = fe.pixelsDrawn();
  ASSERT_GT(whole, 0u);
  const double windowPixels = double(fe.outputWidth()) * fe.outputHeight();

  struct Step {
    const char* name;
    std::function<void()> change;
    double mostShare;  // of the window's pixels drawn for it
  };
  const std::vector<Step> steps = {
      {"nothing", [] {}, 0},
      {"one point", [&] { g.plot(320, 100, 14); }, 0.01},
      {"a point at the corner", [&] { g.plot(639, 349, 12); }, 0.01},
      {"text in the top row", [&] { m.write(1, 30, "DEMO.DAT"); }, 0.05},
      {"a rock's frame", [&] { g.filledBox(100, 150, 108, 157, 6); }, 0.01},
      {"the rock taken off again", [&] { g.filledBox(100, 150, 108, 157, 0); }, 0.01},
  };
  for (const Step& step : steps) {
    const uint64_t before = fe.pixelsDrawn();
    step.change();
    const Picture shot = fe.screenshot(m);
    EXPECT_LE(double(fe.pixelsDrawn() - before), step.mostShare * windowPixels) << step.name;
    expectScaledPicture(shot, renderPicture(m, true, true));
  }
  // A new colour for a colour number changes every pixel of it: the window is drawn whole.
  m.graphics().mapColour(1, 4);
  const uint64_t before = fe.pixelsDrawn();
  expectScaledPicture(fe.screenshot(m), renderPicture(m, true, true));
  EXPECT_GE(fe.pixelsDrawn() - before, whole);
  // So is a new screen.
  m.textMode();
  titleScreen(m);
  expectScaledPicture(fe.screenshot(m), renderPicture(m, true, true));
}

// Lines one pixel wide: in smooth scaling every one of them adds up to the same weight in the window (the
// picture's stretch, whatever it is); in integer scaling each is the same whole number of pixels thick and
// every pixel is either the line's colour or the ground's. Shift+F11 switches between the two.
TEST_F(WindowTest, OnePixelLinesHaveOneWeightInSmoothAndOneThicknessInIntegerScaling) {
  NullFrontEnd quiet;
  Machine m(quiet, true);
  m.graphicsMode(2);  // the monochrome screen: 640 x 200 white on black
  GraphicsScreen& g = m.graphics();
  for (int y = 3; y < 200; y += 7) g.line(0, y, 639, y, 1);
  for (int x = 3; x < 640; x += 9) g.line(x, 0, x, 2, 1);  // short upright lines along the top
  for (ScaleMode mode : {ScaleMode::Smooth, ScaleMode::Integer}) {
    const bool smooth = mode == ScaleMode::Smooth;
    SCOPED_TRACE(smooth ? "smooth" : "integer");
    const Picture shot = fe.screenshot(m);
    ASSERT_EQ(fe.scaleMode(), mode);
    const Rect r = fe.pictureArea();
    if (smooth) {
      EXPECT_EQ(r, pictureRect(shot.width, shot.height));
    } else {
      EXPECT_EQ(r.w % 640, 0);
      EXPECT_EQ(r.h % 200, 0);
      EXPECT_LE(r.w, shot.width);
      EXPECT_LE(r.h, shot.height);
    }
    // The weight of each line: the sum of its brightness across it, in window pixels.
    auto weights = [&](bool across) {
      std::vector<double> w;
      const int n = across ? r.h : r.w, lineSpacing = across ? 7 : 9, sourceSize = across ? 200 : 640;
      double sum = 0;
      int band = -1;
      for (int d = 0; d < n; ++d) {
        const int at = across ? shot.at(r.x + r.w / 2, r.y + d).r : shot.at(r.x + d, r.y + 1).r;
        if (!smooth) {
          EXPECT_TRUE(at == 0 || at == 255) << d;
        }
        // Which line's neighbourhood output pixel d is in (lines at 3, 3 + spacing, ...).
        const int b = static_cast<int>((d + 0.5) * sourceSize / n) / lineSpacing;
        if (b != band) {
          if (band >= 0) w.push_back(sum);
          band = b;
          sum = 0;
        }
        sum += at / 255.0;
      }
      w.push_back(sum);
      w.pop_back();  // the last band may hold no whole line
      return w;
    };
    for (bool across : {true, false}) {
      const std::vector<double> w = weights(across);
      ASSERT_GT(w.size(), 10u);
      const double stretch = across ? double(r.h) / 200 : double(r.w) / 640;
      for (size_t i = 0; i < w.size(); ++i)
        EXPECT_NEAR(w[i], stretch, 0.02 * stretch) << (across ? "row line " : "upright line ") << i;
    }
    fe.handleEvent(m, keyDown(SDLK_F11, KMOD_LSHIFT));
    EXPECT_TRUE(m.keys().empty());
    EXPECT_FALSE(fe.fullScreen());
  }
  EXPECT_EQ(fe.scaleMode(), ScaleMode::Smooth);  // switched twice
}

TEST(IntegerScaling, FactorsAreTheLargestBlocksNearTheMonitorsPixelShape) {
  struct Case {
    int sw, sh, w, h, a, b;
  };
  const Case cases[] = {
      {640, 200, 1280, 960, 2, 4},  // monochrome: pixels 2.4 times as high as wide, 2 x 4 the nearest
      {320, 200, 1280, 960, 4, 4},  // CGA
      {640, 400, 1024, 768, 1, 1},  // text screen in a small window
      {640, 400, 1920, 1080, 2, 2},
      {640, 350, 1280, 960, 2, 2},  // EGA: no block shape within a quarter; the nearest, the larger
      {640, 200, 600, 400, 0, 0},   // not even one pixel a pixel
  };
  for (const Case& c : cases) {
    int a = -1, b = -1;
    integerFactors(c.sw, c.sh, c.w, c.h, &a, &b);
    EXPECT_EQ(a, c.a) << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h;
    EXPECT_EQ(b, c.b) << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h;
    EXPECT_LE(c.sw * a, c.w);
    EXPECT_LE(c.sh * b, c.h);
  }
}

// F12 writes the screen into the current folder under the next free number, as the headless runner's
// snapshot for a graphics screen and as the window's picture of a text screen, and is no key for the
// program; nothing else about the machine changes.
TEST_F(WindowTest, F12SavesTheScreenAsPngUnderTheNextFreeNumber) {
  const std::string dir = testing::TempDir() + "f12-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  NullFrontEnd quiet;
  Machine m(quiet, true);
  m.graphicsMode(9);
  m.graphics().filledBox(10, 10, 100, 60, 4);
  m.write(2, 3, "A");
  fe.screenshot(m);
  // 0001 is taken by someone else's file, so the first picture is 0002.
  { std::ofstream("rocksim test-0001.png") << "not ours"; }
  const uint64_t generation = m.generation();
  fe.handleEvent(m, keyDown(SDLK_F12));
  EXPECT_TRUE(m.keys().empty());
  EXPECT_EQ(m.generation(), generation);
  EXPECT_EQ(fe.lastSaved(), "rocksim test-0002.png");
  writePng("expected.png", m.graphics());
  auto bytes = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
  };
  EXPECT_EQ(bytes("rocksim test-0002.png"), bytes("expected.png"));

  m.textMode();
  titleScreen(m);
  fe.screenshot(m);
  fe.handleEvent(m, keyDown(SDLK_F12));
  EXPECT_EQ(fe.lastSaved(), "rocksim test-0003.png");
  const Picture p = renderPicture(m, true, true);
  writePng("expected.png", p.width, p.height, p.rgb);
  EXPECT_EQ(bytes("rocksim test-0003.png"), bytes("expected.png"));
  EXPECT_EQ(bytes("rocksim test-0001.png").size(), 8u);  // left as it was
  EXPECT_TRUE(m.keys().empty());
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

TEST(ScreenFile, AFolderThatCannotBeWrittenIsAnErrorWithNothingLeft) {
  NullFrontEnd quiet;
  Machine m(quiet, true);
  const std::string missing = testing::TempDir() + "no-such-folder-" + std::to_string(::getpid());
  EXPECT_THROW(saveScreenPicture(m, true, true, missing, "rocksim"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// ---- the picture itself ----

TEST(Picture, TextCellsAreGlyphsInTheirColoursWithBlinkAndCursor) {
  NullFrontEnd quiet;
  Machine m(quiet, true);
  m.color(16 + 14, 1, 2);  // blinking yellow on blue
  m.write(3, 5, "A");
  m.showCursor(true);
  m.locate(10, 20);
  const Font& font = pcFont(16);
  for (bool blinkOn : {true, false}) {
    const Picture p = renderPicture(m, blinkOn, true);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool lit = blinkOn && font.pixel('A', x, y);
        ASSERT_EQ(p.at(4 * 8 + x, 2 * 16 + y), lit ? pcColour(14) : pcColour(1)) << x << "," << y;
      }
  }
  // The cursor: the underline of cell (10, 20) in the cell's foreground colour, shown in its on phase.
  const Picture on = renderPicture(m, true, true), off = renderPicture(m, true, false);
  const Rgb cellFg = pcColour(m.textScreen().at(10, 20).attr & 15);
  for (int y = 0; y < 16; ++y) {
    const bool line = y >= kCursorFirstLine && y <= kCursorLastLine;
    EXPECT_EQ(on.at(19 * 8 + 3, 9 * 16 + y) == cellFg, line) << y;
  }
  EXPECT_NE(off.at(19 * 8 + 3, 9 * 16 + kCursorFirstLine), cellFg);
}

TEST(Picture, AreaIsTheLargest43AreaCentredWithTheBorderAround) {
  struct Case {
    int w, h;
    Rect r;
  };
  const Case cases[] = {
      {800, 600, {32, 24, 736, 552}},    // 4:3: the border all round
      {1000, 600, {132, 24, 736, 552}},  // wide: bars left and right
      {800, 1000, {32, 224, 736, 552}},  // tall: bars above and below
  };
  for (const Case& c : cases) EXPECT_EQ(pictureRect(c.w, c.h), c.r) << c.w << "x" << c.h;
  EXPECT_EQ(pictureRect(0, 10), Rect{});
}

}  // namespace
}  // namespace rs
