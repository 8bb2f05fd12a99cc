// The run screen as it stands after its set-up: the screen and colours of each monitor class, the slope
// outline and ground at the pixels the drawing's formulas give, axes, ticks, cell marks and numbers, the
// analysis marker, the height and distance labels, the legend, and the demonstration's changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "display/run_screen.h"
#include "display/slope_picture.h"
#include "display_fixture.h"
#include "engine/run.h"
#include "platform/snapshot.h"

namespace rs {
namespace {

using namespace rs::test;

// A run screen set up over a slope on one monitor class.
struct SetUpScreen {
  SetUpScreen(MonitorClass monitor, const std::string& slope, const RunScreenVariant& variant = {},
              const std::string& fileName = "SLOPE.DAT")
      : m(fe, true), sim(simulationOf(slope)), screen(m, settingsFor(monitor), variant) {
    screen.setUp(fileName, sim);
  }
  const GraphicsScreen& g() const { return *m.graphicsOrNull(); }
  int pixel(int x, int y) const { return g().pixel(x, y); }
  // Writes the picture for a look at it.
  void keep(const std::string& name) const {
    const std::string dir = std::string(ROCKSIM_BINARY_DIR) + "/display-review/" + name;
    std::filesystem::create_directories(dir);
    writeSnapshot(m, dir, 1);
  }

