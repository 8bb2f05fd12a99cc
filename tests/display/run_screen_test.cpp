// The run screen while the rocks roll and at the end: the title and panel, the rock frames placed and
// removed by exclusive-or, the trace, the impact tone, the quit key, the blinking end-of-run prompt, and
// whole runs on each monitor class through the headless runner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "display/run_screen.h"
#include "display_fixture.h"
#include "engine/run.h"
#include "platform/headless.h"
#include "platform/script.h"
#include "support/scratch_folder.h"

namespace rs {
namespace {

using namespace rs::test;
namespace fs = std::filesystem;

// Reads the file's bytes unchanged, so line endings are compared as written. A file that cannot be
// opened gives an empty string rather than an error, and the comparison in the calling test then
// fails.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The count must not be negative: the cast would turn it into a huge length and the string
// constructor would throw.
std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Line `row` (1-based) of a snapshot's text file.
std::string snapshotRow(const fs::path& file, int row) {
  // A missing snapshot gives an empty line, which differs from a row of 40 or 80 blanks. Expecting
  // a blank row therefore also proves that the snapshot was written.
  std::istringstream in(slurp(file));
  std::string line;
  for (int r = 1; r <= row; ++r) std::getline(in, line);
  return line;
}

// A fresh folder per test.
using TempDir = test::ScratchFolder;

// ---- title and panel ----

struct PanelCase {
  const char* name;
  MonitorClass monitor;
  RunScreenVariant variant;
  int rockCount;
  // In each case the two numbers add up to rockCount, as in a real run: 99 + 1 = 100, 0 + 100 =
  // 100, 11 + 1 = 12.
  int rocksToCome, rockIndex;
  std::string row2, row4;  // after rockStarted(rocksToCome, rockIndex)
};

// The expected strings span the full row, 80 columns or 40 on CGA, so misplaced or leftover
// characters fail as well as wrong numbers. Counts are right-aligned in a fixed field: on the
// interactive EGA row 4 the field is five wide, so 58 blanks, 16 letters, "    1" and one blank
// make 80, and 100 ends in the same column as 1. The CGA demonstration's field is one narrower and
// its row 2 stays blank.
TEST(Panel, CountsLandInTheirFieldsOnEachScreen) {
  const std::vector<PanelCase> cases = {
      {"interactive EGA, first of 100",
       MonitorClass::EgaVga,
       {},
       100,
       99,
       1,
       blanks(56) + "ROCKS LEFT TO ROLL   99 ",
       blanks(58) + "ROCK NOW ROLLING    1 "},
      {"interactive EGA, last of 100",
       MonitorClass::EgaVga,
       {},
       100,
       0,
       100,
       blanks(56) + "ROCKS LEFT TO ROLL    0 ",
       blanks(58) + "ROCK NOW ROLLING  100 "},
      {"interactive monochrome",
       MonitorClass::Monochrome,
       {},
       100,
       99,
       1,
       blanks(56) + "ROCKS LEFT TO ROLL   99 ",
       blanks(58) + "ROCK NOW ROLLING    1 "},
      {"interactive CGA",
       MonitorClass::Cga,
       {},
       100,
       99,
       1,
       blanks(25) + "ROCKS LEFT   99",
       blanks(24) + "NOW ROLLING    1"},
      {"demonstration EGA, 12 rocks", MonitorClass::EgaVga, demonstrationRunScreen, 12, 11, 1,
       blanks(54) + "ROCKS LEFT TO ROLL   11   ", blanks(56) + "ROCK NOW ROLLING    1   "},
      {"demonstration CGA", MonitorClass::Cga, demonstrationRunScreen, 12, 11, 1, blanks(40),
       blanks(24) + "NOW ROLLING   1 "},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFrontEnd fe{timeRuns};
    Machine m(fe, true);
    Simulation sim = simulationOf(slope400x120, c.rockCount);
    RunScreen screen(m, settingsFor(c.monitor), c.variant);
    screen.setUp("SLOPE.DAT", sim);
    screen.rockStarted(c.rocksToCome, c.rockIndex);
    EXPECT_EQ(gridRow(m, 2), c.row2);
    EXPECT_EQ(gridRow(m, 3), blanks(m.columns()));
    EXPECT_EQ(gridRow(m, 4), c.row4);
  }
}

// Before any rockStarted call the first field already holds the full count, 100, while the second
// has its caption and five blanks. The first rock then brings the pair to 99 and 1.
TEST(Panel, SetUpShowsTheRockCountBeforeTheFirstRock) {
  ScriptedFrontEnd fe{timeRuns};
  Machine m(fe, true);
  Simulation sim = simulationOf(slope400x120, 100);
  RunScreen screen(m, settingsFor(MonitorClass::EgaVga));
  screen.setUp("SLOPE.DAT", sim);
  EXPECT_EQ(gridText(m, 2, 57, 23), "ROCKS LEFT TO ROLL  100");
  EXPECT_EQ(gridText(m, 4, 59, 21), "ROCK NOW ROLLING     ");
}

// The interactive column is half the screen width less half the name's length. Only a name of odd
// length gives a half to round: SLOPE.DAT has 9 characters, so 40 - 4.5 = 35.5 goes to 36. The
// demonstration's column does not depend on the name: it is 17 on CGA where centring would give
// 14, and 34 on EGA where centring would give 36.
TEST(Title, FileNameCentredWithHalvesToEvenOrAtTheDemonstrationsColumn) {
  struct Case {
    MonitorClass monitor;
    RunScreenVariant variant;
    std::string name;
    int column;
  };
  const std::vector<Case> cases = {
      {MonitorClass::Cga, {}, "SLOPE123.DAT", 14},      // CINT(20 - 6)
      {MonitorClass::EgaVga, {}, "SLOPE123.DAT", 34},   // CINT(40 - 6)
      {MonitorClass::Monochrome, {}, "SLOPE.DAT", 36},  // CINT(35.5): to the even neighbour
      {MonitorClass::Cga, {}, "SLOPE.DAT", 16},         // CINT(15.5)
      {MonitorClass::EgaVga, {}, "AB.DAT", 37},
      {MonitorClass::Cga, demonstrationRunScreen, "SLOPE123.DAT", 17},
      {MonitorClass::EgaVga, demonstrationRunScreen, "SLOPE.DAT", 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.column));
    ScriptedFrontEnd fe{timeRuns};
    Machine m(fe, true);
    Simulation sim = simulationOf(slope400x120);
    RunScreen screen(m, settingsFor(c.monitor), c.variant);
    screen.setUp(c.name, sim);
    const int columns = m.columns();
    // What remains of the row after the name, counted from a 1-based column. For SLOPE.DAT at 36
    // of 80 it is 80 - 36 + 1 - 9 = 36, and 35 + 9 + 36 = 80.
    const int after = columns - c.column + 1 - static_cast<int>(c.name.size());
    EXPECT_EQ(gridRow(m, 1), blanks(c.column - 1) + c.name + blanks(after));
  }
}

// ---- rock frames ----

// The four shapes, row by row.
const char* const frameArt[4][7] = {
    {"...###....", "...####...", ".#######..", "##########", "#########.", "..#####...", "...###...."},
    {"..........", "....######", "..#######.", "#########.", "########..", ".######...", ".........."},
    {"..........", "..........", "########..", ".#########", ".#########", "..........", ".........."},
    {"..........", ".########.", "########..", "..#####...", "...####...", "...####...", ".........."},
};

// Set-up must leave both the four images and an untouched picture. The shapes are compared pixel
// by pixel, zeros included, because a stray nonzero pixel in an image would alter the screen
// wherever the frame is placed.
TEST(RockFrames, FourSolidShapesInThePanelColourAndTheBuildBoxClearedAgain) {
  struct Case {
    MonitorClass monitor;
    int colour;
  };
  // These are colour numbers of the screen mode, not RGB values: 1 in the two- and four-colour
  // modes, 6 on EGA/VGA.
  for (const Case& c : {Case{MonitorClass::Monochrome, 1}, Case{MonitorClass::Cga, 1}, Case{MonitorClass::EgaVga, 6}}) {
    SCOPED_TRACE(static_cast<int>(c.monitor));
    ScriptedFrontEnd fe{timeRuns};
    Machine m(fe, true);
    Simulation sim = simulationOf(slope400x120);
    RunScreen screen(m, settingsFor(c.monitor));
    screen.setUp("SLOPE.DAT", sim);
    // The images are indexed from 0, whereas SpritePlace numbers its frames from 1, so frames()[0]
    // is frame 1.
    for (int k = 0; k < 4; ++k) {
      const Image& f = screen.frames()[k];
      ASSERT_EQ(f.width, 10);
      ASSERT_EQ(f.height, 7);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
          EXPECT_EQ(f.at(x, y), frameArt[k][y][x] == '#' ? c.colour : 0) << "frame " << k + 1 << " " << x << "," << y;
    }
    // The box where the shapes are built starts at pixel (1, 1) and has the frame's size, 10 by 7.
    // Anything left there would stay in the corner of the picture for the whole run.
    for (int y = 1; y <= 7; ++y)
      for (int x = 1; x <= 10; ++x) EXPECT_EQ(m.graphicsOrNull()->pixel(x, y), 0);
  }
}

// A run screen set up over the wide slope, with the framebuffer recorded at every pause.
struct FrameScreen {
  // The pause hook is installed after setUp, so the recordings start with the first frame a test
  // shows. The hook captures this, so the object must stay where it was built: a copy's hook would
  // still write to the original.
  explicit FrameScreen(MonitorClass monitor)
      : m(fe, true), sim(simulationOf(slope400x120)), screen(m, settingsFor(monitor)) {
    screen.setUp("SLOPE.DAT", sim);
    fe.onPause = [this](Machine& mm) {
      // The framebuffer is copied here because the frame is taken off again once the pause is
      // over, and nothing of it could be seen afterwards.
      atPause.push_back(mm.graphicsOrNull()->pixels());
      pollsAtPause.push_back(fe.polls);
    };
  }
  const std::vector<uint8_t>& pixels() const { return m.graphicsOrNull()->pixels(); }
  int width() const { return m.graphicsOrNull()->width(); }

