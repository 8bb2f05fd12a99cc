#pragma once
// The headless runner: no display, a virtual clock, keys from a script, snapshots at every block.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/script.h"

namespace rs {

class HeadlessFrontEnd : public FrontEnd {
 public:
  // Exit status of a run whose script ran out while the program waited.
  static constexpr int kScriptExhausted = 3;

  HeadlessFrontEnd(std::vector<ScriptTurn> turns, std::string snapshotDir);

  void block(Machine& m, bool wantsKey) override;
  void poll(Machine&) override {}
  void pause(Machine& m, double seconds) override;
  void tone(Machine& m, int frequencyHz, double ticks) override;
  void ended(Machine& m, int status) override;

  int snapshotsWritten() const { return next_ - 1; }

 private:
  void snapshot(const Machine& m);

  std::vector<ScriptTurn> turns_;
  size_t turn_ = 0;
  std::string dir_;
  // speaker.log, opened at the first tone and kept open: an animated run sounds thousands of tones.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> speakerLog_{nullptr, &std::fclose};
  int next_ = 1;
  bool finalWritten_ = false;
};

}  // namespace rs
