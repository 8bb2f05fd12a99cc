#include "shell/dialogs.h"

#include "platform/entry.h"
#include "screens/steps.h"

namespace rs {

namespace {

// Typed entries show the cursor while the user types.
Ext enterNumber(Machine& m, int row, int col, std::string_view prompt) {
  m.locate(row, col);
  m.showCursor(true);
  Ext v = inputNumber(m, prompt);
  m.showCursor(false);
  return v;
}

int16_t enterWholeNumber(Machine& m, int row, int col, std::string_view prompt) {
  m.locate(row, col);
  m.showCursor(true);
  int16_t v = inputInteger(m, prompt);
  m.showCursor(false);
  return v;
}

void sphereDiameter(Machine& m, RockSpec& rock) {
  withStep(step::sphereSize, [&] {
    const Single diameter = enterNumber(m, 13, 5, "ENTER DIAMETER OF THE ROCK (FEET) ");
    computeRockProperties(rock, diameter);
  });
}

}  // namespace

bool askYes(Machine& m) { return m.waitKey().isLetter('Y'); }

void defaultsScreen(Machine& m, Simulation& sim) {
  withStep(step::defaultsScreen, [&] {
    m.cls();
    m.write(5, 23, "ZEMR ASSUMES THE FOLLOWING VALUES");
    m.write(10, 10, "1.  Number of Simulated Rocks To Be Rolled = 100");
    m.write(12, 10, "2.  Rocks Are  SPHERICAL        ROCK DENSITY = 165 LBS./CU.FT.");
    m.write(14, 10, "3.  Starting Velocities:      X = 1   ,   Y = -1");
    m.write(20, 16, "DO YOU WISH TO CHANGE ANY OF THESE VALUES (Y/N)?");
  });
  if (askYes(m)) {
    changeValuesDialog(m, sim);
  } else {
    sphereSizeQuestion(m, sim);
  }
}

void changeValuesDialog(Machine& m, Simulation& sim) {
  withStep(step::changeValues, [&] {
    RunSettings& run = sim.settings;
    ItemSink& out = m.out();
    do {
      m.cls();
      m.write(3, 20, "CHANGE DEFAULT VALUES FOR ROCK CONSTANTS");

      m.locate(8, 5);
      out.text("NUMBER OF ROCKS TO BE ROLLED =").number(static_cast<int>(run.rockCount)).text("   CHANGE (Y/N)?");
      if (askYes(m)) run.rockCount = enterWholeNumber(m, 9, 5, "ENTER THE NEW NUMBER OF SIMULATION ROCKS");

      m.locate(11, 5);
      out.text("CURRENT Starting Velocities Are:   X =")
          .number(run.startVX)
          .text("Y =")
          .number(run.startVY)
          .text("     CHANGE (Y/N)?");
      if (askYes(m)) {
        run.startVX = enterNumber(m, 12, 5, "ENTER NEW  X  VELOCITY");
        run.startVY = enterNumber(m, 13, 5, "ENTER NEW  Y  VELOCITY");
      }

      m.locate(15, 5);
      out.text("Rock Density =").number(static_cast<int>(sim.rock.density)).text("LBS./CU.FT.     CHANGE (Y/N)?");
      if (askYes(m)) sim.rock.density = enterWholeNumber(m, 16, 5, "ENTER NEW ROCK DENSITY IN LBS./CU.FT.");

      m.write(21, 24, "ARE THESE CHANGES CORRECT (Y/N)?");
    } while (!askYes(m));
    shapeDialog(m, sim);
  });
}

void shapeDialog(Machine& m, Simulation& sim) {
  do {
    withStep(step::shapeDialog, [&] {
      m.cls();
      m.write(7, 5, "PRESS The Correct Number For THE ROCK'S SHAPE");
      sim.rock.shape = enterWholeNumber(m, 9, 5, "1 = Disk,  2 = Cylinder,  3 = Sphere     SHAPE = ");
      if (sim.rock.shape < 0 || sim.rock.shape > 255) raise(err::IllegalFunctionCall);
    });
    sizeQuestions(m, sim);
    m.write(20, 24, "ARE THESE VALUES CORRECT (Y/N)?");
  } while (!askYes(m));
}

void sizeQuestions(Machine& m, Simulation& sim) {
  RockSpec& rock = sim.rock;
  switch (static_cast<int>(rock.shape)) {
    case shapeDisk:
      withStep(step::diskSize, [&] {
        const Single diameter = enterNumber(m, 13, 5, "ENTER DIAMETER FOR DISK (FEET) ");
        const Single thickness = enterNumber(m, 15, 5, "ENTER THE THICKNESS FOR DISK (FEET) ");
        computeRockProperties(rock, diameter, thickness);
      });
      break;
    case shapeCylinder:
      withStep(step::cylinderSize, [&] {
        const Single diameter = enterNumber(m, 13, 5, "ENTER THE DIAMETER FOR CYLINDER (FEET) ");
        const int length = enterWholeNumber(m, 15, 5, "ENTER THE LENGTH FOR CYLINDER (FEET) ");
        computeRockProperties(rock, diameter, Single(), length);
      });
      break;
    case shapeSphere: sphereDiameter(m, rock); break;
    default: break;  // no size questions for other shape numbers
  }
}

void sphereSizeQuestion(Machine& m, Simulation& sim) {
  m.cls();
  sphereDiameter(m, sim.rock);
}

}  // namespace rs
