#pragma once
// The 80 x 25 character screen: a grid of cells, each a PC character code and an attribute byte.
//
// Attribute byte:  bit 7 blink | bits 6-4 background 0..7 | bits 3-0 foreground 0..15
#include <array>
#include <cstdint>

namespace rs {

struct TextCell {
  uint8_t code = ' ';
  uint8_t attr = 0x07;
  bool operator==(const TextCell&) const = default;
};

// Builds an attribute byte from a foreground 0..31 (16 added for blinking) and a background 0..7.
constexpr uint8_t makeAttr(int fg, int bg) {
  return static_cast<uint8_t>(((fg & 16) ? 0x80 : 0) | ((bg & 7) << 4) | (fg & 15));
}

class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  const TextCell& at(int row, int col) const { return cells_[row - 1][col - 1]; }
  void put(int row, int col, TextCell cell) {
    cells_[row - 1][col - 1] = cell;
    ++changes_;
  }

  // Every cell blank in the given attribute.
  void clear(uint8_t attr);
  // Moves rows 2..25 up one row; the bottom row becomes blank in the given attribute.
  void scrollUp(uint8_t attr);

  // Counts the operations that changed the screen, so that whoever shows it can tell whether to draw it
  // again.
  uint64_t changes() const { return changes_; }

 private:
  std::array<std::array<TextCell, kColumns>, kRows> cells_{};
  uint64_t changes_ = 0;
};

}  // namespace rs
