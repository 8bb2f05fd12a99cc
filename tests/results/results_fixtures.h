#pragma once
// Records of a finished run set up in code, a front end that answers every wait for a key and keeps the
// screen as it stood, and helpers to read screens and files.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/simulation.h"
#include "platform/files.h"
#include "platform/front_end.h"
#include "platform/machine.h"
#include "results/results_flow.h"
#include "support/scratch_folder.h"
#include "support/screen_text.h"
#include "support/scripted_front_end.h"

namespace rs::test {

inline const std::string axis = "\xB4";
inline const std::string halfBlock = "\xDF";
inline const std::string fullBlock = "\xDB";

inline std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
inline std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The first column of row `row` holding a character other than a blank (0 for an empty row).
inline int firstColumn(const TextScreen& s, int row) {
  for (int c = 1; c <= TextScreen::kColumns; ++c)
    if (s.at(row, c).code != ' ') return c;
  return 0;
}

inline std::string fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A run's records: a slope of `cellCount` cells 100 ft wide ending at X 100 × cellCount (300 ft for
// three), the analysis position at X 250 on a surface 20 ft high, a 1 ft sphere of 2.5 slugs.
struct Records {
  Simulation sim;
  std::string name = "SLOPE12.DAT";

  explicit Records(int cellCount = 3) {
    SlopeProfile& s = sim.slope;
    s.cellCount = cellCount;
    s.analysisX = 250;
    s.startYLow = 120;
    s.startYHigh = 125;
    s.location = "HIGHWAY 9 CUT";
    createCellArrays(sim);
    for (int i = 1; i <= cellCount; ++i) {
      SlopeCell& c = s.cell(i);
      c.roughness = sgl(.5);
      c.tangentialCoeff = sgl(.85);
      c.normalCoeff = sgl(.35);
      c.beginX = 100 * (i - 1);
      c.beginY = 40 * (cellCount - i + 1);
      c.endX = 100 * i;
      c.endY = 40 * (cellCount - i);
    }
    setEndX(100 * cellCount);
    sim.derived.analysisSurfaceY = 20;
    sim.derived.analysisSurfaceYInt = 20;
    sim.rock.shape = shapeSphere;
    sim.rock.density = 165;
    sim.rock.radius = .5;
    sim.rock.mass = 2.5;
    sim.rock.inertia = .1;
    sim.settings.rockCount = 100;
    sim.settings.startVX = 1;
    sim.settings.startVY = -1;
  }

  // The slope's horizontal extent: the graph columns per foot and the stopping intervals that follow.
  void setEndX(int endX) {
    sim.derived.columnScale = Ext(60) / endX;
    sim.derived.stopIntervalCount = cint(Ext(endX) / 10 + 1);
    sim.stops.count.assign(static_cast<size_t>(sim.derived.stopIntervalCount + 2), 0);
  }

  // A rock measured at the analysis position, as the data capture records it.
  void passRock(int speed, int height, float spin = 0) {
    AnalysisStats& a = sim.analysis;
    ++a.passCount;
    a.speedSum = Ext(a.speedSum) + speed;
    a.speedSqSum = Ext(a.speedSqSum) + Ext(speed) * speed;
    a.heightSum += height;
    if (speed > a.speedMax) {
      a.speedMax = speed;
      a.spinAtSpeedMax = Single::fromFloat(spin);
    }
    if (speed < a.speedMin) a.speedMin = speed;
    if (height > a.heightMax) a.heightMax = height;
    ++a.heightHistogram[static_cast<size_t>(std::max(0, height))];
    ++a.speedHistogram[static_cast<size_t>(speed)];
  }

  // A rock leaving cell i at its end.
  void leaveCell(int i, int speed, int height) {
    CellStats& c = sim.cellStats[static_cast<size_t>(i)];
    ++c.exitCount;
    c.exitSpeedSum = Ext(c.exitSpeedSum) + speed;
    c.exitSpeedSqSum = Ext(c.exitSpeedSqSum) + Ext(speed) * speed;
    c.exitHeightSum += height;
    if (speed > c.exitSpeedMax) c.exitSpeedMax = speed;
    if (height > c.exitHeightMax) c.exitHeightMax = height;
  }

  ResultsInput input() const { return resultsInputOf(sim, name); }
};

// The run fixtures/make_report.py describes.
struct ReportFixture : Records {
  ReportFixture() {
    SlopeCell& c2 = sim.slope.cell(2);
    c2.roughness = sgl(1.2);
    c2.tangentialCoeff = sgl(.8);
    c2.normalCoeff = sgl(.3);
    SlopeCell& c3 = sim.slope.cell(3);
    c3.roughness = 0;
    c3.tangentialCoeff = sgl(.9);
    c3.normalCoeff = sgl(.25);
    passRock(20, 3);
    passRock(22, 0);
    passRock(25, 7);
    passRock(31, 2, 10);
    PathProfile& p = sim.path;
    p.heightMax[5] = 3;
    p.heightMax[10] = 8;
    p.heightMax[20] = 12;
    p.heightMax[40] = 2;
    p.heightMax[60] = 99;
    p.speedMax[5] = 10;
    p.speedMax[10] = 25;
    p.speedMax[20] = 31;
    p.speedMax[40] = 28;
    p.speedMax[59] = 5;
    for (int s : {10, 11, 13, 17}) leaveCell(1, s, s == 17 ? 3 : 1);
    for (int s : {10, 12, 14, 16, 18}) leaveCell(2, s, 2);
    sim.stops.count[2] = 1;
    sim.stops.count[5] = 3;
    sim.stops.count[31] = 2;
  }
};

// The bytes of that run's printed report, worked out by hand.
inline std::string expectedReport() {
  return fileBytes(std::string(ROCKSIM_SOURCE_DIR) + "/tests/results/fixtures/report.prn");
}

// The scripted front end answering every wait for a key with the key `answer` gives for it (waits counted
// from 0), after keeping the screen as it stood. A wait for the timer alone is a fault of the code under
// test, and so are more than 200 waits.
class Pager : public ScriptedFrontEnd {
 public:
  Pager() { maxWaits = 200; }
  std::function<Key(Machine&, int)> answer = [](Machine&, int) { return Key::character(' '); };
  std::vector<TextScreen> screens;

 protected:
  void atWait(Machine& m, int) override { screens.push_back(m.textScreen()); }
  std::optional<std::vector<Key>> keysAt(Machine& m, int wait) override { return std::vector<Key>{answer(m, wait)}; }
};

// Keys answered in order; past their end, a fault.
inline std::function<Key(Machine&, int)> keysInOrder(std::vector<Key> keys) {
  return [keys](Machine&, int n) {
    if (n >= static_cast<int>(keys.size())) throw std::logic_error("more waits than keys");
    return keys[static_cast<size_t>(n)];
  };
}

inline Key ch(char c) { return Key::character(static_cast<uint8_t>(c)); }

// A folder of its own for a test's files, removed afterwards.
using TempDir = ScratchFolder;

}  // namespace rs::test
