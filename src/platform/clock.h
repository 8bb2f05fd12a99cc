#pragma once
// The machine's clock: seconds since start-up, either real (for people) or virtual (for tests, where every
// wait is instantaneous and time moves only when the machine says so).
#include <chrono>

namespace rs {

// One clock tick of the PC's timer: 1/18.2 s.
inline constexpr double kTickSeconds = 1.0 / 18.2;

class Clock {
 public:
  explicit Clock(bool isVirtual) : virtual_(isVirtual), start_(std::chrono::steady_clock::now()) {}
  bool isVirtual() const { return virtual_; }
  double now() const {
    if (virtual_) return virtualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  // Moves a virtual clock on (never back); a real clock ignores it.
  void advanceTo(double t) {
    if (virtual_ && t > virtualNow_) virtualNow_ = t;
  }
  void advanceBy(double dt) {
    if (virtual_ && dt > 0) virtualNow_ += dt;
  }

 private:
  bool virtual_;
  double virtualNow_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace rs
