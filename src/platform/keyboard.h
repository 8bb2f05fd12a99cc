#pragma once
// Key presses as the PC's keyboard buffer holds them. A normal key is one code; function and cursor keys
// are one press of two codes, 0 and a scan code.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace rs {

// Scan codes of the two-code keys.
// The PC's scan codes of the two-code keys, one table for every front end that decodes keys.
namespace scan {
inline constexpr uint8_t ShiftTab = 15;
inline constexpr uint8_t F1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t Home = 71;
inline constexpr uint8_t Up = 72;
inline constexpr uint8_t PgUp = 73;
inline constexpr uint8_t Left = 75;
inline constexpr uint8_t Right = 77;
inline constexpr uint8_t End = 79;
inline constexpr uint8_t Down = 80;
inline constexpr uint8_t PgDn = 81;
inline constexpr uint8_t Ins = 82;
inline constexpr uint8_t Del = 83;
inline constexpr uint8_t AltDigit1 = 120;  // Alt+1 .. Alt+9 are 120..128, Alt+0 is 129
inline constexpr uint8_t F11 = 133;
inline constexpr uint8_t F12 = 134;
// Alt+a .. Alt+z.
inline constexpr uint8_t AltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Alt with a digit key 0..9.
constexpr uint8_t altDigit(int digit) {
  return static_cast<uint8_t>(digit == 0 ? AltDigit1 + 9 : AltDigit1 + digit - 1);
}
}  // namespace scan

namespace keycode {
inline constexpr uint8_t Backspace = 8;
inline constexpr uint8_t Tab = 9;
inline constexpr uint8_t Enter = 13;
inline constexpr uint8_t Esc = 27;
inline constexpr uint8_t Space = 32;
}  // namespace keycode

struct Key {
  uint8_t code = 0;  // the character code; 0 for a two-code key
  uint8_t scan = 0;  // the scan code of a two-code key

  static Key character(uint8_t c) { return Key{c, 0}; }
  static Key extended(uint8_t s) { return Key{0, s}; }
  bool twoCode() const { return code == 0; }
  bool is(char c) const { return !twoCode() && code == static_cast<uint8_t>(c); }
  // Either case of a letter.
  bool isLetter(char upper) const { return is(upper) || is(static_cast<char>(upper - 'A' + 'a')); }
  // The numeric value of the key as a menu takes it: the digit, or 0 for a key that is not a digit.
  int numericValue() const { return (!twoCode() && code >= '0' && code <= '9') ? code - '0' : 0; }
  bool operator==(const Key&) const = default;
};

class KeyQueue {
 public:
  void push(Key k) { keys_.push_back(k); }
  std::optional<Key> pop() {
    if (keys_.empty()) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  void clear() { keys_.clear(); }

 private:
  std::deque<Key> keys_;
};

}  // namespace rs
