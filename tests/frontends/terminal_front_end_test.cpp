// The terminal front end on a pseudo-terminal of the test's own: what a person types reaches the machine,
// what the machine shows reaches the terminal, and the terminal is given back on every way out.
#include "platform/frontends/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "frontends/virtual_terminal.h"
#include "platform/errors.h"
#include "platform/machine.h"

namespace rs {
namespace {

constexpr char kAlternateScreenOn[] = "\x1b[?1049h";
constexpr char kAlternateScreenOff[] = "\x1b[?1049l";

// A pseudo-terminal: the program's side (slave) and the person's side (master).
struct Pty {
  int master = -1;
  int slave = -1;
  std::string output;  // everything the program sent so far

  explicit Pty(int columns = 80, int rows = 25) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no pty");
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) throw std::runtime_error("no pty slave");
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master, TIOCSWINSZ, &ws);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    ::close(slave);
    ::close(master);
  }
  void type(const std::string& s) { ASSERT_EQ(::write(master, s.data(), s.size()), ssize_t(s.size())); }
  // Reads what has arrived; waits a little for more while it keeps coming.
  const std::string& read() {
    char buf[65536];
    for (;;) {
      struct pollfd p = {master, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) break;
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, size_t(n));
    }
    return output;
  }
  tcflag_t localFlags() const {
    struct termios t {};
    ::tcgetattr(slave, &t);
    return t.c_lflag;
  }
};

// Calls block() until the machine has the keys, or (when they never come) a minute has passed.
void blockForKeys(FrontEnd& fe, Machine& m, size_t count = 1) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (m.keys().size() < count && std::chrono::steady_clock::now() < until) fe.block(m, true);
}

std::string describe(KeyQueue& q) {
  std::string s;
  while (auto k = q.pop())
    s += k->twoCode() ? "(0," + std::to_string(k->scan) + ")" : "(" + std::to_string(k->code) + ")";
  return s;
}

TEST(TerminalFrontEnd, TakesOverTheTerminalShowsTheScreenAndGivesItBack) {
  Pty pty;
  const tcflag_t before = pty.localFlags();
  ASSERT_TRUE(before & ICANON);
  ::setenv("COLORTERM", "truecolor", 1);
  {
    TerminalFrontEnd fe(pty.slave, pty.slave);
    EXPECT_FALSE(pty.localFlags() & (ICANON | ECHO | ISIG));
    Machine m(fe, false);
    m.color(14, 1, 2);
    m.cls();
    m.write(12, 20, "PRESS NUMBER OF YOUR SELECTION");
    pty.type("3");
    blockForKeys(fe, m);
    EXPECT_EQ(describe(m.keys()), "(51)");
    const std::string& out = pty.read();
    ASSERT_NE(out.find(kAlternateScreenOn), std::string::npos);
    test::VirtualTerminal vt(80, 25);
    vt.feed(out.substr(out.find(kAlternateScreenOn)));
    EXPECT_EQ(vt.row(11).substr(19, 30), U"PRESS NUMBER OF YOUR SELECTION");
    EXPECT_EQ(vt.at(11, 19).fg, pcColour(14));
    EXPECT_EQ(vt.at(11, 19).bg, pcColour(1));
    EXPECT_EQ(vt.at(0, 0).bg, pcColour(1));
    fe.ended(m, 0);
    EXPECT_NE(pty.read().find(kAlternateScreenOff), std::string::npos);
    EXPECT_EQ(pty.localFlags(), before);
  }
  EXPECT_EQ(pty.localFlags(), before);
}

TEST(TerminalFrontEnd, TypedKeysArriveAsPcKeys) {
  Pty pty;
  TerminalFrontEnd fe(pty.slave, pty.slave);
  Machine m(fe, false);
  pty.type("\x1b[A\xc3\xa9\x7f\r\x1bOP");
  blockForKeys(fe, m, 5);
  EXPECT_EQ(describe(m.keys()), "(0,72)(130)(8)(13)(0,59)");
  // A lone ESC is the Esc key once no rest of a sequence follows.
  pty.type("\x1b");
  blockForKeys(fe, m);
  EXPECT_EQ(describe(m.keys()), "(27)");
}

TEST(TerminalFrontEnd, CtrlCEndsTheProgram) {
  Pty pty;
  const tcflag_t before = pty.localFlags();
  TerminalFrontEnd fe(pty.slave, pty.slave);
  Machine m(fe, false);
  pty.type("\x03");
  try {
    blockForKeys(fe, m);
    ADD_FAILURE() << "Ctrl+C did not end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 130);
  }
  fe.ended(m, 130);
  EXPECT_EQ(pty.localFlags(), before);
}

