// What a call of the terminal front end's poll() costs while a run without animation draws: between frames
// it should cost about a clock reading, frames included at most 60 a second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/frontends/terminal_front_end.h"
#include "platform/machine.h"

namespace {

// A pseudo terminal whose output a thread reads away, as a terminal would.
struct DrainedPty {
  DrainedPty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no pty");
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) throw std::runtime_error("no pty slave");
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ::ioctl(master, TIOCSWINSZ, &ws);
    reader = std::thread([this] {
      char buf[65536];
      while (::read(master, buf, sizeof buf) > 0) {
      }
    });
  }
  ~DrainedPty() {
    ::close(slave);
    ::close(master);
    reader.join();
  }
  int master = -1, slave = -1;
  std::thread reader;
};

void BM_TerminalPollWhileDrawing(benchmark::State& s) {
  DrainedPty pty;
  rs::TerminalFrontEnd fe(pty.slave, pty.slave);
  rs::Machine m(fe, false);
  m.graphicsMode(9);
  int i = 0;
  for (auto _ : s) {
    m.graphics().plot(i % 640, (i / 640) % 350, 10);
    m.touch();
    fe.poll(m);
    ++i;
  }
}

}  // namespace

BENCHMARK(BM_TerminalPollWhileDrawing)->Unit(benchmark::kNanosecond);
