#pragma once
// What presents the machine to the world and feeds it input: the headless runner, the terminal or the
// window. Program code never sees a front end; the machine calls it at the moments listed here, always from
// the one program thread.
#include <stdexcept>
#include <string>

namespace rs {

class Machine;

// A failure of the host the program runs on, not of the program: the headless runner cannot write its
// snapshots or its speaker log, say. It is no RunError, so no error screen of the program catches it; the
// run ends with the message on standard error and exit status 2.
struct HostFailure : std::runtime_error {
  explicit HostFailure(const std::string& message) : std::runtime_error(message) {}
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The program waits and has nothing it can take: no key in the buffer when it wants one (wantsKey), or no
  // timer event due. Present the machine, then return once keys have been put into the buffer or time has
  // passed (a virtual clock is moved on to the next timer event). Returning without either is allowed; the
  // machine calls again.
  virtual void block(Machine& m, bool wantsKey) = 0;

  // The program looks at the keyboard without waiting, or has drawn something while it runs on. Collect
  // pending input and present the screen when a frame is due (at most a few dozen frames a second). Called
  // often: must be cheap when nothing is due.
  virtual void poll(Machine& m) = 0;

  // A pause of the program of the given length (the animation's pause between placing and removing a rock).
  virtual void pause(Machine& m, double seconds) = 0;

  // A tone of the PC speaker: frequency in Hz, length in clock ticks of 1/18.2 s.
  virtual void tone(Machine& m, int frequencyHz, double ticks) = 0;

  // The program ends with the exit status; the front end shows the last state and restores what it changed.
  virtual void ended(Machine& m, int status) = 0;
};

// A front end that presents nothing: for tests that drive the machine's keyboard directly. Blocking with an
// empty buffer is a programming error of the test and ends it with an exception.
class NullFrontEnd : public FrontEnd {
 public:
  void block(Machine& m, bool wantsKey) override;
  void poll(Machine&) override {}
  void pause(Machine& m, double seconds) override;
  void tone(Machine&, int, double) override {}
  void ended(Machine&, int) override {}
};

}  // namespace rs