TEST(TerminalFrontEnd, TerminationSignalEndsTheProgramFromAWait) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    Pty pty;
    TerminalFrontEnd fe(pty.slave, pty.slave);
    Machine m(fe, false);
    m.startTimer(5);
    std::raise(sig);
    try {
      m.waitTimer();
      ADD_FAILURE() << "signal " << sig << " did not end the program";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 128 + sig);
    }
  }
}

// poll() presents at most one frame per frame time of the machine's clock, however often the screen changes:
// on a clock that stands still two hundred thousand changes give at most one frame, and each step of the
// clock past a frame time one more. (What a call costs is measured in bench/frontend_bench.cpp.)
TEST(TerminalFrontEnd, FramesAreLimitedByTheClock) {
  Pty pty;
  TerminalFrontEnd fe(pty.slave, pty.slave);
  Machine m(fe, true);
  m.graphicsMode(9);
  pty.read();
  pty.output.clear();
  auto frames = [&] {
    const std::string& out = pty.read();
    size_t n = 0;
    for (size_t p = out.find("\x1b[?2026h"); p != std::string::npos; p = out.find("\x1b[?2026h", p + 1)) ++n;
    return n;
  };
  for (int i = 0; i < 200'000; ++i) {
    m.graphics().plot(i % 640, (i / 640) % 350, 10);
    fe.poll(m);
  }
  const size_t standing = frames();
  EXPECT_LE(standing, 1u);
  for (int step = 1; step <= 5; ++step) {
    m.clock().advanceBy(0.1);
    for (int i = 0; i < 1000; ++i) {
      m.graphics().plot(i % 640, step, 12);
      fe.poll(m);
    }
  }
  EXPECT_EQ(frames() - standing, 5u);
}

TEST(TerminalFrontEnd, BlockSleepsUntilTheTimerInsteadOfSpinning) {
  Pty pty;
  TerminalFrontEnd fe(pty.slave, pty.slave);
  Machine m(fe, false);
  m.startTimer(0.3);
  int blocks = 0;
  while (!m.takeTimerEvent()) {
    fe.block(m, true);
    ++blocks;
  }
  // A block that spun would return thousands of times before the timer's event; one that sleeps until the
  // event is due returns once, or a few times when woken early.
  EXPECT_LE(blocks, 3);
}

// A crash gives the terminal back before the signal ends the process.
TEST(TerminalFrontEnd, CrashRestoresTheTerminalAndTheSignalTakesItsCourse) {
  struct Crash {
    const char* name;
    int signal;
    void (*crash)();
  };
  const Crash crashes[] = {
      {"segmentation fault", SIGSEGV, [] { std::raise(SIGSEGV); }},
      {"uncaught exception", SIGABRT, [] { std::thread([] { throw std::runtime_error("lost"); }).join(); }},
  };
  for (const Crash& c : crashes) {
    Pty pty;
    const tcflag_t before = pty.localFlags();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(2);  // keep the uncaught exception's message out of the test's output
      TerminalFrontEnd fe(pty.slave, pty.slave);
      c.crash();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    const std::string& out = pty.read();
    EXPECT_NE(out.find(kAlternateScreenOn), std::string::npos) << c.name;
    EXPECT_NE(out.find(kAlternateScreenOff), std::string::npos) << c.name;
    EXPECT_EQ(pty.localFlags(), before) << c.name;
  }
}

TEST(TerminalFrontEnd, SmallTerminalGetsAMessageUntilItIsEnlarged) {
  Pty pty(60, 20);
  TerminalFrontEnd fe(pty.slave, pty.slave);
  Machine m(fe, false);
  m.write(2, 10, "TITLE");
  pty.type("x");
  blockForKeys(fe, m);
  test::VirtualTerminal small(60, 20);
  small.feed(pty.read());
  std::u32string all;
  for (int r = 0; r < 20; ++r) all += small.row(r);
  EXPECT_NE(all.find(U"80 columns x 25 rows"), std::u32string::npos);
  EXPECT_EQ(all.find(U"TITLE"), std::u32string::npos);
  // Enlarged (the terminal sends SIGWINCH): the screen is drawn whole.
  struct winsize ws {};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ::ioctl(pty.master, TIOCSWINSZ, &ws);
  pty.output.clear();
  std::raise(SIGWINCH);
  pty.type("y");
  blockForKeys(fe, m, 2);
  test::VirtualTerminal big(80, 25);
  big.feed(pty.read());
  EXPECT_EQ(big.row(1).substr(9, 5), U"TITLE");
}

TEST(TerminalFrontEnd, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_THROW(TerminalFrontEnd(fds[0], fds[1]), std::runtime_error);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace rs
