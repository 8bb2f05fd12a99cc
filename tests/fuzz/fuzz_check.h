#pragma once
// What every fuzz target shares: the input as bytes, and the checks whose failure is a finding. A failed
// check prints what was expected and aborts, which libFuzzer (and the corpus replay) reports as a crash
// with the input saved.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/errors.h"
#include "platform/front_end.h"
#include "platform/machine.h"

namespace rs::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
  std::abort();
}

// A numbered error is an allowed outcome only when its code is one the code under test can raise.
inline void expectCode(const RunError& e, std::initializer_list<int> allowed, const char* file, int line) {
  for (int code : allowed)
    if (e.code() == code) return;
  std::fprintf(stderr, "fuzz check failed at %s:%d: unexpected error %d (%s)\n", file, line, e.code(),
               errorMessage(e.code()));
  std::abort();
}

// Thrown when a target's run waits for a key and none is left: the input has been used up.
struct OutOfKeys {};

// No keys but those queued: a wait for a key with none left ends the input; waits for the timer pass at once.
class KeysOnly : public FrontEnd {
 public:
  void block(Machine& m, bool wantsKey) override {
    if (!wantsKey && m.timerRunning()) {
      m.clock().advanceTo(m.nextTimerDue());
      return;
    }
    throw OutOfKeys{};
  }
  void poll(Machine&) override {}
  void pause(Machine& m, double seconds) override { m.clock().advanceBy(seconds); }
  void tone(Machine&, int, double) override {}
  void ended(Machine&, int) override {}
};

inline std::string bytesOf(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace rs::fuzz

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::rs::fuzz::fail(#cond, __FILE__, __LINE__))
#define FUZZ_EXPECT_CODE(e, ...) ::rs::fuzz::expectCode((e), {__VA_ARGS__}, __FILE__, __LINE__)