  // Members are initialised in the order they are declared, whatever the constructor's list says.
  // The machine is built from fe and the screen from the machine, so these must keep this order.
  ScriptedFrontEnd fe{timeRuns};
  Machine m;
  Simulation sim;
  RunScreen screen;
  std::vector<std::vector<uint8_t>> atPause;
  std::vector<int> pollsAtPause;
};

// The pixels in which two framebuffers differ.
std::set<std::pair<int, int>> differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
  // The framebuffer is stored row by row, so index i stands for column i % width and row i /
  // width: with a width of 640, index 64300 is (300, 100). Both buffers must be of the same size,
  // since only the length of the first is checked.
  std::set<std::pair<int, int>> out;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) out.emplace(static_cast<int>(i % width), static_cast<int>(i / width));
  return out;
}

// Exclusive-or with the same image twice restores any background: white 15 under the rock colour 6
// becomes 9, and 9 with 6 is 15 again. The places chosen cover sky as well as drawn pixels, so a
// frame that was simply painted and then erased to black would fail here.
TEST(RockFrames, AFramePlacedAndRemovedLeavesThePictureAsItWas) {
  struct Case {
    MonitorClass monitor;
    int x, y;  // over the outline and the ground near the end of the first cell
  };
  for (const Case& c : {Case{MonitorClass::EgaVga, 480, 145}, Case{MonitorClass::Cga, 238, 82},
                        Case{MonitorClass::Monochrome, 480, 82}}) {
    SCOPED_TRACE(static_cast<int>(c.monitor));
    FrameScreen s(c.monitor);
    // This must be a copy, not a reference: the framebuffer changes while the frames are shown.
    const std::vector<uint8_t> before = s.pixels();
    for (int k = 1; k <= 4; ++k) {
      SpritePlace place;
      place.frame = k;
      place.frameX = c.x;
      place.frameY = c.y;
      s.screen.showFrame(place);
      EXPECT_EQ(s.pixels(), before) << "frame " << k;
    }
    ASSERT_EQ(s.atPause.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      // While it pauses the frame is on the screen: exactly its shape differs, by the panel colour.
      const auto diff = differences(before, s.atPause[k], s.width());
      std::set<std::pair<int, int>> shape;
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
          if (frameArt[k][y][x] == '#') shape.emplace(c.x + x, c.y + y);
      // Equality works in both directions. Exclusive-or with a nonzero colour changes whatever
      // pixel is below, so the full shape differs, and the image's zeros change nothing, so no
      // rectangle shows around it.
      EXPECT_EQ(diff, shape) << "frame " << k + 1;
      // ... and the front end has had its chance to present it.
      EXPECT_GT(s.pollsAtPause[k], k);
      EXPECT_EQ(s.fe.pauses[k], rockFramePause);
    }
    EXPECT_TRUE(s.fe.tones.empty());
  }
}

