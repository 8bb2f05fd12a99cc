// A short run over any slope data file on the run screen, as the interactive program shows it: the first byte
// gives the number of rocks (1 to 4) and the monitor class, the second the sphere's diameter (0.5 to 4 ft);
// the rest is the file. The slope is drawn, the rocks roll with animation and the end-of-run prompt is
// answered. Every input must end with the run finished or with a numbered error of the set-up, the drawing
// or the rock's path (5, 6, 9, 11, 62); a hang is a finding too (libFuzzer's time limit).
#include "display/run_screen.h"
#include "engine/run.h"
#include "engine/simulation.h"
#include "files/slope_file.h"
#include "fuzz_check.h"
#include "platform/machine.h"

using namespace rs;
using fuzz::KeysOnly;
using fuzz::OutOfKeys;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int rockCount = 1 + data[0] % 4;
  const MonitorClass monitor = static_cast<MonitorClass>(1 + (data[0] / 4) % 3);
  const Single diameter = Ext(1 + data[1] % 8) * sgl(0.5);
  KeysOnly frontEnd;
  Machine m(frontEnd, true);
  Simulation sim;
  RunChoice choice;
  choice.rock.diameter = diameter;
  choice.rockCount = rockCount;
  choice.animate = true;
  RandomGenerator random;
  try {
    SlopeFileReader reader = SlopeFileReader::fromBytes(fuzz::bytesOf(data + 2, size - 2));
    SlopeFileSource source(reader);
    setUpRun(sim, source, choice);
    RunScreen screen(m, DisplaySettings::forMonitor(monitor, "FUZZ.DAT"));
    screen.setUp("FUZZ.DAT", sim);
    runSimulation(sim, random, screen);
    FUZZ_CHECK(sim.rockState.rockIndex == rockCount);
    FUZZ_CHECK(sim.analysis.passCount <= rockCount);
    int heightCount = 0, speedCount = 0;
    for (int c : sim.analysis.heightHistogram) heightCount += c;
    for (int c : sim.analysis.speedHistogram) speedCount += c;
    FUZZ_CHECK(heightCount == sim.analysis.passCount && speedCount == sim.analysis.passCount);
    m.keys().push(Key::character(' '));
    screen.endOfRun(sim);
  } catch (const RunError& e) {
    FUZZ_EXPECT_CODE(e, err::IllegalFunctionCall, err::Overflow, err::SubscriptOutOfRange, err::DivisionByZero,
                     err::InputPastEnd);
  } catch (const OutOfKeys&) {
    FUZZ_CHECK(!"the end-of-run prompt did not take the space bar");
  }
  return 0;
}
