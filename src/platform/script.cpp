/*
 * Turns script text into a flat list of turns in a single pass. parseScript splits a line into
 * brace tokens, looked up in namedKeys, and plain characters, which go through decodeUtf8 to a PC
 * character code. Keys gather until a wait or the line's end flushes them as one turn. The first
 * fault throws, so a caller gets the whole list or none.
 */
#include "platform/script.h"

#include <map>
#include <sstream>

#include "platform/cp437.h"

namespace rs {

namespace {

const std::map<std::string, Key>& namedKeys() {
  static const std::map<std::string, Key> keys = [] {
    std::map<std::string, Key> m{
        {"Enter", Key::character(keycode::Enter)},
        {"Space", Key::character(keycode::Space)},
        {"Backspace", Key::character(keycode::Backspace)},
        {"Esc", Key::character(keycode::Esc)},
        {"Tab", Key::character(keycode::Tab)},
        {"Quote", Key::character('"')},
        {"Up", Key::extended(scan::Up)},
        {"Down", Key::extended(scan::Down)},
        {"Left", Key::extended(scan::Left)},
        {"Right", Key::extended(scan::Right)},
        {"Home", Key::extended(scan::Home)},
        {"End", Key::extended(scan::End)},
        {"PgUp", Key::extended(scan::PgUp)},
        {"PgDn", Key::extended(scan::PgDn)},
        {"Ins", Key::extended(scan::Ins)},
        {"Del", Key::extended(scan::Del)},
    };
    // Relies on the scan codes of F1 to F10 being consecutive: F10 is scan::F1 + 9.
    for (int i = 1; i <= 10; ++i) m["F" + std::to_string(i)] = Key::extended(static_cast<uint8_t>(scan::F1 + i - 1));
    return m;
  }();
  return keys;
}

// Decodes one UTF-8 character at s[i]; advances i. Invalid bytes are taken one by one.
char32_t decodeUtf8(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. 0 marks a byte that
  // cannot start a character.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload bits. For C3 A9, 0xC3 & 0x1F is 3, and the loop makes
  // (3 << 6) | 0x29 = 0xE9.
  char32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d >> 6) != 2) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += len;
  return cp;
}

}  // namespace

std::vector<ScriptTurn> parseScript(const std::string& text) {
  std::vector<ScriptTurn> turns;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    ScriptTurn keys;
    // Adds no turn when no keys are pending, so a line that starts with {wait} gets no empty turn
    // before it.
    auto flush = [&] {
      if (!keys.keys.empty()) turns.push_back(keys);
      keys.keys.clear();
    };
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '{') {
        size_t close = line.find('}', i);
        if (close == std::string::npos) throw ScriptError("line " + std::to_string(lineNo) + ": '{' without '}'");
        std::string tok = line.substr(i + 1, close - i - 1);
        i = close + 1;
        if (tok == "wait" || tok.rfind("wait ", 0) == 0) {
          int n = 1;
          if (tok.size() > 4) {
            std::string num = tok.substr(5);
            // At most six digits, so stoi cannot overflow. A count of 0 passes: it adds no wait
            // but still splits the keys around it into two turns.
            if (num.empty() || num.size() > 6 || num.find_first_not_of("0123456789") != std::string::npos)
              throw ScriptError("line " + std::to_string(lineNo) + ": bad count in {" + tok + "}");
            n = std::stoi(num);
          }
          flush();
          // Tested before the loop, so an excessive count is refused before its turns take memory.
          if (turns.size() + static_cast<size_t>(n) > kMaxScriptTurns)
            throw ScriptError("line " + std::to_string(lineNo) + ": more than " + std::to_string(kMaxScriptTurns) +
                              " turns in the script");
          for (int k = 0; k < n; ++k) turns.push_back(ScriptTurn{true, {}});
          continue;
        }
        auto it = namedKeys().find(tok);
        if (it == namedKeys().end())
          throw ScriptError("line " + std::to_string(lineNo) + ": unknown key {" + tok + "}");
        keys.keys.push_back(it->second);
        continue;
      }
      char32_t cp = decodeUtf8(line, i);
      int code = unicodeToCp437(cp);
      // Zero or a negative result is typed as a question mark, so the cast below gets a positive
      // code.
      if (code <= 0) code = '?';
      keys.keys.push_back(Key::character(static_cast<uint8_t>(code)));
    }
    flush();
  }
  return turns;
}

}  // namespace rs