TEST(RockFrames, ImpactFlashSoundsTheToneAndPastTheEdgeOnlyTheTone) {
  FrameScreen s(MonitorClass::EgaVga);
  const std::vector<uint8_t> before = s.pixels();
  SpritePlace place;
  place.frame = 2;
  place.frameX = 300;
  place.frameY = 100;
  s.screen.impactFlash(place);
  EXPECT_EQ(s.pixels(), before);
  ASSERT_EQ(s.fe.tones.size(), 1u);
  EXPECT_EQ(s.fe.tones[0].hz, 50);
  EXPECT_EQ(s.fe.tones[0].ticks, 0.5);
  ASSERT_EQ(s.atPause.size(), 1u);
  // The solid pixels of frame 2, counted by rows: 6 + 7 + 9 + 8 + 6 = 36.
  EXPECT_EQ(differences(before, s.atPause[0], s.width()).size(), 36u);

  // Past the edge the sprite has no place on the screen, but the impact still sounds. The tone
  // must therefore not depend on whether a frame is drawn.
  place.pastEdge = true;
  place.frameX = 640;  // would leave the screen if it were placed
  s.screen.impactFlash(place);
  EXPECT_EQ(s.pixels(), before);
  EXPECT_EQ(s.fe.tones.size(), 2u);
  EXPECT_EQ(s.atPause.size(), 1u);  // no pause without a frame
}

