// A short run over any slope data file: the first byte gives the number of rocks (1 to 4) and the second the
// sphere's diameter (0.5 to 4 ft); the rest is the file. The run is computed with the screen positions of an
// EGA/VGA screen and with animation, as the interactive program runs it. Every input must end with the run
// finished or with a numbered error of the set-up or the rock's path (5, 6, 9, 11, 62); a hang is a finding
// too (libFuzzer's time limit).
#include <algorithm>

#include "engine/run.h"
#include "engine/simulation.h"
#include "files/slope_file.h"
#include "fuzz_check.h"

using namespace rs;

namespace {

// Checks that every place the engine hands over for drawing belongs to a rock frame and a 16-bit position.
class CheckingDisplay : public RunDisplay {
 public:
  void rockStarted(int rocksToCome, int rockIndex) override {
    FUZZ_CHECK(rockIndex == ++rocks);
    FUZZ_CHECK(rocksToCome >= 0);
  }
  void showFrame(const SpritePlace& p) override { check(p); }
  void impactFlash(const SpritePlace& p) override { check(p); }
  int rocks = 0;

 private:
  static void check(const SpritePlace& p) { FUZZ_CHECK(p.frame >= 1 && p.frame <= 4); }
};

// The scales of the slope drawing on an EGA/VGA screen: the slope fitted into 165 design rows and 635
// design columns, a foot 2.5 times as wide as high.
ScreenScale drawingScale(const Simulation& sim) {
  int lowestY = sim.slope.startYHigh;
  for (int i = 1; i <= sim.slope.cellCount; ++i) {
    lowestY = std::min<int>(lowestY, sim.slope.cell(i).beginY);
    lowestY = std::min<int>(lowestY, sim.slope.cell(i).endY);
  }
  const int profileHeight = checkInt16(static_cast<int>(sim.slope.startYHigh) - lowestY);
  const Single a = dv(165, profileHeight);
  const Single b = dv(635, Ext(static_cast<int>(sim.slope.cell(sim.slope.cellCount).endX)) * sgl(2.5));
  ScreenScale s;
  s.pixelsPerFootY = Ext(b) < Ext(a) ? b : a;
  s.pixelsPerFootX = Ext(s.pixelsPerFootY) * sgl(2.5);
  s.xScale = 1;
  s.yScale = 1.75;
  s.edgeXOffset = -2;
  s.traceXOffset = -1;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int rockCount = 1 + data[0] % 4;
  const Single diameter = Ext(1 + data[1] % 8) * sgl(0.5);
  Simulation sim;
  setRunDefaults(sim);
  sim.settings.rockCount = rockCount;
  sim.settings.animate = true;
  RandomGenerator random;
  CheckingDisplay display;
  RunOptions options;
  try {
    SlopeFileReader reader = SlopeFileReader::fromBytes(fuzz::bytesOf(data + 2, size - 2));
    reader.readHeader(sim);
    computeRockProperties(sim.rock, diameter);
    computeStartYStep(sim);
    reader.readCells(sim);
    slopeComplete(sim);
    options.screen = drawingScale(sim);
    runSimulation(sim, random, display, options);
    FUZZ_CHECK(display.rocks == rockCount);
    FUZZ_CHECK(sim.analysis.passCount <= rockCount);
    int heightCount = 0, speedCount = 0;
    for (int c : sim.analysis.heightHistogram) heightCount += c;
    for (int c : sim.analysis.speedHistogram) speedCount += c;
    FUZZ_CHECK(heightCount == sim.analysis.passCount && speedCount == sim.analysis.passCount);
  } catch (const RunError& e) {
    FUZZ_EXPECT_CODE(e, err::IllegalFunctionCall, err::Overflow, err::SubscriptOutOfRange, err::DivisionByZero,
                     err::InputPastEnd);
  }
  return 0;
}
