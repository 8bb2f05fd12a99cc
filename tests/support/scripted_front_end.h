#pragma once
// The front end of the tests that drive program code in process. Every wait for input is numbered from 0;
// at each one the hooks look at the machine (to keep its screen, say) and give the keys typed then. A wait
// that they give no keys for ends at the timer's next event when time runs; otherwise the program's code is
// stopped there (outOfKeys, or a fault of the test). Pauses, tones and polls are recorded.
//
//   ScriptedFrontEnd fe{timeRuns};   // no keys: every wait ends at the timer, every pause passes at once
//   Machine m(fe, true);
//
// The tests' own kinds (turns of a script, a pager, a front end that types keys at chosen waits) override
// the hooks; the waiting itself is this one.
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/front_end.h"
#include "platform/machine.h"

namespace rs::test {

class ScriptedFrontEnd : public FrontEnd {
 public:
  // Time stands (the default): a wait for the timer alone is a fault of the code under test and pauses
  // take no time. Time runs: a wait with no keys given ends at the timer's next event, pauses move the
  // clock on.
  enum class Time { Stands, Runs };

  struct Tone {
    int hz;
    double ticks;
  };

  explicit ScriptedFrontEnd(Time time = Time::Stands) : time_(time) {}

  void block(Machine& m, bool wantsKey) override {
    if (!wantsKey && time_ == Time::Stands) throw std::logic_error("the program waits for the timer alone");
    const int wait = waits++;
    if (wait >= maxWaits) throw std::logic_error("too many waits");
    atWait(m, wait);
    if (const std::optional<std::vector<Key>> keys = keysAt(m, wait)) {
      for (const Key& k : *keys) m.keys().push(k);
      return;
    }
    if (time_ == Time::Runs && m.timerRunning()) {
      m.clock().advanceTo(m.nextTimerDue());
      return;
    }
    outOfKeys();
    throw std::logic_error("the program waits for a key and none is queued");
  }
  void poll(Machine& m) override {
    ++polls;
    if (onPoll) onPoll(m);
  }
  void pause(Machine& m, double seconds) override {
    pauses.push_back(seconds);
    if (time_ == Time::Runs) m.clock().advanceBy(seconds);
    if (onPause) onPause(m);
  }
  void tone(Machine&, int hz, double ticks) override { tones.push_back({hz, ticks}); }
  void ended(Machine&, int) override {}

  int waits = 0;
  int maxWaits = 100000;  // a program that waits more often than this is stuck in a loop
  int polls = 0;
  std::vector<double> pauses;
  std::vector<Tone> tones;
  std::function<void(Machine&)> onPoll;   // at every poll
  std::function<void(Machine&)> onPause;  // after every pause

 protected:
  // At every wait, first: look at the machine.
  virtual void atWait(Machine&, int wait) { (void)wait; }
  // The keys typed at this wait; none given (nullopt): the timer, or the end of the script.
  virtual std::optional<std::vector<Key>> keysAt(Machine&, int wait) {
    (void)wait;
    return std::nullopt;
  }
  // A wait that nothing ends: the subclass may end the program's code its own way (by throwing).
  virtual void outOfKeys() {}

 private:
  Time time_;
};

inline constexpr ScriptedFrontEnd::Time timeRuns = ScriptedFrontEnd::Time::Runs;

}  // namespace rs::test
