// The slope data file reader in its two steps, with a 2 ft sphere given between them, then the values the
// complete slope derives. Any bytes must end either with the slope loaded and its arrays sized as the header
// says, or with one of the numbered errors of reading and setting up: 6 (a value beyond 16 bits or the
// single range), 9 (a negative cell count), 11 (a last endX of 0), 62 (the file ends too soon).
#include "engine/simulation.h"
#include "files/slope_file.h"
#include "fuzz_check.h"

using namespace rs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Simulation sim;
  setRunDefaults(sim);
  try {
    SlopeFileReader reader = SlopeFileReader::fromBytes(fuzz::bytesOf(data, size));
    reader.readHeader(sim);
    const int n = sim.slope.cellCount;
    FUZZ_CHECK(n >= 0);
    FUZZ_CHECK(sim.slope.cells.size() == static_cast<size_t>(n) + 2);
    FUZZ_CHECK(sim.cellStats.size() == static_cast<size_t>(n) + 1);

    sim.rock.shape = shapeSphere;
    computeRockProperties(sim.rock, Single(2));
    computeStartYStep(sim);

    int loaded = 0;
    reader.readCells(sim, [&](int i, const SlopeCell& cell) {
      FUZZ_CHECK(i == ++loaded);
      FUZZ_CHECK(&cell == &sim.slope.cell(i));
    });
    FUZZ_CHECK(loaded == n);
    FUZZ_CHECK(sim.slope.beginXOf(n + 1) == 0);  // the extra beginX entry is never loaded

    slopeComplete(sim);
    FUZZ_CHECK(sim.stops.count.size() == static_cast<size_t>(static_cast<int>(sim.derived.stopIntervalCount)) + 2);
  } catch (const RunError& e) {
    FUZZ_EXPECT_CODE(e, err::Overflow, err::SubscriptOutOfRange, err::DivisionByZero, err::InputPastEnd);
  }
  return 0;
}
