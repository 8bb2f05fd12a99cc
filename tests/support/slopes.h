#pragma once
// Slopes built in code, set up for a run without a file, and the two shared scenarios: the three-cell slope
// (examples/THREE.DAT) and the ditch slope (examples/DITCH.DAT), for the determinism and observer tests and
// whatever else wants a slope whose figures are known.
#include <vector>

#include "engine/run_setup.h"
#include "engine/simulation.h"

namespace rs::test {

struct CellSpec {
  float roughness = 0;
  float tangentialCoeff = .85f;
  float normalCoeff = .35f;
  int beginX = 0, beginY = 0, endX = 0, endY = 0;
};

struct SlopeSpec {
  int analysisX = 0;
  int startYLow = 0;
  int startYHigh = 0;
  std::vector<CellSpec> cells;
};

struct RunSpec {
  double diameter = 1;  // a sphere of density 165
  int rockCount = 1;
  float startVX = 1;
  float startVY = -1;
};

// A slope built in code as the slope of setUpRun (no location).
class SlopeInCode : public SlopeSource {
 public:
  explicit SlopeInCode(const SlopeSpec& slope) : slope_(slope) {}
  void readHeader(Simulation& sim) override {
    sim.slope.cellCount = static_cast<int>(slope_.cells.size());
    sim.slope.analysisX = slope_.analysisX;
    sim.slope.startYLow = slope_.startYLow;
    sim.slope.startYHigh = slope_.startYHigh;
    createCellArrays(sim);
  }
  void readCells(Simulation& sim) override {
    for (size_t i = 0; i < slope_.cells.size(); ++i) {
      const CellSpec& c = slope_.cells[i];
      SlopeCell cell;
      cell.roughness = Single::fromFloat(c.roughness);
      cell.tangentialCoeff = Single::fromFloat(c.tangentialCoeff);
      cell.normalCoeff = Single::fromFloat(c.normalCoeff);
      cell.beginX = c.beginX;
      cell.beginY = c.beginY;
      cell.endX = c.endX;
      cell.endY = c.endY;
      cellLoaded(sim, static_cast<int>(i) + 1, cell);
    }
  }

 private:
  const SlopeSpec& slope_;
};

// The set-up without a file.
inline Simulation makeSimulation(const SlopeSpec& slope, const RunSpec& run = {}) {
  Simulation sim;
  SlopeInCode source(slope);
  RunChoice choice;
  choice.rock.diameter = Single(run.diameter);
  choice.rockCount = run.rockCount;
  choice.startVX = Single::fromFloat(run.startVX);
  choice.startVY = Single::fromFloat(run.startVY);
  setUpRun(sim, source, choice);
  return sim;
}

// examples/THREE.DAT: three descending cells, the last one rough.
inline const SlopeSpec threeCellSlope{
    120, 105, 110, {{.5f, .85f, .35f, 0, 100, 20, 80}, {.5f, .85f, .35f, 20, 80, 60, 50}, {1.5f, .8f, .3f, 60, 50, 150, 40}}};

// examples/DITCH.DAT: a cut with a ditch and a rising far side, six cells.
inline const SlopeSpec ditchSlope{150, 121, 125,
                                  {{1, .85f, .3f, 0, 120, 40, 80},
                                   {1.5f, .8f, .3f, 40, 80, 70, 60},
                                   {1, .85f, .3f, 70, 60, 120, 10},
                                   {.5f, .8f, .25f, 120, 10, 150, 0},
                                   {.5f, .75f, .2f, 150, 0, 170, 0},
                                   {1, .8f, .25f, 170, 0, 190, 8}}};

}  // namespace rs::test
