#pragma once
// The PC speaker through SDL audio: square waves of a frequency for a length, queued to the sound device
// so that playing one never holds the program up. When no sound device can be opened the speaker is
// silent but keeps the same timing.
#include <chrono>
#include <cstdint>

namespace rs {

struct SdlLibrary;

class Speaker {
 public:
  // Opens the default sound device; the sound libraries' messages while they look for one are kept off
  // standard error (they would land on the terminal's screen). leaveSignals: SDL installs no signal
  // handlers of its own (the terminal front end has its own).
  explicit Speaker(bool leaveSignals = false);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  bool audible() const { return device_ != 0; }
  // Seconds until the tones started so far have sounded.
  double busySeconds() const;
  // Starts a tone after those already started; returns at once.
  void play(int frequencyHz, double seconds);

  static constexpr int kSampleRateHz = 44100;
  static constexpr int16_t kAmplitude = 6000;  // of 32767: a clear tone that does not blare

 private:
  const SdlLibrary* sdl_ = nullptr;
  uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 = silent
  bool subsystemStarted_ = false;
  std::chrono::steady_clock::time_point busyUntil_{};
};

// The samples of one tone: a square wave starting at its high half, with the edges of the whole tone
// softened over a millisecond so that it starts and stops without a click.
void squareWave(int frequencyHz, int sampleRateHz, int16_t amplitude, int16_t* out, int count);
int toneSampleCount(double seconds, int sampleRateHz);

}  // namespace rs
