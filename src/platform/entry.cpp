#include "platform/entry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/number_text.h"

namespace rs {

std::string readLine(Machine& m) {
  std::string line;
  std::vector<std::pair<int, int>> where;  // the cell of each echoed character
  for (;;) {
    Key k = m.waitKey();
    if (k.twoCode()) continue;
    if (k.code == keycode::Enter) {
      m.out().lineBreak();
      return line;
    }
    if (k.code == keycode::Backspace) {
      if (line.empty()) continue;
      line.pop_back();
      auto [r, c] = where.back();
      where.pop_back();
      m.locate(r, c);
      m.out().putChar(' ');
      m.locate(r, c);
      continue;
    }
    if (k.code < 32 || line.size() >= 255) continue;
    if (m.cursorRow() == m.rows() && m.out().column() > m.columns()) continue;  // the screen is full
    m.out().putChar(k.code);
    where.emplace_back(m.cursorRow(), m.out().column() - 1);
    line += static_cast<char>(k.code);
  }
}

std::string inputText(Machine& m, std::string_view prompt) {
  m.out().text(prompt).text("? ");
  return readLine(m);
}

std::optional<Ext> parseEntryNumber(std::string_view t) {
  const std::string_view prefix = numberPrefix(t);
  size_t rest = 0;
  if (prefix.empty()) {
    while (rest < t.size() && (t[rest] == ' ' || t[rest] == '\t')) ++rest;
    if (rest == t.size()) return 0.0L;  // nothing but blanks
    return std::nullopt;
  }
  // Blanks only after the number (an exponent letter without digits, a second point, ... is no number).
  for (rest = static_cast<size_t>(prefix.data() - t.data()) + prefix.size(); rest < t.size(); ++rest)
    if (t[rest] != ' ' && t[rest] != '\t') return std::nullopt;
  return prefixToExt(prefix);
}

Ext numberAtStart(std::string_view t) {
  const std::string_view prefix = numberPrefix(t);
  return prefix.empty() ? Ext(0) : prefixToExt(prefix);
}

Ext inputNumber(Machine& m, std::string_view prompt) {
  for (;;) {
    std::string line = inputText(m, prompt);
    auto v = parseEntryNumber(line);
    if (v) {
      float f = static_cast<float>(*v);
      if (!std::isinf(f)) return f;
      m.out().text("Overflow").endLine();
    }
    m.out().text("Redo from start").endLine();
  }
}

int16_t inputInteger(Machine& m, std::string_view prompt) {
  for (;;) {
    std::string line = inputText(m, prompt);
    auto v = parseEntryNumber(line);
    if (v) {
      Ext r = std::nearbyintl(*v);
      if (r >= -32768 && r <= 32767) return static_cast<int16_t>(r);
      m.out().text("Overflow").endLine();
    }
    m.out().text("Redo from start").endLine();
  }
}

}  // namespace rs
