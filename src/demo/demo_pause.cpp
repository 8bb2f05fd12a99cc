#include "demo/demo_pause.h"

#include "platform/errors.h"
#include "screens/text_screen_restore.h"

namespace rs {

void demonstrationPause(Machine& m) {
  m.startTimer(demonstrationPauseSeconds);
  for (;;) {
    const WaitResult w = m.waitKeyOrTimer();
    if (w.timer) break;
    if (w.key.isLetter('Q')) {
      m.stopTimer();
      restoreTextScreen(m);
      throw ProgramExit{0};
    }
  }
  m.stopTimer();
}

}  // namespace rs
