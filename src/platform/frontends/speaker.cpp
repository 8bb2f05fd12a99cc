/*
 * Plays tones by computing their samples and queueing them on an SDL audio device. play() also
 * moves busyUntil_ on by each tone's length, and busySeconds() reads it, so timing comes from the
 * steady clock and not from the device.
 */
#include "platform/frontends/speaker.h"

#include "platform/frontends/quiet_stderr.h"
#include "platform/frontends/sdl_library.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rs {

int toneSampleCount(double seconds, int sampleRateHz) {
  return std::max(0, static_cast<int>(std::lround(seconds * sampleRateHz)));
}

void squareWave(int frequencyHz, int sampleRateHz, int16_t amplitude, int16_t* out, int count) {
  const double period = frequencyHz > 0 ? static_cast<double>(sampleRateHz) / frequencyHz : 0;
  const int edge = std::max(1, sampleRateHz / 1000);
  for (int i = 0; i < count; ++i) {
    double v = 0;
    // At 44100 samples a second, 441 Hz has a period of 100 samples: 50 high, then 50 low. A
    // frequency of 0 or less gives silence of the same length.
    if (period > 0) v = std::fmod(i, period) < period / 2 ? 1.0 : -1.0;
    // At 44100 the edge is 44 samples, so the first and last have 1/44 of the amplitude; the
    // smallest factor wins, and a very short tone never reaches full height.
    const double fade = std::min({1.0, static_cast<double>(i + 1) / edge, static_cast<double>(count - i) / edge});
    out[i] = static_cast<int16_t>(std::lround(v * fade * amplitude));
  }
}

Speaker::Speaker(bool leaveSignals) {
  QuietStderr quiet;
  sdl_ = sdlLibrary();
  if (!sdl_) return;
  // SDL reads the hint while it starts up, so it must be set before SDL_InitSubSystem.
  if (leaveSignals) sdl_->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl_->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  subsystemStarted_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = nullptr;  // samples are queued
  // The final 0 allows no changes to the format, so SDL converts for the hardware and the samples
  // always suit.
  device_ = sdl_->SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  // SDL opens devices paused.
  if (device_ != 0) sdl_->SDL_PauseAudioDevice(device_, 0);
}

Speaker::~Speaker() {
  if (device_ != 0) sdl_->SDL_CloseAudioDevice(device_);
  if (subsystemStarted_) sdl_->SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double Speaker::busySeconds() const {
  const auto now = std::chrono::steady_clock::now();
  if (busyUntil_ <= now) return 0;
  return std::chrono::duration<double>(busyUntil_ - now).count();
}

void Speaker::play(int frequencyHz, double seconds) {
  if (seconds <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  // A tone of 0.2 s started with 0.3 s still to sound ends 0.5 s from now.
  const auto start = std::max(now, busyUntil_);
  busyUntil_ =
      start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  // Comes after busyUntil_ is moved on, so a silent speaker keeps time too.
  if (device_ == 0) return;
  const int n = toneSampleCount(seconds, kSampleRateHz);
  std::vector<int16_t> samples(static_cast<size_t>(n));
  squareWave(frequencyHz, kSampleRateHz, kAmplitude, samples.data(), n);
  sdl_->SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

}  // namespace rs
