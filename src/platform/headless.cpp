/*
 * A wait that finds no key queued writes a numbered snapshot and then uses up one script turn,
 * which types keys or moves the clock to the next timer. Once the turns are gone, the wait ends
 * the program with kScriptExhausted. finalWritten_ tells ended that the last picture is already on
 * disk.
 */
#include "platform/headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/machine.h"
#include "platform/snapshot.h"

namespace rs {

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<ScriptTurn> turns, std::string snapshotDir)
    : turns_(std::move(turns)), dir_(std::move(snapshotDir)) {}

void HeadlessFrontEnd::snapshot(const Machine& m) {
  const int number = next_++;
  try {
    writeSnapshot(m, dir_, number);
  } catch (const RunError& e) {
    throw HostFailure("cannot write snapshot " + std::to_string(number) + " in " + dir_ + ": " + e.what());
  } catch (const std::runtime_error& e) {
    throw HostFailure("cannot write snapshot " + std::to_string(number) + " in " + dir_ + ": " + e.what());
  }
}

void HeadlessFrontEnd::block(Machine& m, bool wantsKey) {
  if (!m.keys().empty()) {
    // Keys are queued but this wait does not read them (a wait for the timer): time runs on.
    if (m.timerRunning()) {
      // This path takes no snapshot and no script turn.
      m.clock().advanceTo(m.nextTimerDue());
      return;
    }
    if (wantsKey) return;
    // Nothing can ever end this wait.
    snapshot(m);
    // Set before the throw, so that ended does not write the same picture again.
    finalWritten_ = true;
    throw ProgramExit{kScriptExhausted};
  }
  snapshot(m);
  // Tested after the snapshot, so the screen at which the script ran out is kept: with two turns,
  // the third such wait writes its snapshot and exits.
  if (turn_ == turns_.size()) {
    finalWritten_ = true;
    throw ProgramExit{kScriptExhausted};
  }
  const ScriptTurn& t = turns_[turn_++];
  if (t.wait) {
    // With no timer running the turn is used up without effect.
    if (m.timerRunning()) m.clock().advanceTo(m.nextTimerDue());
    return;
  }
  for (Key k : t.keys) m.keyTyped(k);
}

void HeadlessFrontEnd::pause(Machine& m, double seconds) { m.clock().advanceBy(seconds); }

void HeadlessFrontEnd::tone(Machine&, int frequencyHz, double ticks) {
  char line[64];
  std::snprintf(line, sizeof line, "%d %g\n", frequencyHz, ticks);
  if (!speakerLog_) {
    // Append mode keeps the lines a log in this directory already has.
    speakerLog_.reset(std::fopen((dir_ + "/speaker.log").c_str(), "ab"));
    if (!speakerLog_) throw HostFailure("cannot open " + dir_ + "/speaker.log: " + std::strerror(errno));
  }
  // Flushed line by line, so that the log is complete whenever the program ends.
  if (std::fputs(line, speakerLog_.get()) < 0 || std::fflush(speakerLog_.get()) != 0)
    throw HostFailure("cannot write " + dir_ + "/speaker.log: " + std::strerror(errno));
}

void HeadlessFrontEnd::ended(Machine& m, int) {
  if (!finalWritten_) snapshot(m);
  finalWritten_ = true;
}

}  // namespace rs
