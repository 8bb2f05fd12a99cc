#pragma once
// A small terminal of the tests' own: it replays the escape sequences a front end sends into a grid of
// cells (character, foreground, background), so that tests compare what a person would see, not bytes.
// It knows what the terminal front end uses: UTF-8 text, cursor position (CSI H), colours (SGR 0, 38/48
// with 2;r;g;b or 5;n), clearing (CSI 2J), cursor visibility (CSI ?25h/l); other sequences are ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/palette.h"

namespace rs::test {

struct VtCell {
  char32_t ch = U' ';
  Rgb fg{0xC0, 0xC0, 0xC0};
  Rgb bg{};
};

class VirtualTerminal {
 public:
  VirtualTerminal(int columns, int rows) : columns_(columns), rows_(rows), cells_(size_t(columns) * rows) {}

  void feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t j = i + 2;
        while (j < bytes.size() && static_cast<uint8_t>(bytes[j]) >= 0x20 && static_cast<uint8_t>(bytes[j]) <= 0x3F)
          ++j;
        if (j >= bytes.size()) return;
        csi(std::string(bytes.substr(i + 2, j - i - 2)), bytes[j]);
        i = j + 1;
        continue;
      }
      if (b < 0x20) {
        ++i;  // no control characters expected; ignored
        continue;
      }
      int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
      for (int k = 1; k < n && i + k < bytes.size(); ++k) cp = (cp << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
      print(cp);
      i += n;
    }
  }

  const VtCell& at(int row, int col) const { return cells_[size_t(row) * columns_ + col]; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return col_; }
  // How many characters were written since the last call (a measure of what was sent).
  int takePrinted() {
    int n = printed_;
    printed_ = 0;
    return n;
  }
  // The characters of one row as UTF-32.
  std::u32string row(int r) const {
    std::u32string s;
    for (int c = 0; c < columns_; ++c) s += at(r, c).ch;
    return s;
  }
  // The 256-colour palette's colours as xterm shows them.
  static Rgb palette256(int n) {
    static constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
    if (n >= 232) {
      const uint8_t v = static_cast<uint8_t>(8 + 10 * (n - 232));
      return Rgb{v, v, v};
    }
    if (n >= 16) {
      n -= 16;
      return Rgb{uint8_t(kLevel[n / 36]), uint8_t(kLevel[(n / 6) % 6]), uint8_t(kLevel[n % 6])};
    }
    return Rgb{};  // the first 16 are the user's theme: a front end should not rely on them
  }

 private:
  void print(char32_t cp) {
    if (row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < columns_) {
      VtCell& c = cells_[size_t(row_) * columns_ + col_];
      c.ch = cp;
      c.fg = fg_;
      c.bg = bg_;
    }
    ++printed_;
    if (col_ < columns_ - 1) ++col_;  // automatic wrapping is off: the last column stays
  }

  void csi(const std::string& params, char final) {
    std::vector<int> p;
    bool priv = !params.empty() && params[0] == '?';
    int v = 0;
    bool any = false;
    for (char c : params.substr(priv ? 1 : 0)) {
      if (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        any = true;
      } else if (c == ';') {
        p.push_back(v);
        v = 0;
        any = false;
      }
    }
    if (any || !p.empty()) p.push_back(v);
    if (priv) {
      if (!p.empty() && p[0] == 25 && (final == 'h' || final == 'l')) cursorVisible_ = final == 'h';
      return;
    }
    switch (final) {
      case 'H':
        row_ = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
        col_ = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
        break;
      case 'J':
        if (!p.empty() && p[0] == 2)
          for (VtCell& c : cells_) c = VtCell{U' ', fg_, bg_};
        break;
      case 'm': sgr(p); break;
      default: break;
    }
  }

  void sgr(const std::vector<int>& p) {
    if (p.empty()) {
      fg_ = VtCell{}.fg;
      bg_ = VtCell{}.bg;
      return;
    }
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] == 0) {
        fg_ = VtCell{}.fg;
        bg_ = VtCell{}.bg;
      } else if ((p[i] == 38 || p[i] == 48) && i + 1 < p.size()) {
        Rgb& target = p[i] == 38 ? fg_ : bg_;
        Rgb c{};
        if (p[i + 1] == 2 && i + 4 < p.size()) {
          c = Rgb{uint8_t(p[i + 2]), uint8_t(p[i + 3]), uint8_t(p[i + 4])};
          i += 4;
        } else if (p[i + 1] == 5 && i + 2 < p.size()) {
          c = palette256(p[i + 2]);
          i += 2;
        }
        target = c;
      }
    }
  }

  int columns_, rows_;
  std::vector<VtCell> cells_;
  int row_ = 0, col_ = 0;
  Rgb fg_ = VtCell{}.fg, bg_ = VtCell{}.bg;
  bool cursorVisible_ = true;
  int printed_ = 0;
};

}  // namespace rs::test
