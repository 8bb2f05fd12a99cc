#pragma once
// The run screen: the graphics screen on which a run is shown, from its set-up to the end-of-run prompt.
//
//   RunScreen screen(m, settings);
//   screen.setUp(slopeFileName, sim);    // screen mode, colours, rock frames, title and panel, slope picture
//   runSimulation(sim, random, screen);  // the rocks roll, the screen observing (QuitKeyPressed when q or Q is
//                                        // typed before a rock)
//   screen.endOfRun(sim);                // the total, then the blinking prompt until the space bar; returns on
//                                        // the yellow-on-blue text screen (without a prompt in the layout: on
//                                        // the run screen, the total showing)
#include <string>

#include <optional>

#include "display/rock_frames.h"
#include "display/run_display.h"
#include "display/run_screen_variant.h"
#include "display/slope_picture.h"
#include "engine/run_observer.h"
#include "engine/simulation.h"
#include "files/display_settings.h"
#include "platform/machine.h"

namespace rs {

// How long a rock frame stays on the screen, in seconds: the pause between placing and removing it.
inline constexpr double rockFramePause = 0.005;
// The impact tone: 50 Hz for half a clock tick.
inline constexpr int impactToneHz = 50;
inline constexpr double impactToneTicks = 0.5;
// In a run without animation the front end is given a chance to present the screen after this many trace
// points (and before every rock).
inline constexpr int tracePointsPerPoll = 1024;

// The screen observes the run (RunObserver) and draws each flight step on itself (RunDisplay); quitKeyPressed
// and rockStarted are one operation for both.
class RunScreen : public RunObserver, public RunDisplay {
 public:
  RunScreen(Machine& m, const DisplaySettings& settings, const RunScreenVariant& variant = {});

  // Opens the screen and draws everything a run starts with. The slope must be complete, and sim's settings
  // (animate among them) those of the run that follows.
  void setUp(const std::string& slopeFileName, const Simulation& sim);
  // The end of the run: the total of rocks rolled, then, when the layout has a prompt, the blinking prompt
  // until the space bar (other keys are ignored) and the switch to the 80 x 25 text screen in yellow on blue,
  // border green, cleared.
  void endOfRun(const Simulation& sim);

  // How the rock is placed on this screen (after setUp).
  RunOptions runOptions() const;
  const SlopeScales& scales() const { return scales_; }
  const RockFrames& frames() const { return frames_; }
  // The panel layout of the open screen's kind.
  const PanelLayout& panel() const;

  // RunObserver and RunDisplay.
  bool quitKeyPressed() override;
  void rockStarted(int rocksToCome, int rockIndex) override;
  void flightStep(const FlightStep& step) override;
  void tracePoint(int x, int y) override;
  void showFrame(const SpritePlace& place) override;
  void impactFlash(const SpritePlace& place) override;

 private:
  bool cga() const { return mode_ == ScreenMode::Colour320; }
  const Image& frame(int k) const;
  int countColumn() const;
  void writePrompt(bool on);
  // The trace point, and every tracePointsPerPoll points a poll of the front end.
  [[gnu::always_inline]] void trace(int x, int y) {
    g_->plot(x, y, traceColour_);
    if (++pointsSincePoll_ >= tracePointsPerPoll) {
      pointsSincePoll_ = 0;
      m_.poll();
    }
  }

  Machine& m_;
  DisplaySettings ds_;
  RunScreenVariant variant_;
  ScreenMode mode_ = ScreenMode::Text;
  GraphicsScreen* g_ = nullptr;
  int traceColour_ = 0;
  RockFrames frames_;
  SlopeScales scales_;
  bool animate_ = false;
  std::optional<RockPlacement> placement_;
  int pointsSincePoll_ = 0;
};

}  // namespace rs
