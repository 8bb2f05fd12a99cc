// The speaker's tones: square waves of the asked frequency and length, with edges soft enough not to click.
#include "platform/frontends/speaker.h"

#include <gtest/gtest.h>

#include <vector>

namespace rs {
namespace {

TEST(Speaker, SquareWaveHasTheFrequencyAndLengthOfTheTone) {
  struct Case {
    int hz;
    double seconds;
  };
  for (const Case c : {Case{50, 0.5 / 18.2}, Case{440, 0.1}, Case{1000, 0.02}}) {
    const int rate = Speaker::kSampleRateHz;
    const int n = toneSampleCount(c.seconds, rate);
    EXPECT_NEAR(n, c.seconds * rate, 1) << c.hz;
    std::vector<int16_t> s(static_cast<size_t>(n));
    squareWave(c.hz, rate, 1000, s.data(), n);
    // Sign changes: two per period.
    int changes = 0;
    for (int i = 1; i < n; ++i) changes += (s[i] > 0) != (s[i - 1] > 0);
    EXPECT_NEAR(changes, 2.0 * c.hz * c.seconds, 1.0) << c.hz;
    // Full amplitude between the edges, starting on the high half.
    EXPECT_GT(s[1], 0) << c.hz;
    int full = 0;
    for (int16_t v : s) full += v == 1000 || v == -1000;
    EXPECT_GT(full, n * 8 / 10) << c.hz;
    // Soft ends: the first and last samples are small.
    EXPECT_LT(std::abs(s.front()), 100) << c.hz;
    EXPECT_LT(std::abs(s.back()), 100) << c.hz;
  }
  // The impact tone: 0.5 clock ticks are about 27 ms.
  EXPECT_EQ(toneSampleCount(0.5 / 18.2, 44100), 1212);
}

}  // namespace
}  // namespace rs
