#pragma once
// A table of scenarios and the outcome of each as one line: a digest of every store and of the generator's
// state after two runs, or the error that ended it. The outcomes are pinned in scenario_table_test.cpp;
// a change of any bit of any figure of any scenario shows there.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/run.h"
#include "support/slopes.h"

namespace rs::test {

struct Scenario {
  const char* name;
  const SlopeSpec* slope;
  int shape;  // shapeSphere, shapeCylinder, shapeDisk
  float diameter;
  float thickness;  // disk
  int length;       // cylinder
  int rocks;
  float startVX, startVY;
  uint32_t seed;
};

// A slope whose second cell has no width: error 11 when the first rock enters it.
inline const SlopeSpec narrowCellSlope{
    50, 101, 105, {{1, .85f, .3f, 0, 100, 40, 60}, {.5f, .8f, .3f, 40, 60, 40, 50}, {.5f, .8f, .3f, 40, 50, 90, 40}}};
// A level cell: rocks thrown along it fly its length; 342 of 96 ft overflow the 16-bit height sum.
inline const SlopeSpec levelSlope{10, 100, 100, {{.5f, .85f, .35f, 0, 0, 20, 0}}};

inline std::vector<Scenario> scenarioTable() {
  const std::pair<const char*, const SlopeSpec*> slopes[] = {
      {"three", &threeCellSlope}, {"ditch", &ditchSlope}, {"rolling", &rollingSlope},
      {"steep", &steepSlope},     {"long", &longSlope},
  };
  struct Rock {
    const char* name;
    int shape;
    float diameter, thickness;
    int length;
  };
  const Rock rocks[] = {{"sphere .5", shapeSphere, .5f, 0, 0}, {"sphere 1", shapeSphere, 1, 0, 0},
                        {"sphere 2", shapeSphere, 2, 0, 0},    {"sphere 4", shapeSphere, 4, 0, 0},
                        {"sphere 8", shapeSphere, 8, 0, 0},    {"cylinder 2x3", shapeCylinder, 2, 0, 3},
                        {"disk 3x.5", shapeDisk, 3, .5f, 0}};
  static std::vector<std::string> names;  // the scenarios' names live as long as the program
  names.clear();
  names.reserve(100);
  std::vector<Scenario> table;
  for (const auto& [slopeName, slope] : slopes)
    for (const Rock& r : rocks)
      for (uint32_t seed : {327680u, 12345u}) {
        names.push_back(std::string(slopeName) + ", " + r.name + ", seed " + std::to_string(seed));
        table.push_back({names.back().c_str(), slope, r.shape, r.diameter, r.thickness, r.length, 150, 1, -1, seed});
      }
  table.push_back({"ditch, thrown too fast: error 9", &ditchSlope, shapeSphere, 2, 0, 0, 100, 200, -1, 327680});
  table.push_back({"ditch, dead start: error 11", &ditchSlope, shapeSphere, 1, 0, 0, 100, 0, 0, 327680});
  table.push_back({"cell of no width: error 11", &narrowCellSlope, shapeSphere, 2, 0, 0, 100, 1, -1, 327680});
  table.push_back({"level, 342 rocks of 96 ft: error 6", &levelSlope, shapeSphere, 96, 0, 0, 342, 20, 0, 327680});
  table.push_back({"steep, 2000 rocks of 2 ft: error 6", &steepSlope, shapeSphere, 2, 0, 0, 2000, 1, -1, 327680});
  return table;
}

// FNV-1a over the bytes of the values, in a fixed order.
class Digest {
 public:
  void add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h_ ^= (v >> (8 * i)) & 0xff;
      h_ *= 0x100000001b3ull;
    }
  }
  void add(Single v) {
    uint32_t bits;
    const float f = v.value();
    std::memcpy(&bits, &f, sizeof bits);
    add(bits);
  }
  void add(Int16 v) { add(static_cast<uint64_t>(static_cast<uint16_t>(v.value()))); }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

inline void addStores(Digest& d, const Simulation& sim) {
  const AnalysisStats& a = sim.analysis;
  for (Int16 v : {a.passCount, a.heightMax, a.speedMax, a.speedMin, a.heightSum}) d.add(v);
  d.add(a.spinAtSpeedMax);
  d.add(a.speedSum);
  d.add(a.speedSqSum);
  for (Int16 v : a.heightHistogram) d.add(v);
  for (Int16 v : a.speedHistogram) d.add(v);
  for (const CellStats& c : sim.cellStats) {
    for (Int16 v : {c.exitSpeedMax, c.exitHeightMax, c.exitCount, c.exitHeightSum}) d.add(v);
    d.add(c.exitSpeedSum);
    d.add(c.exitSpeedSqSum);
  }
  for (Int16 v : sim.path.heightMax) d.add(v);
  for (Int16 v : sim.path.speedMax) d.add(v);
  for (Int16 v : sim.stops.count) d.add(v);
}

// The outcome of a scenario: "digest HEX" after two runs, or "error CODE in run R after digest HEX" (the
// stores as the error left them).
inline std::string outcome(const Scenario& s) {
  Simulation sim;
  SlopeInCode source(*s.slope);
  RunChoice choice;
  choice.rock.shape = s.shape;
  choice.rock.diameter = Single::fromFloat(s.diameter);
  choice.rock.thickness = Single::fromFloat(s.thickness);
  choice.rock.cylinderLength = s.length;
  choice.rockCount = s.rocks;
  choice.startVX = Single::fromFloat(s.startVX);
  choice.startVY = Single::fromFloat(s.startVY);
  setUpRun(sim, source, choice);
  RandomGenerator random(s.seed);
  Digest d;
  char text[96];
  for (int run = 1; run <= 2; ++run) {
    clearRunStores(sim);
    try {
      runSimulation(sim, random);
    } catch (const RunError& e) {
      addStores(d, sim);
      std::snprintf(text, sizeof text, "error %d in run %d after digest %016llx", e.code(), run,
                    static_cast<unsigned long long>(d.value()));
      return text;
    }
    addStores(d, sim);
    d.add(random.state());
  }
  std::snprintf(text, sizeof text, "digest %016llx", static_cast<unsigned long long>(d.value()));
  return text;
}

}  // namespace rs::test
