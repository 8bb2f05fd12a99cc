// The speaker's tones: square waves of the asked frequency and length, with edges soft enough not to click.
#include "platform/frontends/speaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/clock.h"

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

// The tone reaches the sound device: SDL's disk driver writes what it plays into a file.
TEST(Speaker, ToneIsQueuedToTheSoundDeviceWithoutWaiting) {
  const std::string file = testing::TempDir() + "speaker_test.raw";
  std::remove(file.c_str());
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  {
    Speaker speaker;
    ASSERT_TRUE(speaker.audible());
    const auto t0 = std::chrono::steady_clock::now();
    speaker.play(50, 0.5 * kTickSeconds);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.01);
    EXPECT_GT(speaker.busySeconds(), 0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(speaker.busySeconds(), 0);
    // The disk driver writes at its own pace, later on a busy machine: wait for the tone's samples.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto written = [&] {
      std::ifstream f(file, std::ios::binary | std::ios::ate);
      return f ? static_cast<long>(f.tellg()) : 0L;
    };
    while (written() < 1212 * 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::unsetenv("SDL_AUDIODRIVER");
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  int loud = 0;
  for (int16_t v : samples) loud += v == Speaker::kAmplitude || v == -Speaker::kAmplitude;
  EXPECT_GT(loud, 1000);  // most of the 1212 samples of the tone, at full amplitude
  EXPECT_LE(loud, 1212);
  std::remove(file.c_str());
}

}  // namespace
}  // namespace rs
