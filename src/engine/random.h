#pragma once
// The program's one random generator: a 24-bit linear congruential generator,
// s = (s × 214013 + 2531011) mod 2^24, u = s / 2^24, started at 327680 and never reseeded. The program owns
// it and passes it to every run, so that a second run continues the sequence of the first; it is not part of
// the state cleared when a run's state is cleared. Only the impact draws from it, once per contact.
#include <cstdint>

#include "platform/numbers.h"

namespace rs {

class RandomGenerator {
 public:
  static constexpr uint32_t startSeed = 327680;
  static constexpr uint32_t modulus = 1u << 24;

  // A generator in state `seed` mod 2^24 (the program start: 327680).
  explicit RandomGenerator(uint32_t seed = startSeed) : s_(seed % modulus) {}

  // The next number u, uniform in [0, 1), exactly s / 2^24 (a single: 24 bits fit its mantissa).
  Single next() {
    s_ = (s_ * 214013u + 2531011u) % modulus;  // wraps mod 2^32 first, which 2^24 divides
    return Single::fromFloat(static_cast<float>(s_) / static_cast<float>(modulus));
  }

  uint32_t state() const { return s_; }

 private:
  uint32_t s_;
};

}  // namespace rs
