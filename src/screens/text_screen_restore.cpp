/*
 * Sets the colours first, then switches to the text screen.
 */
#include "screens/text_screen_restore.h"

namespace rs {

void restoreTextScreen(Machine& m) {
  m.color(greyOnBlack);
  m.textMode();
}

}  // namespace rs
