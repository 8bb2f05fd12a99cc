#include "screens/text_screen_restore.h"

namespace rs {

void restoreTextScreen(Machine& m) {
  m.color(7, 0, 0);
  m.textMode();
}

}  // namespace rs
