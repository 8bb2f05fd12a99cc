// Any DISSAT.DAT under a run: the settings read from the input drive the run screen of a three-cell slope
// (screen mode, scales, offsets, colours), a rock rolls with animation and the end-of-run prompt is
// answered. The interactive program reads the file back at every display of the menu and runs with what it
// holds, so a file changed by hand must end either with the run or with a numbered error (5 for a screen
// mode, colour or position the screen has not, 6 for a value beyond 16 bits, 11, 62 for missing items).
#include "display/run_screen.h"
#include "engine/run.h"
#include "engine/simulation.h"
#include "files/display_settings.h"
#include "fuzz_check.h"
#include "platform/machine.h"
#include "support/slopes.h"

using namespace rs;
using fuzz::KeysOnly;
using fuzz::OutOfKeys;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeysOnly frontEnd;
  Machine m(frontEnd, true);
  Simulation sim;
  RunChoice choice;
  choice.rock.diameter = 2;
  choice.rockCount = 1;
  choice.animate = true;
  RandomGenerator random;
  try {
    const DisplaySettings settings = parseDisplaySettings(fuzz::bytesOf(data, size));
    test::SlopeInCode source(test::threeCellSlope);
    setUpRun(sim, source, choice);
    RunScreen screen(m, settings);
    screen.setUp("THREE.DAT", sim);
    runSimulation(sim, random, screen);
    m.keys().push(Key::character(' '));
    screen.endOfRun(sim);
  } catch (const RunError& e) {
    FUZZ_EXPECT_CODE(e, err::IllegalFunctionCall, err::Overflow, err::DivisionByZero, err::InputPastEnd);
  } catch (const OutOfKeys&) {
    FUZZ_CHECK(!"the end-of-run prompt did not take the space bar");
  }
  return 0;
}
