#pragma once
// Slopes of known geometry, the display settings of each monitor class, and a display that records what the
// engine asks for. The run screen's front end is the scripted one with time running (support/).
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/run_display.h"
#include "display/run_screen.h"
#include "engine/simulation.h"
#include "files/display_settings.h"
#include "files/slope_file.h"
#include "platform/errors.h"
#include "platform/front_end.h"
#include "platform/machine.h"
#include "support/run_error.h"
#include "support/screen_text.h"
#include "support/scripted_front_end.h"

namespace rs::test {

// 400 ft wide and 120 ft high (startYHigh 120, lowest point 0): pixelsPerFootY 0.635, pixelsPerFootX
// 1.5875. A long descending cell from (0, 100) to (300, 0), then level cells: 10 ft (too narrow for its
// number), 70 ft, and 20 ft whose middle lies beyond text column 75. Analysis position 250.
inline constexpr const char* slope400x120 =
    "4,250,105,120\r\n"
    "1,.5,.8,.35,0,100,300,0\r\n"
    "2,.5,.8,.35,300,0,310,0\r\n"
    "3,.5,.8,.35,310,0,380,0\r\n"
    "4,.5,.8,.35,380,0,400,0\r\n"
    "\"WIDE TEST SLOPE\"\r\n";

// 100 ft wide and 200 ft high: pixelsPerFootY 0.825, pixelsPerFootX 2.0625. Down from (0, 190) to a ditch at
// (50, 0) on design row 175 (the baseline), then up to (100, 40) on design row 142: the ground lies in two
// parts. Analysis position 75, on the rising cell.
inline constexpr const char* slope100x200 =
    "2,75,195,200\r\n"
    "1,.5,.8,.35,0,190,50,0\r\n"
    "2,.5,.8,.35,50,0,100,40\r\n"
    "\"DITCH\"\r\n";

// A slope file with the analysis position and the rest given.
inline std::string slopeWithAnalysisAt(int analysisX) {
  return "4," + std::to_string(analysisX) +
         ",105,120\r\n"
         "1,.5,.8,.35,0,100,300,0\r\n"
         "2,.5,.8,.35,300,0,310,0\r\n"
         "3,.5,.8,.35,310,0,380,0\r\n"
         "4,.5,.8,.35,380,0,400,0\r\n";
}

// A complete run set-up over the slope: a sphere of 2 ft at 165 lb/ft³ (691 lb), rockCount rocks.
inline Simulation simulationOf(const std::string& slopeBytes, int rockCount = 5, bool animate = false) {
  Simulation sim;
  SlopeFileReader reader = SlopeFileReader::fromBytes(slopeBytes);
  SlopeFileSource source(reader);
  RunChoice choice;
  choice.rock.shape = shapeSphere;
  choice.rock.density = 165;
  choice.rock.diameter = 2;
  choice.rockCount = rockCount;
  choice.animate = animate;
  setUpRun(sim, source, choice);
  return sim;
}

inline DisplaySettings settingsFor(MonitorClass monitor) { return DisplaySettings::forMonitor(monitor, "X.DAT"); }

// What the engine asked a display to do, in order.
class RecordingDisplay : public RunDisplay {
 public:
  struct Point {
    int x, y;
  };
  void tracePoint(int x, int y) override { points.push_back({x, y}); }
  void showFrame(const SpritePlace& p) override { frames.push_back(p); }
  void impactFlash(const SpritePlace& p) override { flashes.push_back(p); }

  std::vector<Point> points;
  std::vector<SpritePlace> frames;
  std::vector<SpritePlace> flashes;
};

}  // namespace rs::test
