/*
 * Carries out the machine's screen, keyboard and timer work. Text and graphics share one cursor,
 * and each character goes to the screen the current mode selects. The waits test the key queue or
 * the timer first and hand control to the front end only when there is nothing to take, then test
 * again.
 */
#include "platform/machine.h"

#include <stdexcept>

#include "platform/errors.h"
#include "platform/font.h"

namespace rs {

void NullFrontEnd::block(Machine& m, bool wantsKey) {
  // Jumps a virtual clock to the due time, so the caller's next takeTimerEvent succeeds without
  // real waiting.
  if (m.timerRunning() && m.clock().isVirtual() && (!wantsKey || m.keys().empty())) {
    m.clock().advanceTo(m.nextTimerDue());
    return;
  }
  throw std::logic_error("the program waits for a key and none is queued");
}

void NullFrontEnd::pause(Machine& m, double seconds) { m.clock().advanceBy(seconds); }

Machine::Machine(FrontEnd& frontEnd, bool virtualClock) : fe_(frontEnd), clock_(virtualClock) {
  const std::vector<const Font*> fonts = pcFonts({8, 14});
  font8_ = fonts[0];
  font14_ = fonts[1];
  text_.clear(makeAttr(fg_, bg_));
}

int Machine::columns() const { return mode_ == kText ? TextScreen::kColumns : gfx_->textColumns(); }

void Machine::dropGraphics() {
  // generation() includes the open screen's own count, so that count is folded in before the
  // screen goes; otherwise the total could drop.
  if (gfx_) generation_ += gfx_->changes();
  gfx_.reset();
}

void Machine::textMode() {
  dropGraphics();
  mode_ = kText;
  text_.clear(makeAttr(fg_, bg_));
  row_ = col_ = 1;
  mark();
}

void Machine::graphicsMode(int mode) {
  // Checked before anything changes, so a refused mode leaves the current screen as it was.
  if (mode != 1 && mode != 2 && mode != 9) raise(err::IllegalFunctionCall);
  dropGraphics();
  gfx_ = std::make_unique<GraphicsScreen>(mode, mode == 9 ? *font14_ : *font8_);
  mode_ = mode;
  row_ = col_ = 1;
  mark();
}

GraphicsScreen& Machine::graphics() {
  if (!gfx_) raise(err::IllegalFunctionCall);
  return *gfx_;
}

void Machine::color(int fg, int bg) {
  if (fg < 0 || fg > 31 || bg < 0 || bg > 15) raise(err::IllegalFunctionCall);
  fg_ = fg;
  // Backgrounds 8 to 15 are accepted but lose their high bit: 9 is stored as 1.
  bg_ = bg & 7;
}

void Machine::color(int fg, int bg, int border) {
  if (border < 0 || border > 15) raise(err::IllegalFunctionCall);
  color(fg, bg);
  border_ = border;
  mark();
}

void Machine::cls() {
  if (mode_ == kText) {
    text_.clear(makeAttr(fg_, bg_));
  } else {
    gfx_->clear();
  }
  row_ = col_ = 1;
  mark();
}

void Machine::locate(int row, int col) {
  if (row < 1 || row > rows() || col < 1 || col > columns()) raise(err::IllegalFunctionCall);
  row_ = row;
  col_ = col;
  mark();
}

void Machine::newRow() {
  if (row_ < rows()) {
    ++row_;
  } else if (mode_ == kText) {
    text_.scrollUp(makeAttr(fg_, bg_));
  } else {
    gfx_->scrollTextUp();
  }
  col_ = 1;
  mark();
}

void Machine::ScreenSink::putChar(uint8_t code) {
  Machine& m = m_;
  // The wrap waits until a character needs the room: a full 80-column line leaves col_ at 81, and
  // a lineBreak then moves down one row, not two.
  if (m.col_ > m.columns()) m.newRow();
  if (m.mode_ == kText) {
    m.text_.put(m.row_, m.col_, TextCell{code, makeAttr(m.fg_, m.bg_)});
  } else {
    m.gfx_->putChar(m.row_, m.col_, code);
  }
  ++m.col_;
  m.mark();
}

void Machine::ScreenSink::lineBreak() { m_.newRow(); }

std::optional<Key> Machine::inkey() {
  if (keys_.empty()) fe_.poll(*this);
  return keys_.pop();
}

namespace {

// Marks the time the program waits for a key.
class WaitingForKey {
 public:
  // Restores the earlier value, even when block throws, so a nested wait leaves the outer one
  // marked.
  explicit WaitingForKey(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~WaitingForKey() { flag_ = before_; }
  WaitingForKey(const WaitingForKey&) = delete;
  WaitingForKey& operator=(const WaitingForKey&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace

void Machine::keyTyped(Key k) {
  if (waitingForKey_ || keys_.size() < kKeyBufferSize) {
    keys_.push(k);
    return;
  }
  tone(kFullBufferBeepHz, kFullBufferBeepTicks);
}

Key Machine::waitKey() {
  for (;;) {
    if (auto k = keys_.pop()) return *k;
    WaitingForKey waiting(waitingForKey_);
    fe_.block(*this, true);
  }
}

WaitResult Machine::waitKeyOrTimer() {
  for (;;) {
    // A queued key wins over a due timer event, which stays due for a later call.
    if (auto k = keys_.pop()) return WaitResult{false, *k};
    if (takeTimerEvent()) return WaitResult{true, {}};
    WaitingForKey waiting(waitingForKey_);
    fe_.block(*this, true);
  }
}

void Machine::waitTimer() {
  for (;;) {
    if (takeTimerEvent()) return;
    fe_.block(*this, false);
  }
}

void Machine::startTimer(double seconds) {
  timerOn_ = true;
  timerPeriod_ = seconds;
  timerDue_ = clock_.now() + seconds;
}

void Machine::stopTimer() { timerOn_ = false; }

bool Machine::takeTimerEvent() {
  if (!timerOn_ || clock_.now() < timerDue_) return false;
  // Counts from the old due time, so small delays do not add up: period 0.5, due at 2.0 and taken
  // at 2.1, gives 2.5.
  timerDue_ += timerPeriod_;
  // A real clock that fell far behind (a suspended laptop) catches up without a burst of events.
  if (timerDue_ <= clock_.now()) timerDue_ = clock_.now() + timerPeriod_;
  return true;
}

}  // namespace rs