TEST(RockFrames, AFrameNumberOutsideOneToFourIsASubscriptError) {
  FrameScreen s(MonitorClass::EgaVga);
  SpritePlace place;
  place.frameX = 100;
  place.frameY = 100;
  // The nearest numbers on either side of the valid range; 5 would index past the four images.
  for (int k : {0, 5}) {
    place.frame = k;
    EXPECT_EQ(errorCode([&] { s.screen.showFrame(place); }), err::SubscriptOutOfRange);
  }
}

// ---- the rocks rolling ----

// What the engine asks for in a run over the slope, from a twin of the simulation and generator.
RecordingDisplay engineCalls(const Simulation& sim, const RunOptions& options) {
  // Works on a copy, so the caller's simulation stays at its start and can be run afterwards. The
  // new generator starts in the same state as the one each test creates for its own run, which
  // makes both runs take the same path. Call this before running the original, and with the
  // screen's own runOptions, or the recorded positions will not match those on the screen.
  Simulation twin = sim;
  RandomGenerator random;
  RecordingDisplay d;
  PlacedDisplay placed(d, twin, options);
  runSimulation(twin, random, placed);
  return d;
}

std::set<std::pair<int, int>> pixelsOf(const GraphicsScreen& g, int colour) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x)
      if (g.pixel(x, y) == colour) out.emplace(x, y);
  return out;
}

