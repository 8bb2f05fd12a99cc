#include "platform/frontends/key_decoder.h"

#include <optional>

#include "platform/cp437.h"

namespace rs {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlC = 0x03;

// Scan code of the key a "CSI n ~" sequence names, 0 for none.
uint8_t tildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return scan::Home;
    case 2: return scan::Ins;
    case 3: return scan::Del;
    case 4:
    case 8: return scan::End;
    case 5: return scan::PgUp;
    case 6: return scan::PgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint8_t>(scan::F1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint8_t>(scan::F1 + n - 12);
    case 23: return scan::F11;
    case 24: return scan::F12;
    default: return 0;
  }
}

// Scan code of the key a final letter of CSI or SS3 names, 0 for none.
uint8_t letterKey(char c) {
  switch (c) {
    case 'A': return scan::Up;
    case 'B': return scan::Down;
    case 'C': return scan::Right;
    case 'D': return scan::Left;
    case 'H': return scan::Home;
    case 'F': return scan::End;
    case 'P': return scan::F1;
    case 'Q': return static_cast<uint8_t>(scan::F1 + 1);
    case 'R': return static_cast<uint8_t>(scan::F1 + 2);
    case 'S': return static_cast<uint8_t>(scan::F1 + 3);
    case 'Z': return scan::ShiftTab;
    default: return 0;
  }
}

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot start one.
int utf8Length(uint8_t b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

struct Step {
  size_t length = 0;         // bytes this step used; 0 = unfinished, wait for more
  std::optional<Key> key{};  // the key they make, if any
};

// One escape sequence starting at s[0] == ESC.
Step escapeSequence(std::string_view s) {
  if (s.size() < 2) return {};
  const char intro = s[1];
  if (intro == '[') {
    // Linux console F1..F5: ESC [ [ A..E
    if (s.size() >= 3 && s[2] == '[') {
      if (s.size() < 4) return {};
      const char c = s[3];
      if (c >= 'A' && c <= 'E') return {4, Key::extended(static_cast<uint8_t>(scan::F1 + (c - 'A')))};
      return {4, std::nullopt};
    }
    // CSI: parameter and intermediate bytes 0x20..0x3F, then a final byte 0x40..0x7E.
    size_t i = 2;
    while (i < s.size() && static_cast<uint8_t>(s[i]) >= 0x20 && static_cast<uint8_t>(s[i]) <= 0x3F) ++i;
    if (i == s.size()) return {};
    const uint8_t final = static_cast<uint8_t>(s[i]);
    if (final < 0x40 || final > 0x7E) return {i, std::nullopt};  // broken: drop what came so far
    const std::string_view params = s.substr(2, i - 2);
    // The first parameter (modifiers after ';' are ignored).
    int first = 0;
    bool plain = true;
    for (char c : params) {
      if (c == ';') break;
      if (c < '0' || c > '9') {
        plain = false;
        break;
      }
      first = first * 10 + (c - '0');
      if (first > 1000) plain = false;
    }
    uint8_t sc = 0;
    if (plain) sc = final == '~' ? tildeKey(first) : letterKey(static_cast<char>(final));
    if (sc) return {i + 1, Key::extended(sc)};
    return {i + 1, std::nullopt};
  }
  if (intro == 'O') {
    if (s.size() < 3) return {};
    const uint8_t sc = letterKey(s[2]);
    if (sc) return {3, Key::extended(sc)};
    return {3, std::nullopt};
  }
  // Alt+character.
  const char c = intro;
  if (c >= 'a' && c <= 'z') return {2, Key::extended(scan::AltLetter[c - 'a'])};
  if (c >= 'A' && c <= 'Z') return {2, Key::extended(scan::AltLetter[c - 'A'])};
  if (c >= '1' && c <= '9') return {2, Key::extended(scan::altDigit(c - '0'))};
  if (c == '0') return {2, Key::extended(scan::altDigit(0))};
  // ESC followed by something else: the Esc key, and the rest is decoded on its own.
  return {1, Key::character(keycode::Esc)};
}

}  // namespace

DecodedInput decodeTerminalInput(std::string_view bytes, bool final) {
  DecodedInput out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const std::string_view s = bytes.substr(pos);
    const uint8_t b = static_cast<uint8_t>(s[0]);
    Step step;
    if (b == kCtrlC) {
      out.interrupt = true;
      out.consumed = pos + 1;
      return out;
    }
    if (b == kEsc) {
      step = escapeSequence(s);
      if (step.length == 0) {
        if (!final) break;
        step = {1, Key::character(keycode::Esc)};
      }
    } else if (b == 0x7F || b == 0x08) {
      step = {1, Key::character(keycode::Backspace)};
    } else if (b == '\r' || b == '\n') {
      step = {1, Key::character(keycode::Enter)};
    } else if (b == 0) {
      step = {1, std::nullopt};  // Ctrl+Space: no PC character
    } else if (b < 0x80) {
      step = {1, Key::character(b)};
    } else {
      const int n = utf8Length(b);
      if (n == 0) {
        step = {1, std::nullopt};
      } else if (s.size() < static_cast<size_t>(n)) {
        if (!final) break;
        step = {s.size(), std::nullopt};
      } else {
        char32_t cp = b & (0xFF >> (n + 1));
        bool ok = true;
        for (int i = 1; i < n; ++i) {
          const uint8_t c = static_cast<uint8_t>(s[i]);
          if ((c & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
          step = {1, std::nullopt};
        } else {
          const int code = unicodeToCp437(cp);
          step = {static_cast<size_t>(n),
                  code > 0 ? std::optional<Key>(Key::character(static_cast<uint8_t>(code))) : std::nullopt};
        }
      }
    }
    if (step.key) out.keys.push_back(*step.key);
    pos += step.length;
  }
  out.consumed = pos;
  return out;
}

}  // namespace rs
