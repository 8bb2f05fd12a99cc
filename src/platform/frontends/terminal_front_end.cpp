#include "platform/frontends/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/errors.h"
#include "platform/frontends/blink.h"
#include "platform/frontends/key_decoder.h"
#include "platform/frontends/picture.h"
#include "platform/frontends/screen_file.h"
#include "platform/frontends/speaker.h"
#include "platform/machine.h"

namespace rs {

namespace {

// ---- what the signal handlers may touch: plain values only ----
volatile sig_atomic_t gActive = 0;         // the terminal is in the program's modes
volatile sig_atomic_t gPendingSignal = 0;  // a termination signal waiting to end the program
volatile sig_atomic_t gResized = 0;        // SIGWINCH came
volatile sig_atomic_t gContinued = 0;      // SIGCONT came: the terminal may have been reset meanwhile
int gIn = 0, gOut = 1;
int gWake[2] = {-1, -1};  // written by handlers to wake a waiting poll()
struct termios gSaved {};

// Into the program's modes: the alternate screen, no automatic wrapping, the cursor hidden and shaped as
// the PC's underline.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[3 q\x1b[0m\x1b[2J";
// Back: colours, the end of any synchronised update, the cursor's shape and visibility, wrapping, the
// normal screen.
constexpr char kLeave[] = "\x1b[0m\x1b[?2026l\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone: nothing more to do
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Gives the terminal back; safe in a signal handler.
void restoreTerminal() {
  if (!gActive) return;
  gActive = 0;
  writeAll(gOut, kLeave, sizeof kLeave - 1);
  ::tcsetattr(gIn, TCSAFLUSH, &gSaved);
}

void rawMode() {
  struct termios raw = gSaved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(gIn, TCSAFLUSH, &raw);
}

void enterModes() {
  rawMode();
  writeAll(gOut, kEnter, sizeof kEnter - 1);
  gActive = 1;
}

void wake() {
  if (gWake[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t r = ::write(gWake[1], &c, 1);
  }
}

void onTermination(int sig) {
  if (gPendingSignal) {
    // The program did not end after the first one: end it now.
    restoreTerminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  gPendingSignal = sig;
  wake();
}

void onCrash(int sig) {
  restoreTerminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void onResize(int) {
  gResized = 1;
  wake();
}

void onContinue(int) {
  gContinued = 1;
  wake();
}

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::terminate_handler gPreviousTerminate = nullptr;

void onTerminate() {
  restoreTerminal();
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

void uninstall(int sig) { std::signal(sig, SIG_DFL); }

// Sleeps for at most `seconds`, waking early for input or a signal.
void sleepOrInput(int in, double seconds) {
  if (seconds < 0) seconds = 0;
  struct pollfd fds[2] = {{in, POLLIN, 0}, {gWake[0], POLLIN, 0}};
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  ::ppoll(fds, 2, &ts, nullptr);
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(int inFd, int outFd, std::string programName)
    : name_(std::move(programName)), in_(inFd), out_(outFd), painter_(colourDepthFrom(std::getenv("COLORTERM"))) {
  if (!::isatty(in_) || !::isatty(out_)) throw std::runtime_error("standard input and output are not a terminal");
  if (::tcgetattr(in_, &gSaved) != 0) throw std::runtime_error("cannot read the terminal's settings");
  gIn = in_;
  gOut = out_;
  if (::pipe(gWake) != 0) throw std::runtime_error("cannot make a pipe");
  for (int fd : gWake) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  static bool atExitInstalled = false;
  if (!atExitInstalled) {
    std::atexit(restoreTerminal);
    atExitInstalled = true;
  }
  gPreviousTerminate = std::set_terminate(onTerminate);
  for (int sig : kTerminationSignals) install(sig, onTermination);
  for (int sig : kCrashSignals) install(sig, onCrash);
  install(SIGWINCH, onResize);
  install(SIGCONT, onContinue);
  gPendingSignal = 0;
  gResized = 0;
  querySize();
  enterModes();
}

TerminalFrontEnd::~TerminalFrontEnd() {
  restoreTerminal();
  for (int sig : kTerminationSignals) uninstall(sig);
  for (int sig : kCrashSignals) uninstall(sig);
  uninstall(SIGWINCH);
  uninstall(SIGCONT);
  std::set_terminate(gPreviousTerminate);
  for (int& fd : gWake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void TerminalFrontEnd::querySize() {
  struct winsize ws {};
  if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns_ = ws.ws_col;
    rows_ = ws.ws_row;
  }
}

void TerminalFrontEnd::checkSignals() {
  if (gPendingSignal) {
    const int sig = gPendingSignal;
    throw ProgramExit{128 + sig};
  }
  if (gContinued) {
    gContinued = 0;
    if (gActive) enterModes();
    gResized = 1;
  }
  if (gResized) {
    gResized = 0;
    querySize();
    painter_.forget();
    shownOnce_ = false;
  }
}

void TerminalFrontEnd::collectInput(Machine& m) {
  char buf[4096];
  for (;;) {
    struct pollfd p = {in_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) break;
    const ssize_t n = ::read(in_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ProgramExit{128 + SIGHUP};  // the terminal has gone
    if (input_.empty()) inputSince_ = m.clock().now();
    input_.append(buf, static_cast<size_t>(n));
  }
  char drain[64];
  while (::read(gWake[0], drain, sizeof drain) > 0) {
  }
  if (input_.empty()) return;
  const bool final = m.clock().now() - inputSince_ >= kEscapeWaitSeconds;
  const DecodedInput d = decodeTerminalInput(input_, final);
  for (Key k : d.keys) {
    // F12 is the front end's own key: it saves the screen and never reaches the program.
    if (k == Key::extended(scan::F12)) {
      saveScreen(m);
      continue;
    }
    m.keyTyped(k);
  }
  if (d.interrupt) throw ProgramExit{128 + SIGINT};
  input_.erase(0, d.consumed);
  if (!input_.empty()) inputSince_ = std::min(inputSince_, m.clock().now());
}

void TerminalFrontEnd::saveScreen(const Machine& m) {
  try {
    lastSaved_ = saveScreenPicture(m, shownBlink_, true, ".", name_);
  } catch (const std::runtime_error& e) {
    lastSaved_ = e.what();
  }
}

void TerminalFrontEnd::present(Machine& m) {
  const double now = m.clock().now();
  const bool blink = charBlinkOn(now);
  if (shownOnce_ && m.generation() == shownGeneration_ && blink == shownBlink_) return;
  const TermFrame frame = composeTerminalFrame(m, columns_, rows_, blink);
  std::string bytes = painter_.update(frame);
  shownGeneration_ = m.generation();
  shownBlink_ = blink;
  shownOnce_ = true;
  if (bytes.empty()) return;
  // One synchronised update, so that terminals that know it show the frame whole.
  bytes.insert(0, "\x1b[?2026h");
  bytes += "\x1b[?2026l";
  writeAll(out_, bytes.data(), bytes.size());
}

void TerminalFrontEnd::poll(Machine& m) {
  if (gPendingSignal | gResized | gContinued) checkSignals();
  const double now = m.clock().now();
  if (now < nextFrame_) return;
  nextFrame_ = now + kFrameSeconds;
  collectInput(m);
  present(m);
}

void TerminalFrontEnd::waitUntil(Machine& m, double until) {
  for (;;) {
    checkSignals();
    const double now = m.clock().now();
    if (now >= until) return;
    double wait = until - now;
    if (now >= nextFrame_) {
      nextFrame_ = now + kFrameSeconds;
      collectInput(m);
      present(m);
    }
    wait = std::min(wait, std::max(0.0, nextFrame_ - now));
    sleepOrInput(in_, wait);
  }
}

void TerminalFrontEnd::block(Machine& m, bool wantsKey) {
  checkSignals();
  collectInput(m);
  present(m);
  nextFrame_ = m.clock().now() + kFrameSeconds;
  if (wantsKey && !m.keys().empty()) return;
  const double now = m.clock().now();
  // Wake for the timer, for the next change of blinking, for the rest of an escape sequence; at the latest
  // after a second (returning without a key is allowed).
  double until = now + 1.0;
  if (m.timerRunning()) until = std::min(until, m.nextTimerDue());
  if (hasBlinkingText(m)) until = std::min(until, nextCharBlinkChange(now));
  if (!input_.empty()) until = std::min(until, inputSince_ + kEscapeWaitSeconds);
  sleepOrInput(in_, until - now);
  checkSignals();
  collectInput(m);
  present(m);
}

void TerminalFrontEnd::pause(Machine& m, double seconds) { waitUntil(m, m.clock().now() + seconds); }

void TerminalFrontEnd::tone(Machine& m, int frequencyHz, double ticks) {
  // A tone waits for the one before it to end, as the PC's speaker does, so the run is held up by at most
  // one tone's length. The sound device is opened at the first tone, so that a program that never sounds
  // one does not load the sound libraries; SDL leaves the signals to this front end.
  if (!speaker_) speaker_ = std::make_unique<Speaker>(true);
  const double busy = speaker_->busySeconds();
  if (busy > 0) pause(m, busy);
  speaker_->play(frequencyHz, ticks * kTickSeconds);
}

void TerminalFrontEnd::ended(Machine&, int) { restoreTerminal(); }

}  // namespace rs