// The expected picture comes from a second run of the engine into a recorder, not from stored
// numbers, so the test follows changes in the engine and checks just the drawing.
TEST(Trace, ARunWithoutAnimationPlotsEveryTracePointSilently) {
  ScriptedFrontEnd fe{timeRuns};
  Machine m(fe, true);
  Simulation sim = simulationOf(slope400x120, 40, false);
  RunScreen screen(m, settingsFor(MonitorClass::EgaVga));
  screen.setUp("SLOPE.DAT", sim);
  const RecordingDisplay expected = engineCalls(sim, screen.runOptions());
  ASSERT_GT(expected.points.size(), 2000u);
  EXPECT_TRUE(expected.frames.empty());
  EXPECT_TRUE(expected.flashes.empty());
  std::set<std::pair<int, int>> onScreen;
  // Points outside the 640 by 350 screen are expected to leave no pixel, and the set merges points
  // that fall on the same one. That is why pixels are compared and not counts.
  for (const auto& p : expected.points)
    if (p.x >= 0 && p.x < 640 && p.y >= 0 && p.y < 350) onScreen.emplace(p.x, p.y);

  RandomGenerator random;
  runSimulation(sim, random, screen);
  // Light green (10) is the trace's alone on this screen.
  EXPECT_EQ(pixelsOf(*m.graphicsOrNull(), 10), onScreen);
  EXPECT_TRUE(fe.tones.empty());
  EXPECT_TRUE(fe.pauses.empty());
  // The front end is offered a frame before every rock and now and then between trace points, not per point.
  EXPECT_GT(fe.polls, 40);
  // One poll per rock gives 40, and the further polls must stay below one per 500 points. The
  // check above for more than 2000 points keeps this range from being empty: 2001 points allow 41
  // to 43 polls.
  EXPECT_LT(fe.polls, 40 + static_cast<int>(expected.points.size()) / 500);
  EXPECT_EQ(gridText(m, 2, 57, 23), "ROCKS LEFT TO ROLL    0");
  EXPECT_EQ(gridText(m, 4, 59, 21), "ROCK NOW ROLLING   40");
}

// The two runs differ only in the animate flag. Since each frame is removed by the same
// exclusive-or that placed it, the final framebuffers must be equal to the last pixel; one frame
// not removed, or a trace point lost under a frame, would show up here.
TEST(Trace, ARunWithAnimationEndsWithTheSamePictureAndATonePerImpact) {
  for (MonitorClass monitor : {MonitorClass::Monochrome, MonitorClass::Cga, MonitorClass::EgaVga}) {
    SCOPED_TRACE(static_cast<int>(monitor));
    // Without animation.
    ScriptedFrontEnd plainFe{timeRuns};
    Machine plain(plainFe, true);
    Simulation plainSim = simulationOf(slope100x200, 10, false);
    RunScreen plainScreen(plain, settingsFor(monitor));
    plainScreen.setUp("DITCH.DAT", plainSim);
    RandomGenerator plainRandom;
    runSimulation(plainSim, plainRandom, plainScreen);
    // With animation, from the same generator state.
    ScriptedFrontEnd fe{timeRuns};
    Machine m(fe, true);
    Simulation sim = simulationOf(slope100x200, 10, true);
    RunScreen screen(m, settingsFor(monitor));
    screen.setUp("DITCH.DAT", sim);
    const RecordingDisplay expected = engineCalls(sim, screen.runOptions());
    // Without at least one impact the checks on tones would pass with nothing to compare.
    ASSERT_FALSE(expected.flashes.empty());
    RandomGenerator random;
    runSimulation(sim, random, screen);

    EXPECT_EQ(m.graphicsOrNull()->pixels(), plain.graphicsOrNull()->pixels());
    EXPECT_TRUE(plainFe.tones.empty());
    ASSERT_EQ(fe.tones.size(), expected.flashes.size());
    for (const auto& t : fe.tones) {
      EXPECT_EQ(t.hz, 50);
      EXPECT_EQ(t.ticks, 0.5);
    }
    // Each frame shown pauses once, and so does an impact flash unless it is past the edge, while
    // tones count flashes of both kinds. With 30 frames and 5 flashes, one of them past the edge,
    // there are 34 pauses and 5 tones.
    size_t placed = expected.frames.size();
    for (const SpritePlace& p : expected.flashes) placed += p.pastEdge ? 0 : 1;
    EXPECT_EQ(fe.pauses.size(), placed);
    EXPECT_GE(fe.polls, static_cast<int>(placed));
  }
}

