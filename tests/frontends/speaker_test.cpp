// The speaker's tones: square waves of the asked frequency and length, with edges soft enough not to click.
#include "platform/frontends/speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
// play() queues the tone and returns: a two-second tone is still ahead of the device when it returns (were
// play() to wait for it, nothing would be queued by then), and all of it reaches the device afterwards.
TEST(Speaker, ToneIsQueuedToTheSoundDeviceWithoutWaiting) {
  const std::string file = testing::TempDir() + "speaker_test_" + std::to_string(::getpid()) + ".raw";
  std::remove(file.c_str());
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "10", 1);
  constexpr double kToneSeconds = 2;
  {
    Speaker speaker;
    ASSERT_TRUE(speaker.audible());
    speaker.play(50, kToneSeconds);
    EXPECT_GT(speaker.busySeconds(), 0);
    // The device takes the queue at its own pace; wait until it has taken all of it.
    while (speaker.busySeconds() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::unsetenv("SDL_AUDIODRIVER");
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  const int toneSamples = static_cast<int>(kToneSeconds * Speaker::kSampleRateHz);
  int loud = 0;
  for (int16_t v : samples) loud += v == Speaker::kAmplitude || v == -Speaker::kAmplitude;
  EXPECT_GT(loud, toneSamples * 9 / 10);  // most of the tone's samples, at full amplitude
  EXPECT_LE(loud, toneSamples);
  std::remove(file.c_str());
}

}  // namespace
}  // namespace rs
