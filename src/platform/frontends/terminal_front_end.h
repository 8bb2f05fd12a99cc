#pragma once
// The program in the terminal it was started from (also over SSH): the alternate screen, the keyboard in
// raw mode, the screen drawn with colours and Unicode characters, the speaker through SDL audio when a
// sound device is there (loaded at the first tone).
//
// The terminal is given back as it was on every way out: the program's end, a run-time error that ends
// it, Ctrl+C (which ends the program cleanly at any point, status 130), SIGINT, SIGTERM and SIGHUP (status
// 128 + the signal; a second one ends the program at once), and a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, std::terminate), after which the signal takes its course.
#include <memory>
#include <string>

#include "platform/front_end.h"
#include "platform/frontends/terminal_screen.h"

namespace rs {

class Speaker;

class TerminalFrontEnd : public FrontEnd {
 public:
  // Takes over the terminal of the given descriptors (standard input and output unless told);
  // std::runtime_error when they are not a terminal. One at a time. F12 saves the screen as
  // PROGRAMNAME-NNNN.png in the current folder.
  explicit TerminalFrontEnd(int inFd = 0, int outFd = 1, std::string programName = "rocksim");
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void block(Machine& m, bool wantsKey) override;
  void poll(Machine& m) override;
  void pause(Machine& m, double seconds) override;
  void tone(Machine& m, int frequencyHz, double ticks) override;
  void ended(Machine& m, int status) override;

  // Frames are sent at most this often.
  static constexpr double kFrameSeconds = 1.0 / 60;
  // How long the rest of an escape sequence may take to arrive before a lone ESC counts as the Esc key.
  static constexpr double kEscapeWaitSeconds = 0.03;

 private:
  void present(Machine& m);
  void collectInput(Machine& m);
  void checkSignals();
  // Sleeps until `until` (machine clock seconds) or until input or a signal comes.
  void waitUntil(Machine& m, double until);
  void querySize();
  void saveScreen(const Machine& m);

  std::string name_;
  int in_ = 0;
  int out_ = 1;
  int columns_ = 80;
  int rows_ = 25;
  TerminalPainter painter_;
  std::unique_ptr<Speaker> speaker_;
  std::string input_;      // bytes read but not yet decoded (the start of a sequence)
  double inputSince_ = 0;  // when those bytes came
  double nextFrame_ = 0;   // poll() presents from this time on
  uint64_t shownGeneration_ = ~0ull;
  bool shownBlink_ = true;
  bool shownOnce_ = false;
  std::string lastSaved_;  // the file the last F12 wrote, or why it could not
};

}  // namespace rs
