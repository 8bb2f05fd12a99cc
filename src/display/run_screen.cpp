/*
 * Opens the graphics screen for a run, shows each flight step on it and closes with the total and
 * an optional prompt. setUp comes first: it fixes the mode, the scales and the placement that the
 * later calls read. During the run flightStep asks the placement where the rock is and draws
 * through this object's own RunDisplay methods, or plots the trace point directly when animation
 * is off. endOfRun leaves the graphics screen only if the layout has a prompt.
 */
#include "display/run_screen.h"

namespace rs {

RunScreen::RunScreen(Machine& m, const DisplaySettings& settings, const RunScreenVariant& variant)
    : RunObserver(false), m_(m), ds_(settings), variant_(variant) {}

// The choice follows mode_, so it matches the open screen only once setUp has stored the mode.
const PanelLayout& RunScreen::panel() const { return cga() ? variant_.cgaPanel : variant_.panel; }

int RunScreen::countColumn() const {
  const PanelLayout& p = panel();
  return cga() ? p.countColumn : cint(p.countColumn * Ext(ds_.xScale));
}

void RunScreen::setUp(const std::string& slopeFileName, const Simulation& sim) {
  // The screen, cleared to colour 0.
  const int mode = cint(ds_.screenMode);
  m_.graphicsMode(mode);  // error 5 for a mode that is no graphics screen
  mode_ = static_cast<ScreenMode>(mode);
  g_ = &m_.graphics();
  traceColour_ = cint(ds_.traceColour);

  // CGA: a blue background, colour 1 brown, 2 green, 3 bright white.
  if (mode_ == ScreenMode::Colour320) {
    g_->setBackground(1);
    g_->mapColour(2, 2);
    g_->mapColour(3, 15);
    g_->mapColour(1, 6);
  }

  // Built while the screen is still empty: the frames are drawn and captured in its top left
  // corner, before any text or picture can lie there.
  frames_ = buildRockFrames(*g_, cint(ds_.panelColour));

  // Title row and panel.
  const PanelLayout& p = panel();
  const int length = static_cast<int>(slopeFileName.size());
  // A 9-character name centred on 40 gives 40 - 4.5 = 35.5, which rounds to column 36.
  const int titleColumn = p.titleColumn != 0 ? p.titleColumn : cint(p.titleCentre - Ext(length) / 2);
  m_.write(1, titleColumn, slopeFileName);
  if (!p.rocksLeftText.empty()) {
    m_.locate(2, p.rocksLeftColumn);
    m_.out().formatted(p.rocksLeftText, {Ext(static_cast<int>(sim.settings.rockCount))});
  }
  m_.write(4, p.nowRollingColumn, p.nowRollingText);

  scales_ = drawSlopePicture(m_, ds_, sim, variant_);

  animate_ = sim.settings.animate;
  // runOptions() reads scales_, so the slope picture must come first. emplace drops an earlier
  // run's placement, which restarts the frame counter; the new one refers to sim.slope, which must
  // live through the run.
  placement_.emplace(*runOptions().screen, variant_.demonstrationPlacement, sim.slope);
  pointsSincePoll_ = 0;
}

RunOptions RunScreen::runOptions() const {
  RunOptions o;
  o.screen = ScreenScale{scales_.pixelsPerFootX, scales_.pixelsPerFootY, ds_.xScale, ds_.yScale,
                         ds_.edgeXOffset,        ds_.traceXOffset};
  o.demonstrationPlacement = variant_.demonstrationPlacement;
  return o;
}

void RunScreen::flightStep(const FlightStep& step) {
  if (!animate_) {
    // Without animation a step draws its trace point alone: the frame's place is not worked out.
    const RockPlacement::TracePlace point = placement_->traceStep(step.rock, step.aboveSurface);
    trace(point.x, point.y);
    return;
  }
  const SpritePlace place = placement_->step(step.rock, step.aboveSurface);
  drawFlightStep(*this, place, step.aboveSurface, animate_);
}

bool RunScreen::quitKeyPressed() {
  const std::optional<Key> k = m_.inkey();
  return k && k->isLetter('Q');
}

void RunScreen::rockStarted(int rocksToCome, int rockIndex) {
  const PanelLayout& p = panel();
  const int column = countColumn();
  if (!p.rocksLeftText.empty()) {
    m_.locate(2, column);
    m_.out().formatted("####", {Ext(rocksToCome)});
  }
  m_.locate(4, column);
  m_.out().formatted(p.rockNumberField, {Ext(rockIndex)});
}

void RunScreen::tracePoint(int x, int y) { trace(x, y); }

const Image& RunScreen::frame(int k) const {
  // Frame numbers count from 1, the array from 0; the 0 of a placement that has not stepped yet is
  // refused.
  if (k < 1 || k > rockFrameCount) raise(err::SubscriptOutOfRange);
  return frames_[k - 1];
}

void RunScreen::showFrame(const SpritePlace& place) {
  const Image& f = frame(place.frame);
  g_->putXorClipped(f, place.frameX, place.frameY);
  m_.poll();  // the front end presents while the rock is on the screen
  m_.pause(rockFramePause);
  // The same image at the same place: this undoes the first exclusive-or only if nothing has
  // changed these pixels in between.
  g_->putXorClipped(f, place.frameX, place.frameY);
}

void RunScreen::impactFlash(const SpritePlace& place) {
  if (place.pastEdge) {
    m_.tone(impactToneHz, impactToneTicks);
    return;
  }
  const Image& f = frame(place.frame);
  g_->putXorClipped(f, place.frameX, place.frameY);
  m_.poll();
  m_.tone(impactToneHz, impactToneTicks);
  m_.pause(rockFramePause);
  g_->putXorClipped(f, place.frameX, place.frameY);
}

void RunScreen::writePrompt(bool on) {
  const PanelLayout& p = panel();
  m_.locate(4, p.promptColumn);
  if (on) {
    m_.out().text(p.promptText);
  } else {
    m_.out().skip(p.promptOffWidth);
  }
}

void RunScreen::endOfRun(const Simulation& sim) {
  const PanelLayout& p = panel();
  m_.locate(4, p.totalColumn);
  m_.out().formatted(p.totalText, {Ext(static_cast<int>(sim.settings.rockCount))});
  m_.locate(2, p.clearColumn);
  m_.out().skip(p.clearWidth);
  if (p.promptText.empty()) return;

  writePrompt(true);
  // The prompt blinks: hidden after one second, shown again after the next.
  m_.startTimer(1);
  // 0 while the prompt shows, 1 while it is hidden; the second tick shows it again and resets the
  // phase.
  int blinkPhase = 0;
  for (;;) {
    const WaitResult r = m_.waitKeyOrTimer();
    if (r.timer) {
      blinkPhase += 1;
      if (blinkPhase == 1) writePrompt(false);
      if (blinkPhase == 2) {
        blinkPhase = 0;
        writePrompt(true);
      }
      continue;
    }
    if (r.key.is(' ')) break;
  }
  m_.stopTimer();
  m_.textMode();
  m_.color(yellowOnBlue);
  m_.cls();
  // The pointer belonged to the graphics screen just left; setUp must set it again before anything
  // more is drawn.
  g_ = nullptr;
}

}  // namespace rs