// Drawings near the edges of the screen never end a run. A rock released below the first cell's surface
// hits it at its first step, before any position above the surface is known, so its frame is placed at x = -2;
// in the demonstration, a rock on a rising cell near the top of the screen has its frame's top above row 0.
// The frame is clipped to the screen, and the animated run ends with the picture of the plain run.
TEST(Trace, FramesThatWouldLeaveTheScreenAreClipped) {
  const struct {
    const char* name;
    const char* slope;
    bool demonstration;
  } cases[] = {
      {"released below the first cell's surface", "1,50,90,95\r\n1,.5,.85,.35,0,100,200,50\r\n", false},
      {"released at the first cell's surface", "1,50,100,100\r\n1,.5,.85,.35,0,100,200,50\r\n", false},
      {"demonstration, rising cell, released above the top", "1,50,112,100\r\n1,.5,.85,.35,0,60,200,130\r\n", true},
  };
  for (const auto& c : cases) {
    for (MonitorClass monitor : {MonitorClass::Monochrome, MonitorClass::Cga, MonitorClass::EgaVga}) {
      SCOPED_TRACE(std::string(c.name) + ", monitor " + std::to_string(static_cast<int>(monitor)));
      // The variant applies to both the plain and the animated run, because it changes the picture
      // itself; the animation must be the one difference between them.
      const RunScreenVariant variant = c.demonstration ? demonstrationRunScreen : RunScreenVariant{};
      ScriptedFrontEnd plainFe{timeRuns};
      Machine plain(plainFe, true);
      Simulation plainSim = simulationOf(c.slope, 6, false);
      RunScreen plainScreen(plain, settingsFor(monitor), variant);
      plainScreen.setUp("EDGE.DAT", plainSim);
      RandomGenerator plainRandom;
      runSimulation(plainSim, plainRandom, plainScreen);

      ScriptedFrontEnd fe{timeRuns};
      Machine m(fe, true);
      Simulation sim = simulationOf(c.slope, 6, true);
      RunScreen screen(m, settingsFor(monitor), variant);
      screen.setUp("EDGE.DAT", sim);
      RandomGenerator random;
      // An error raised in the run becomes a code here, with 0 for none, so the remaining monitors
      // and slopes are still tried after a failure.
      EXPECT_EQ(errorCode([&] { runSimulation(sim, random, screen); }), 0);
      // Placing and removing must clip in the same way. If one of them left out a column that the
      // other drew, the remains of the rock would stay at the edge.
      EXPECT_EQ(m.graphicsOrNull()->pixels(), plain.graphicsOrNull()->pixels());
    }
  }
}

// The log holds one line per impact with the frequency and the length in ticks, so comparing the
// whole file checks the number of tones too. A silent run must not even create the file.
TEST(Trace, TheImpactTonesOfAnAnimatedRunGoToTheSpeakerLogAndAPlainRunHasNone) {
  for (bool animate : {true, false}) {
    SCOPED_TRACE(animate);
    TempDir dir;
    HeadlessFrontEnd fe({}, dir.path().string());
    Machine m(fe, true);
    Simulation sim = simulationOf(slope400x120, 8, animate);
    RunScreen screen(m, settingsFor(MonitorClass::EgaVga));
    screen.setUp("SLOPE.DAT", sim);
    const RecordingDisplay expected = engineCalls(sim, screen.runOptions());
    RandomGenerator random;
    runSimulation(sim, random, screen);
    if (animate) {
      ASSERT_FALSE(expected.flashes.empty());
      std::string log;
      for (size_t i = 0; i < expected.flashes.size(); ++i) log += "50 0.5\n";
      EXPECT_EQ(slurp(dir.path() / "speaker.log"), log);
    } else {
      EXPECT_FALSE(fs::exists(dir.path() / "speaker.log"));
    }
  }
}

TEST(QuitKey, QOrQBeforeARockEndsTheRunOtherKeysAreTakenAndIgnored) {
  for (char key : {'q', 'Q'}) {
    ScriptedFrontEnd fe{timeRuns};
    Machine m(fe, true);
    Simulation sim = simulationOf(slope400x120, 5, false);
    RunScreen screen(m, settingsFor(MonitorClass::EgaVga));
    screen.setUp("SLOPE.DAT", sim);
    // Both keys wait in the queue before the run starts. One is taken per rock, and the quit key
    // is acted on before the panel moves to the next rock, so the panel still reads 1 when the
    // exception leaves the engine.
    m.keys().push(Key::character('x'));
    m.keys().push(Key::character(static_cast<uint8_t>(key)));
    RandomGenerator random;
    EXPECT_THROW(runSimulation(sim, random, screen), QuitKeyPressed);
    // 'x' was taken before rock 1, the quit key before rock 2.
    EXPECT_EQ(gridText(m, 4, 76, 4), "   1");
    EXPECT_TRUE(m.keys().empty());
  }
}

