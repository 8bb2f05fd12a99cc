#pragma once
// The scripted front end playing a script: each time the program waits with an empty keyboard buffer, the
// test's hook may look at the machine first, the screen is kept, then the keys of the next turn (one script
// line) are typed. When the turns run out the wait ends the program's code with OutOfTurns. A wait for the
// timer alone is a fault of the code under test.
#include <functional>
#include <vector>

#include "platform/machine.h"
#include "platform/script.h"
#include "platform/text_screen.h"
#include "support/scripted_front_end.h"

namespace rs::test {

struct OutOfTurns {};

// The screen as it stood when the program waited for keys.
struct Shot {
  TextScreen screen;
  int border = 0;
  int cursorRow = 0, cursorColumn = 0;
  bool cursorOn = false;
};

class TurnFrontEnd : public ScriptedFrontEnd {
 public:
  std::vector<ScriptTurn> turns;
  size_t next = 0;
  std::vector<Shot> shots;
  std::function<void(Machine&)> onWait;  // called at every wait, before the screen is kept

 protected:
  void atWait(Machine& m, int) override {
    if (onWait) onWait(m);
    shots.push_back({m.textScreen(), m.border(), m.cursorRow(), m.cursorColumn(), m.cursorVisible()});
  }
  std::optional<std::vector<Key>> keysAt(Machine&, int) override {
    if (next == turns.size()) return std::nullopt;
    return turns[next++].keys;
  }
  void outOfKeys() override { throw OutOfTurns{}; }
};

}  // namespace rs::test