  ScriptedFrontEnd fe{timeRuns};
  Machine m;
  Simulation sim;
  RunScreen screen;
};

TEST(SlopeScales, FitTheTighterOfHeightAndWidth) {
  const SlopeScales wide = slopeScales(simulationOf(slope400x120).slope);
  EXPECT_EQ(wide.lowestY, 0);
  EXPECT_EQ(wide.profileHeight, 120);
  EXPECT_EQ(wide.pixelsPerFootY.value(), 0.635f);  // 635 / (400 × 2.5) is tighter than 165 / 120
  EXPECT_EQ(wide.pixelsPerFootX.value(), static_cast<float>(0.635f * 2.5L));
  const SlopeScales high = slopeScales(simulationOf(slope100x200).slope);
  EXPECT_EQ(high.profileHeight, 200);
  EXPECT_EQ(high.pixelsPerFootY.value(), 0.825f);  // 165 / 200 is tighter than 635 / 250
  EXPECT_EQ(high.pixelsPerFootX.value(), static_cast<float>(0.825f * 2.5L));
}

TEST(SlopeScales, LowestPointAboveTheTopCountsAndAFlatSlopeDividesByZero) {
  // startYHigh 50 lies below the first cell's beginning; the lowest point is the cells' 20.
  Simulation sim = simulationOf("1,5,40,50\r\n1,.5,.8,.35,0,60,100,20\r\n");
  const SlopeScales s = slopeScales(sim.slope);
  EXPECT_EQ(s.lowestY, 20);
  EXPECT_EQ(s.profileHeight, 30);
  // Nothing below startYHigh: no height to scale.
  Simulation flat = simulationOf("1,5,0,10\r\n1,.5,.8,.35,0,10,100,10\r\n");
  EXPECT_EQ(errorCode([&] { slopeScales(flat.slope); }), err::DivisionByZero);
  ScriptedFrontEnd fe{timeRuns};
  Machine m(fe, true);
  RunScreen screen(m, settingsFor(MonitorClass::EgaVga));
  EXPECT_EQ(errorCode([&] { screen.setUp("FLAT.DAT", flat); }), err::DivisionByZero);
}

struct ClassCase {
  MonitorClass monitor;
  const char* name;
  int mode, width, height;
  Rgb background, outline, ground, trace, rock;
};

const Rgb black{0, 0, 0}, blue{0, 0, 0xAA}, green{0, 0xAA, 0}, brown{0xAA, 0x55, 0}, lightGreen{0x55, 0xFF, 0x55},
    white{0xFF, 0xFF, 0xFF};

TEST(RunScreenSetUp, ScreenAndColoursOfEachMonitorClass) {
  for (const ClassCase& c : {
           ClassCase{MonitorClass::Monochrome, "mono", 2, 640, 200, black, white, black, white, white},
           ClassCase{MonitorClass::Cga, "cga", 1, 320, 200, blue, green, green, white, brown},
           ClassCase{MonitorClass::EgaVga, "ega", 9, 640, 350, black, white, blue, lightGreen, brown},
       }) {
    SCOPED_TRACE(c.name);
    SetUpScreen s(c.monitor, slope400x120);
    s.keep(std::string("setup-") + c.name);
    EXPECT_EQ(s.m.screenMode(), c.mode);
    EXPECT_EQ(s.g().width(), c.width);
    EXPECT_EQ(s.g().height(), c.height);
    EXPECT_EQ(s.g().rgbOf(0), c.background);
    // The level end of the slope at the right edge, design row 86: the outline, sky above, ground below.
    const int right = c.width - 1;
    const int row = cint(86 * Ext(settingsFor(c.monitor).yScale));
    EXPECT_EQ(s.g().rgbOf(s.pixel(right, row)), c.outline);
    EXPECT_EQ(s.pixel(right, row - 1), 0);
    EXPECT_EQ(s.g().rgbOf(s.pixel(right, row + 1)), c.ground);
    // Deep in the ground near the left: design position (20, 160).
    const DisplaySettings ds = settingsFor(c.monitor);
    EXPECT_EQ(s.g().rgbOf(s.pixel(cint(20 * Ext(ds.xScale)), cint(160 * Ext(ds.yScale)))), c.ground);
    // The rocks: every frame pixel of the shape in one colour.
    EXPECT_EQ(s.g().rgbOf(s.screen.frames()[0].at(0, 3)), c.rock);
    // The trace: the first point of a run, at the top row of the first rock's frame box.
    RecordingDisplay calls;
    Simulation twin = s.sim;
    RandomGenerator twinRandom;
    PlacedDisplay placed(calls, twin, s.screen.runOptions());
    runSimulation(twin, twinRandom, placed);
    ASSERT_FALSE(calls.points.empty());
    RandomGenerator random;
    runSimulation(s.sim, random, s.screen);
    EXPECT_EQ(s.g().rgbOf(s.pixel(calls.points[0].x, calls.points[0].y)), c.trace);
  }
}

TEST(RunScreenSetUp, TheEngineGetsTheScalesAndTheVariantsFramePlacement) {
  for (const RunScreenVariant& v : {RunScreenVariant{}, demonstrationRunScreen}) {
    SetUpScreen s(MonitorClass::EgaVga, slope400x120, v);
    const RunOptions o = s.screen.runOptions();
    ASSERT_TRUE(o.screen.has_value());
    EXPECT_EQ(o.screen->pixelsPerFootY.value(), 0.635f);
    EXPECT_EQ(o.screen->pixelsPerFootX.value(), s.screen.scales().pixelsPerFootX.value());
    EXPECT_EQ(o.screen->xScale.value(), 1.0f);
    EXPECT_EQ(o.screen->yScale.value(), 1.75f);
    EXPECT_EQ(o.screen->edgeXOffset.value(), -2.0f);
    EXPECT_EQ(o.screen->traceXOffset.value(), -1.0f);
    EXPECT_EQ(o.demonstrationPlacement, v.demonstrationPlacement);
  }
  EXPECT_TRUE(demonstrationRunScreen.demonstrationPlacement);
}

TEST(RunScreenSetUp, CgaColourMapping) {
  SetUpScreen s(MonitorClass::Cga, slope400x120);
  EXPECT_EQ(s.g().paletteColourOf(0), 1);   // blue background
  EXPECT_EQ(s.g().paletteColourOf(1), 6);   // brown rocks, cell marks, legend box
  EXPECT_EQ(s.g().paletteColourOf(2), 2);   // green outline and ground
  EXPECT_EQ(s.g().paletteColourOf(3), 15);  // white trace and text
}

// The outline's ends for the 400 ft by 120 ft slope: first point (0, 100) on design (12, 23), last point
// (400, 0) on design (647, 86), beyond the screen; the level extension ends at the last pixel column.
TEST(SlopeOutline, EndsOfTheWideSlope) {
  {
    SCOPED_TRACE("EGA/VGA: rows × 1.75, 86 × 1.75 = 150.5 rounds to 150");
    SetUpScreen s(MonitorClass::EgaVga, slope400x120);
    // From the top of the axis (12, 17.5 -> 18) down the axis to (12, 23 × 1.75 = 40.25 -> 40), then away
    // from the axis: column 13 has sky above row 40 and ground below it.
    EXPECT_EQ(s.pixel(12, 18), 15);
    EXPECT_EQ(s.pixel(12, 17), 0);
    EXPECT_EQ(s.pixel(13, 40), 15);
    EXPECT_EQ(s.pixel(13, 39), 0);
    EXPECT_EQ(s.pixel(13, 41), 1);
    // The first cell ends at design (488, 86): pixel (488, 150); the rest is level at row 150.
    EXPECT_EQ(s.pixel(488, 150), 15);
    for (int x : {489, 560, 600, 639}) {
      EXPECT_EQ(s.pixel(x, 150), 15) << x;
      EXPECT_EQ(s.pixel(x, 149), 0) << x;
    }
  }
  {
    SCOPED_TRACE("monochrome: design rows and columns as they are");
    SetUpScreen s(MonitorClass::Monochrome, slope400x120);
    EXPECT_EQ(s.pixel(13, 23), 1);
    EXPECT_EQ(s.pixel(13, 22), 0);
    EXPECT_EQ(s.pixel(13, 24), 0);  // no ground fill on the monochrome screen
    EXPECT_EQ(s.pixel(488, 86), 1);
    EXPECT_EQ(s.pixel(639, 86), 1);
    EXPECT_EQ(s.pixel(639, 85), 0);
    EXPECT_EQ(s.pixel(639, 87), 0);
  }
  {
    SCOPED_TRACE("CGA: from the left edge at the first cell's height; columns × 0.5");
    SetUpScreen s(MonitorClass::Cga, slope400x120);
    EXPECT_EQ(s.pixel(0, 23), 2);
    EXPECT_EQ(s.pixel(0, 22), 0);
    EXPECT_EQ(s.pixel(6, 23), 2);  // design column 12
    EXPECT_EQ(s.pixel(6, 22), 0);
    EXPECT_EQ(s.pixel(244, 86), 2);  // design (488, 86)
    EXPECT_EQ(s.pixel(319, 86), 2);
    EXPECT_EQ(s.pixel(319, 85), 0);
  }
}

// The 100 ft by 200 ft slope: the ditch at (50, 0) lies on the baseline, so the ground left and right of
// it are two regions; the last cell ends on design row 142, more than two rows above the lowest point, and
// the right part gets its own fill.
TEST(GroundFill, TwoPartsWhenTheLastCellEndsAboveTheLowestPoint) {
  SetUpScreen s(MonitorClass::EgaVga, slope100x200);
  // The ditch: design (115, 175) -> pixel (115, 306.25 -> 306), on the baseline at row 306.
  EXPECT_EQ(s.pixel(115, 306), 15);
  EXPECT_EQ(s.pixel(115, 305), 15);
  // The last cell's end: design (218, 142) -> (218, 248.5 -> 248), then level to the right edge.
  EXPECT_EQ(s.pixel(218, 248), 15);
  EXPECT_EQ(s.pixel(639, 248), 15);
  EXPECT_EQ(s.pixel(639, 247), 0);
  // Ground left of the ditch (design (20, 160)) and right of it (design (600, 165)).
  EXPECT_EQ(s.pixel(20, 280), 1);
  EXPECT_EQ(s.pixel(100, 300), 1);
  EXPECT_EQ(s.pixel(600, 289), 1);
  EXPECT_EQ(s.pixel(638, 304), 1);  // the second seed
  EXPECT_EQ(s.pixel(130, 300), 1);
  // Sky above the rising cell and over the ditch.
  EXPECT_EQ(s.pixel(150, 250), 0);
  EXPECT_EQ(s.pixel(600, 240), 0);
  s.keep("ditch-ega");

  // CGA has no baseline: the ground below the ditch joins both parts, all green.
  SetUpScreen c(MonitorClass::Cga, slope100x200);
  EXPECT_EQ(c.pixel(10, 160), 2);
  EXPECT_EQ(c.pixel(300, 165), 2);
  EXPECT_EQ(c.pixel(57, 190), 2);
  EXPECT_EQ(c.pixel(75, 140), 0);
  c.keep("ditch-cga");
}

TEST(AxesAndTicks, TicksEveryTenFeetAndNoneOnCga) {
  SetUpScreen s(MonitorClass::EgaVga, slope400x120);
  // Baseline at row 175 × 1.75 = 306.25 -> 306, from the axis to the right edge.
  EXPECT_EQ(s.pixel(12, 306), 15);
  EXPECT_EQ(s.pixel(639, 306), 15);
  EXPECT_EQ(s.pixel(11, 306), 0);
  // Distance tick 1: design column CINT(10 × 1.5875 + 10) = 26, pixel 26 - 2 = 24, rows 302.75 -> 303 to
  // 309.75 -> 310.
  for (int y = 303; y <= 310; ++y) EXPECT_EQ(s.pixel(24, y), 15) << y;
  EXPECT_EQ(s.pixel(24, 302), 1);  // ground above the baseline
  EXPECT_EQ(s.pixel(24, 311), 0);
  // Height tick 1: row CINT((10 × 0.635 + 10) × 1.75) = CINT(28.6125) = 29, columns 10 to 14.
  for (int x = 10; x <= 14; ++x) EXPECT_EQ(s.pixel(x, 29), 15) << x;
  EXPECT_EQ(s.pixel(9, 29), 0);
  EXPECT_EQ(s.pixel(10, 28), 0);
  // Twelve height ticks: the last at CINT((120 × 0.635 + 10) × 1.75) = CINT(150.85) = 151.
  EXPECT_EQ(s.pixel(10, 151), 15);

  // The demonstration's height ticks lie two design rows higher: CINT((6.35 + 8) × 1.75) = 25.
  SetUpScreen d(MonitorClass::EgaVga, slope400x120, demonstrationRunScreen);
  EXPECT_EQ(d.pixel(10, 25), 15);
  EXPECT_EQ(d.pixel(10, 29), 0);

  // On CGA neither axis nor ticks: left of the slope's start there is only the outline's level start.
  SetUpScreen c(MonitorClass::Cga, slope400x120);
  EXPECT_EQ(c.pixel(5, 29), 2);  // ground, not a tick
  EXPECT_EQ(c.pixel(5, 15), 0);  // sky where the axis would be on the other screens
  EXPECT_EQ(c.pixel(6, 200 - 1), 2);
}

TEST(CellMarks, MarksAtCellEndsAndNumbersForWideCellsOnly) {
  {
    SCOPED_TRACE("EGA/VGA");
    SetUpScreen s(MonitorClass::EgaVga, slope400x120);
    // Cell 1 ends at design column 488; the mark is at 488 - 1 and 488, from row CINT(89 × 1.75) = 156
    // down to CINT(155.75 + 10) = 166 (py = CINT(120 × 0.635 + 13) = 89), in brown over the ground.
    for (int y = 156; y <= 166; ++y) {
      EXPECT_EQ(s.pixel(487, y), 6) << y;
      EXPECT_EQ(s.pixel(488, y), 6) << y;
    }
    EXPECT_EQ(s.pixel(486, 160), 1);
    EXPECT_EQ(s.pixel(489, 160), 1);
    EXPECT_EQ(s.pixel(487, 167), 1);
    // Numbers in text row INT(89 / 8) + 2 = 13: cell 1 (middle column CINT(300 × 1.5875 / 16) = 30) at
    // column 32, cell 3 (column 68) at 70. Cell 2 is 15.875 design columns wide, cell 4's middle (column 77)
    // lies beyond 75: neither gets a number.
    EXPECT_EQ(gridRow(s.m, 13), std::string(31, ' ') + "1" + std::string(37, ' ') + "3" + std::string(10, ' '));
    // Cell 2's mark: design column CINT(310 × 1.5875 + 12) = 504, pixels 503 and 504.
    EXPECT_EQ(s.pixel(503, 160), 6);
    EXPECT_EQ(s.pixel(504, 160), 6);
  }
  {
    SCOPED_TRACE("CGA: number columns × 0.5");
    SetUpScreen s(MonitorClass::Cga, slope400x120);
    // Cell 1 at CINT(32 × 0.5) = 16, cell 3 at CINT(70 × 0.5) = 35.
    EXPECT_EQ(gridRow(s.m, 13), std::string(15, ' ') + "1" + std::string(18, ' ') + "3" + std::string(5, ' '));
    // Mark at CINT(488 × 0.5) = 244 and 245 (no trace offset on CGA), rows 89 to 99.
    EXPECT_EQ(s.pixel(244, 89), 1);
    EXPECT_EQ(s.pixel(245, 99), 1);
    EXPECT_EQ(s.pixel(246, 95), 2);
  }
  {
    SCOPED_TRACE("low cells: the design row 178 against 160 × yScale");
    // Mono: 178 > 160, the marks go below the baseline, rows 176 to 182, and the numbers to row 24.
    SetUpScreen m(MonitorClass::Monochrome, slope100x200);
    for (int y = 176; y <= 182; ++y) {
      EXPECT_EQ(m.pixel(115, y), 1) << y;
      EXPECT_EQ(m.pixel(116, y), 1) << y;
    }
    EXPECT_EQ(m.pixel(116, 183), 0);
    EXPECT_EQ(gridText(m.m, 24, 8, 1), "1");
    // EGA/VGA: 178 is not above 160 × 1.75 = 280, so the mark runs from CINT(178 × 1.75) = 312 (311.5 to
    // even) to CINT(321.5) = 322, where the distance label's text row 24 (pixel rows 322 to 335) covers it.
    SetUpScreen e(MonitorClass::EgaVga, slope100x200);
    EXPECT_EQ(e.pixel(114, 311), 0);
    for (int y = 312; y <= 321; ++y) {
      EXPECT_EQ(e.pixel(114, y), 6) << y;
      EXPECT_EQ(e.pixel(115, y), 6) << y;
    }
    EXPECT_EQ(e.pixel(114, 322), 0);
    EXPECT_EQ(gridText(e.m, 24, 14, 3), "\x1b 1");  // the distance label's blank over the mark's last row
  }
}

TEST(AnalysisMarker, MarkerAndLabelAboveTheSurface) {
  // analysisX 250 on the first cell, surface 16.67 ft: design column 409 (text column 51), design row 70
  // (text row 8).
  {
    SetUpScreen s(MonitorClass::EgaVga, slope400x120);
    EXPECT_EQ(gridText(s.m, 7, 51, 3), " \x19 ");
    EXPECT_EQ(gridText(s.m, 5, 50, 6), " 250' ");
    EXPECT_EQ(gridText(s.m, 5, 49, 1), " ");
  }
  {
    // CGA: the marker at CINT(51 × 0.5 + 1) = CINT(26.5) = 26, the label at CINT(24.5) = 24.
    SetUpScreen s(MonitorClass::Cga, slope400x120);
    EXPECT_EQ(gridText(s.m, 7, 25, 3), " \x19 ");
    EXPECT_EQ(gridText(s.m, 5, 23, 7), "  250' ");
    // The demonstration draws the marker but no label on CGA.
    SetUpScreen d(MonitorClass::Cga, slope400x120, demonstrationRunScreen);
    EXPECT_EQ(gridText(d.m, 7, 26, 1), "\x19");
    EXPECT_EQ(gridRow(d.m, 5), std::string(40, ' '));
    SetUpScreen de(MonitorClass::EgaVga, slope400x120, demonstrationRunScreen);
    EXPECT_EQ(gridText(de.m, 5, 50, 5), " 250'");
  }
}

TEST(AnalysisMarker, BeyondTheEightiethColumnAnArrowPointsRight) {
  // analysisX 398: design column CINT(398 × 1.5875 + 12) = 644, text column 80; surface 0, design row 80,
  // text row 10.
  const std::string slope = slopeWithAnalysisAt(398);
  SetUpScreen s(MonitorClass::EgaVga, slope);
  EXPECT_EQ(gridText(s.m, 9, 77, 4), " -\x1a ");
  EXPECT_EQ(gridText(s.m, 7, 76, 5), " 398'");
  // CGA: from column 39 of 40, so the blank after the arrow goes to the next row; the label at 36.
  SetUpScreen c(MonitorClass::Cga, slope);
  EXPECT_EQ(gridText(c.m, 9, 39, 2), "-\x1a");
  EXPECT_EQ(gridText(c.m, 7, 36, 5), " 398'");
}

// A marker or label that would fall outside the text grid (near the top, or left of column 1) is written at
// the nearest row and column of the grid instead of ending the run (on row 1 the label then covers the
// marker, as any later text covers an earlier one).
TEST(AnalysisMarker, KeptInsideTheGridNearItsEdges) {
  // analysisX 10: surface 96.7 ft, design row 19, text row 2: the label would go to row -1.
  for (MonitorClass monitor : {MonitorClass::EgaVga, MonitorClass::Cga}) {
    SCOPED_TRACE(static_cast<int>(monitor));
    Simulation sim = simulationOf(slopeWithAnalysisAt(10));
    ScriptedFrontEnd fe{timeRuns};
    Machine m(fe, true);
    RunScreen screen(m, settingsFor(monitor));
    EXPECT_EQ(errorCode([&] { screen.setUp("A.DAT", sim); }), 0);
    EXPECT_EQ(gridText(m, 1, 1, 5), monitor == MonitorClass::Cga ? " 10' " : "  10'");
  }
  // analysisX -10: left of the slope, text column -1: the marker would go to column 0, the label to -2.
  Simulation sim = simulationOf(slopeWithAnalysisAt(-10));
  ScriptedFrontEnd fe{timeRuns};
  Machine m(fe, true);
  RunScreen screen(m, settingsFor(MonitorClass::EgaVga));
  EXPECT_EQ(errorCode([&] { screen.setUp("A.DAT", sim); }), 0);
  // Both in column 1 (the height label, written down column 1 afterwards, covers the marker).
  int labelRow = 0;
  for (int row = 1; row <= 25; ++row)
    if (gridText(m, row, 1, 4) == "-10'") labelRow = row;
  EXPECT_GT(labelRow, 0);
}

TEST(SlopeLabels, HeightAndDistanceOnEveryScreenButCgaAndInTheDemonstrationOnCgaToo) {
  // Height: the up arrow, " 100", " FEET " (11 characters) down column 1 from row CINT(12 - 5 + 1) = 8.
  // Distance: the left arrow, " 400", " FEET ", the right arrow (12) in row 24 from CINT(20 - 6) = 14.
  const std::string height = "\x18 100 FEET ";
  const std::string distance = "\x1b 400 FEET \x1a";
  auto column1 = [](const Machine& m, int from, int to) {
    std::string s;
    for (int r = from; r <= to; ++r) s += gridText(m, r, 1, 1);
    return s;
  };
  for (MonitorClass monitor : {MonitorClass::Monochrome, MonitorClass::EgaVga}) {
    SetUpScreen s(monitor, slope400x120);
    EXPECT_EQ(column1(s.m, 7, 19), " " + height + " ");
    EXPECT_EQ(gridText(s.m, 24, 13, 14), " " + distance + " ");
  }
  SetUpScreen c(MonitorClass::Cga, slope400x120);
  EXPECT_EQ(column1(c.m, 1, 25), std::string(25, ' '));
  EXPECT_EQ(gridRow(c.m, 24), std::string(40, ' '));
  // The demonstration on CGA: the height label in column 1 and the distance label from CINT(10 - 6) = 4.
  SetUpScreen d(MonitorClass::Cga, slope400x120, demonstrationRunScreen);
  EXPECT_EQ(column1(d.m, 7, 19), " " + height + " ");
  EXPECT_EQ(gridText(d.m, 24, 3, 14), " " + distance + " ");
  d.keep("demo-cga");
  SetUpScreen de(MonitorClass::EgaVga, slope400x120, demonstrationRunScreen);
  EXPECT_EQ(column1(de.m, 7, 19), " " + height + " ");
  EXPECT_EQ(gridText(de.m, 24, 13, 14), " " + distance + " ");
  de.keep("demo-ega");
}

TEST(SlopeLabels, DrawnFirstTheyGiveWayToTheCellNumbersAndOnCgaToTheGround) {
  // The ditch slope's cell 2 has its number in row 24, column 21, inside the distance label
  // (the left arrow, " 100 FEET ", the right arrow from column 14).
  SetUpScreen interactive(MonitorClass::EgaVga, slope100x200);
  EXPECT_EQ(gridText(interactive.m, 24, 14, 12), "\x1b 100 FEET \x1a");
  SetUpScreen demo(MonitorClass::EgaVga, slope100x200, demonstrationRunScreen);
  EXPECT_EQ(gridText(demo.m, 24, 14, 12), "\x1b 100 F2ET \x1a");

  // On CGA the labels drawn first lie in the ground, which is painted over them: in the bottom text row
  // (pixel rows 184 to 191) only ground colour remains, though the text grid holds the label.
  auto colours = [](const SetUpScreen& s) {
    std::set<int> out;
    for (int y = 184; y <= 191; ++y)
      for (int x = 24; x < 24 + 12 * 8; ++x) out.insert(s.pixel(x, y));
    return out;
  };
  SetUpScreen first(MonitorClass::Cga, slope400x120, demonstrationRunScreen);
  EXPECT_EQ(gridText(first.m, 24, 4, 12), "\x1b 400 FEET \x1a");
  EXPECT_EQ(colours(first), (std::set<int>{2}));
  RunScreenVariant last = demonstrationRunScreen;
  last.labelsFirst = false;
  SetUpScreen after(MonitorClass::Cga, slope400x120, last);
  EXPECT_EQ(gridText(after.m, 24, 4, 12), "\x1b 400 FEET \x1a");
  EXPECT_EQ(colours(after), (std::set<int>{0, 3}));
}

// A rock heavier than any 32-bit integer: the weight in the plain number form, never a wrapped value.
TEST(Legend, WeightOfABigRockInThePlainNumberForm) {
  for (MonitorClass monitor : {MonitorClass::Monochrome, MonitorClass::Cga, MonitorClass::EgaVga}) {
    SCOPED_TRACE(static_cast<int>(monitor));
    ScriptedFrontEnd fe{timeRuns};
    Machine m(fe, true);
    Simulation sim = simulationOf(slope400x120);
    computeRockProperties(sim.rock, 300);  // 300 ft at 165 lb/ft³: 2332460800 lb
    RunScreen screen(m, settingsFor(monitor));
    screen.setUp("SLOPE.DAT", sim);
    EXPECT_EQ(gridText(m, 20, 4, 8), " 300 FT.");
    EXPECT_EQ(gridText(m, 21, 4, 18), " 2.332461E+09 LBS.");
  }
}

TEST(Legend, RockSizeAndWeightInTheirBox) {
  for (MonitorClass monitor : {MonitorClass::Monochrome, MonitorClass::Cga, MonitorClass::EgaVga}) {
    SCOPED_TRACE(static_cast<int>(monitor));
    SetUpScreen s(monitor, slope400x120);
    EXPECT_EQ(gridText(s.m, 20, 3, 8), "  2 FT. ");
    EXPECT_EQ(gridText(s.m, 21, 3, 10), "  691 LBS.");
  }
  // The box: on EGA/VGA rows CINT(150 × 1.75) = 262 (262.5 to even) to 294, in the line colour, cleared
  // inside; on CGA (22, 150)-(114, 168) unscaled, in the panel colour.
  SetUpScreen e(MonitorClass::EgaVga, slope400x120);
  EXPECT_EQ(e.pixel(22, 262), 15);
  EXPECT_EQ(e.pixel(114, 294), 15);
  EXPECT_EQ(e.pixel(60, 262), 15);
  EXPECT_EQ(e.pixel(60, 261), 1);
  EXPECT_EQ(e.pixel(100, 264), 0);
  EXPECT_EQ(e.pixel(21, 280), 1);
  SetUpScreen c(MonitorClass::Cga, slope400x120);
  EXPECT_EQ(c.pixel(22, 150), 1);
  EXPECT_EQ(c.pixel(114, 168), 1);
  EXPECT_EQ(c.pixel(100, 151), 0);
  EXPECT_EQ(c.pixel(115, 160), 2);
}

}  // namespace
}  // namespace rs
