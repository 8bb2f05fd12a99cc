// The cost of FrontEnd::poll() between frames, which a run without animation calls every few trace points:
// a pixel plotted and poll() called, for the terminal front end on a pseudo-terminal whose output is read
// and thrown away as it comes, and for the window (offscreen when there is no display). Between frames a
// call should cost about a clock reading. Counters: calls/s ("items_per_second"); compare with
// BM_PlotOnly, the same drawing without poll().
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/frontends/terminal_front_end.h"
#include "platform/frontends/window_front_end.h"
#include "platform/machine.h"

namespace {

// A pseudo-terminal of 80 x 25 whose output a thread drains until the end.
class DrainedPty {
 public:
  DrainedPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("no pty slave");
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ::ioctl(master_, TIOCSWINSZ, &ws);
    drain_ = std::thread([this] {
      char buf[65536];
      while (!done_) {
        struct pollfd p = {master_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0 && ::read(master_, buf, sizeof buf) <= 0) break;
      }
    });
  }
  ~DrainedPty() {
    done_ = true;
    drain_.join();
    ::close(slave_);
    ::close(master_);
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> done_{false};
  std::thread drain_;
};

void BM_TerminalPoll(benchmark::State& state) {
  DrainedPty pty;
  rs::TerminalFrontEnd fe(pty.slave(), pty.slave());
  rs::Machine m(fe, false);
  m.graphicsMode(9);
  int i = 0;
  for (auto _ : state) {
    m.graphics().plot(i % 640, (i / 640) % 350, 10);
    fe.poll(m);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WindowPoll(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  rs::WindowFrontEnd fe("rocksim bench", 800, 560);
  rs::NullFrontEnd quiet;
  rs::Machine m(quiet, false);
  m.graphicsMode(9);
  int i = 0;
  for (auto _ : state) {
    m.graphics().plot(i % 640, (i / 640) % 350, 10);
    fe.poll(m);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlotOnly(benchmark::State& state) {
  rs::NullFrontEnd fe;
  rs::Machine m(fe, false);
  m.graphicsMode(9);
  int i = 0;
  for (auto _ : state) {
    m.graphics().plot(i % 640, (i / 640) % 350, 10);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TerminalPoll);
BENCHMARK(BM_WindowPoll);
BENCHMARK(BM_PlotOnly);

}  // namespace