// ---- end of run ----

TEST(EndOfRun, ThePromptBlinksUntilTheSpaceBarAndTheTextScreenFollows) {
  TempDir dir;
  // A snapshot is written each time the prompt waits for input, before the next script item takes
  // effect, so five items give snapshots 0001 to 0005. The x neither ends the prompt nor changes
  // its phase, and the space bar works while the prompt is hidden.
  HeadlessFrontEnd fe(parseScript("{wait}\n{wait}\nx\n{wait}\n{Space}\n"), dir.path().string());
  Machine m(fe, true);
  Simulation sim = simulationOf(slope400x120, 3, false);
  RunScreen screen(m, settingsFor(MonitorClass::EgaVga));
  screen.setUp("SLOPE.DAT", sim);
  RandomGenerator random;
  runSimulation(sim, random, screen);
  screen.endOfRun(sim);

  const std::string on = blanks(52) + "PRESS SPACE BAR TO CONTINUE ";
  const std::string off = blanks(80);
  // 1 shown, 2 hidden after a second, 3 shown again, 4 still shown after the x, 5 hidden.
  const std::string expected[] = {on, off, on, on, off};
  for (int n = 1; n <= 5; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", n);
    SCOPED_TRACE(name);
    EXPECT_EQ(snapshotRow(dir.path() / (std::string(name) + ".txt"), 4), expected[n - 1]);
    // Row 2 held the count of rocks left, so finding it blank shows that the end of the run
    // cleared the panel.
    EXPECT_EQ(snapshotRow(dir.path() / (std::string(name) + ".txt"), 2), blanks(80));
    EXPECT_EQ(slurp(dir.path() / (std::string(name) + ".attr")).substr(0, 9), "mode gfx9");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "0006.txt"));
  // The text screen, yellow on blue with a green border, cleared; the timer stopped.
  EXPECT_EQ(m.screenMode(), Machine::kText);
  EXPECT_EQ(m.foreground(), 14);
  EXPECT_EQ(m.background(), 1);
  EXPECT_EQ(m.border(), 2);
  EXPECT_FALSE(m.timerRunning());
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(m.textScreen().at(r, c).code, ' ');
      // The attribute packs the background above the foreground: 1 × 16 + 14 = 30, or 0x1E.
      // Checking each cell shows that the screen was cleared after the colours were set.
      EXPECT_EQ(m.textScreen().at(r, c).attr, 0x1E);
    }
}

TEST(EndOfRun, CgaPromptInTheFortyColumns) {
  TempDir dir;
  HeadlessFrontEnd fe(parseScript("{wait}\n{Space}\n"), dir.path().string());
  Machine m(fe, true);
  Simulation sim = simulationOf(slope400x120, 3, false);
  RunScreen screen(m, settingsFor(MonitorClass::Cga));
  screen.setUp("SLOPE.DAT", sim);
  // Fills the panel without running the engine, so the blank row 2 below proves that endOfRun
  // cleared it.
  screen.rockStarted(0, 3);
  screen.endOfRun(sim);
  EXPECT_EQ(snapshotRow(dir.path() / "0001.txt", 4), blanks(21) + "SPACE BAR CONTINUES");
  EXPECT_EQ(snapshotRow(dir.path() / "0001.txt", 2), blanks(40));
  EXPECT_EQ(snapshotRow(dir.path() / "0002.txt", 4), blanks(40));
  EXPECT_EQ(m.screenMode(), Machine::kText);
}

