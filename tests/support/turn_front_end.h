#pragma once
// A front end that plays a script: each time the program waits with an empty keyboard buffer, the test's
// hook may look at the machine first, the screen is kept, then the keys of the next turn (one script line)
// are typed. When the turns run out the wait ends the program's code with OutOfTurns. A wait for the timer
// alone is a fault of the code under test.
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/front_end.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "platform/text_screen.h"

namespace rs::test {

struct OutOfTurns {};

// The screen as it stood when the program waited for keys.
struct Shot {
  TextScreen screen;
  int border = 0;
  int cursorRow = 0, cursorColumn = 0;
  bool cursorOn = false;
};

class TurnFrontEnd : public FrontEnd {
 public:
  void block(Machine& m, bool wantsKey) override {
    if (!wantsKey) throw std::logic_error("the program waits for a timer");
    if (onWait) onWait(m);
    shots.push_back({m.textScreen(), m.border(), m.cursorRow(), m.cursorColumn(), m.cursorVisible()});
    if (next == turns.size()) throw OutOfTurns{};
    for (const Key& k : turns[next++].keys) m.keys().push(k);
  }
  void poll(Machine&) override {}
  void pause(Machine&, double) override {}
  void tone(Machine&, int, double) override {}
  void ended(Machine&, int) override {}

  std::vector<ScriptTurn> turns;
  size_t next = 0;
  std::vector<Shot> shots;
  std::function<void(Machine&)> onWait;  // called at every wait, before the screen is kept
};

}  // namespace rs::test
