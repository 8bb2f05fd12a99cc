#include "platform/entry.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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
  size_t i = 0, n = t.size();
  auto blank = [&](size_t j) { return j < n && (t[j] == ' ' || t[j] == '\t'); };
  while (blank(i)) ++i;
  size_t start = i;
  if (i == n) return 0.0L;
  if (t[i] == '+' || t[i] == '-') ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (std::isdigit(static_cast<unsigned char>(t[i]))) {
      ++digits;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  size_t mantissaEnd = i;
  std::string num(t.substr(start, mantissaEnd - start));
  if (i < n && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    size_t j = i + 1;
    if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
    size_t ed = 0;
    while (j < n && std::isdigit(static_cast<unsigned char>(t[j]))) ++j, ++ed;
    if (ed == 0) return std::nullopt;
    num += 'e';
    num += std::string(t.substr(i + 1, j - i - 1));
    i = j;
  }
  while (blank(i)) ++i;
  if (i != n) return std::nullopt;
  return std::strtold(num.c_str(), nullptr);
}

Ext numberAtStart(std::string_view t) {
  size_t i = 0, n = t.size();
  while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
  // The longest prefix that parses as a number (a number is never longer than a few dozen characters).
  for (size_t end = std::min(n, i + 64); end > i; --end) {
    auto v = parseEntryNumber(t.substr(i, end - i));
    if (v && end > i) return *v;
  }
  return 0;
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
