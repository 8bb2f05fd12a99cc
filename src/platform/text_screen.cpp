/*
 * Blanks or scrolls the whole grid, counting each operation as one change.
 */
#include "platform/text_screen.h"

namespace rs {

void TextScreen::clear(uint8_t attr) {
  for (auto& row : cells_)
    for (auto& c : row) c = TextCell{' ', attr};
  ++changes_;
}

void TextScreen::scrollUp(uint8_t attr) {
  // Goes from the top down, so each row is copied before it is overwritten.
  for (int r = 0; r + 1 < kRows; ++r) cells_[r] = cells_[r + 1];
  for (auto& c : cells_[kRows - 1]) c = TextCell{' ', attr};
  ++changes_;
}

}  // namespace rs
