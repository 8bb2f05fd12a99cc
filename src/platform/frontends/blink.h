#pragma once
// The blinking of the PC's text display, which the display adapter does by itself: characters with the
// blink bit of their attribute lose their foreground every other half period, and the text cursor blinks
// twice as fast. Counted in frames of the 70 Hz text mode: 16 frames on and 16 off for characters,
// 8 and 8 for the cursor.
#include <cmath>

namespace rs {

inline constexpr double kTextRefreshHz = 70.086;
inline constexpr double kCharBlinkHalfSeconds = 16 / kTextRefreshHz;   // about 0.23 s shown, 0.23 s hidden
inline constexpr double kCursorBlinkHalfSeconds = 8 / kTextRefreshHz;  // about 0.11 s each

// Whether blinking characters show their foreground at time t (seconds of the machine's clock).
inline bool charBlinkOn(double t) { return static_cast<long long>(std::floor(t / kCharBlinkHalfSeconds)) % 2 == 0; }
inline bool cursorBlinkOn(double t) { return static_cast<long long>(std::floor(t / kCursorBlinkHalfSeconds)) % 2 == 0; }
// The next moments after t at which the phases change.
inline double nextCharBlinkChange(double t) {
  return (std::floor(t / kCharBlinkHalfSeconds) + 1) * kCharBlinkHalfSeconds;
}
inline double nextCursorBlinkChange(double t) {
  return (std::floor(t / kCursorBlinkHalfSeconds) + 1) * kCursorBlinkHalfSeconds;
}

}  // namespace rs