// Unlike the interactive end, the graphics mode stays and the total replaces the panel's row 4
// while row 2 is cleared. The timer must stop here as well, although no text screen follows.
TEST(EndOfRun, TheDemonstrationWritesTheTotalAndStaysOnTheRunScreen) {
  struct Case {
    MonitorClass monitor;
    std::string row2, row4;
  };
  for (const Case& c : {Case{MonitorClass::EgaVga, blanks(80), blanks(54) + "TOTAL ROCKS ROLLED =  12" + blanks(2)},
                        Case{MonitorClass::Cga, blanks(40), blanks(22) + "ROCKS ROLLED = 12 "}}) {
    SCOPED_TRACE(static_cast<int>(c.monitor));
    ScriptedFrontEnd fe{timeRuns};
    Machine m(fe, true);
    Simulation sim = simulationOf(slope400x120, 12, true);
    RunScreen screen(m, settingsFor(c.monitor), demonstrationRunScreen);
    screen.setUp("DEMO.DAT", sim);
    screen.rockStarted(0, 12);
    screen.endOfRun(sim);
    EXPECT_EQ(m.screenMode(), c.monitor == MonitorClass::Cga ? 1 : 9);
    EXPECT_EQ(gridRow(m, 2), c.row2);
    EXPECT_EQ(gridRow(m, 4), c.row4);
    EXPECT_FALSE(m.timerRunning());
  }
}

// ---- whole runs ----

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const fs::path& file) {
  const std::string b = slurp(file);
  // PNG stores numbers with the highest byte first. The width starts at byte 16, after the 8-byte
  // signature and the length and type of the first chunk, and the height follows at 20. The casts
  // come before the shifts because char may be signed: 640 is 00 00 02 80, and 0x80 would
  // otherwise count as -128. The file must have at least 24 bytes.
  auto be32 = [&](size_t at) {
    return (static_cast<uint8_t>(b[at]) << 24) | (static_cast<uint8_t>(b[at + 1]) << 16) |
           (static_cast<uint8_t>(b[at + 2]) << 8) | static_cast<uint8_t>(b[at + 3]);
  };
  return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

// Goes through the calls in the order a program needs them: set-up, the run, the end-of-run
// prompt, then the front end's own ending.
TEST(WholeRun, AnimatedRunOnEachMonitorClassEndsOnTheResultsTextScreen) {
  struct Case {
    MonitorClass monitor;
    const char* name;
    const char* attr;
    int width, height;
    std::string prompt;
  };
  for (const Case& c :
       {Case{MonitorClass::Monochrome, "mono", "mode gfx2", 640, 200, blanks(52) + "PRESS SPACE BAR TO CONTINUE "},
        Case{MonitorClass::Cga, "cga", "mode gfx1", 320, 200, blanks(21) + "SPACE BAR CONTINUES"},
        Case{MonitorClass::EgaVga, "ega", "mode gfx9", 640, 350, blanks(52) + "PRESS SPACE BAR TO CONTINUE "}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The single space bar answers the prompt, so just one snapshot is taken during the run.
    HeadlessFrontEnd fe(parseScript("{Space}\n"), dir.path().string());
    Machine m(fe, true);
    Simulation sim = simulationOf(slope400x120, 12, true);
    RandomGenerator random;
    RunScreen screen(m, settingsFor(c.monitor));
    screen.setUp("SLOPE.DAT", sim);
    runSimulation(sim, random, screen);
    screen.endOfRun(sim);
    // Writes the closing snapshot, 0002. It must come after endOfRun, which switches to the text
    // screen; a text screen gets no PNG.
    fe.ended(m, 0);
    // 0001: the run screen at the prompt; 0002: the text screen at the end.
    EXPECT_EQ(slurp(dir.path() / "0001.attr").substr(0, 9), c.attr);
    EXPECT_EQ(pngSize(dir.path() / "0001.png"), std::make_pair(c.width, c.height));
    EXPECT_EQ(snapshotRow(dir.path() / "0001.txt", 4), c.prompt);
    EXPECT_EQ(slurp(dir.path() / "0002.attr").substr(0, 11), "mode text80");
    EXPECT_FALSE(fs::exists(dir.path() / "0002.png"));
    EXPECT_TRUE(fs::exists(dir.path() / "speaker.log"));
    EXPECT_GT(static_cast<int>(sim.analysis.passCount), 0);
    // The picture is copied to the build folder so it can be looked at after the test. Overwriting
    // is needed because copy_file otherwise reports an error when the file is there from an
    // earlier run.
    const fs::path review = fs::path(ROCKSIM_BINARY_DIR) / "display-review" / (std::string("run-") + c.name);
    fs::create_directories(review);
    fs::copy_file(dir.path() / "0001.png", review / "0001.png", fs::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace rs
