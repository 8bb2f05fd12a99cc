#pragma once
// Slopes built in code, set up for a run without a file, and the two shared scenarios: the three-cell slope
// (examples/THREE.DAT) and the ditch slope (examples/DITCH.DAT), for the determinism, observer and store
// tests and whatever else wants a slope whose figures are known.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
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

// The shared scenarios are the sample slope files shipped in examples/: the determinism, observer and store
// tests, the fuzz targets, the benchmark, the batch tests and the Python tests all take them from there.
inline std::string exampleSlopePath(const std::string& name) {
  return std::string(ROCKSIM_SOURCE_DIR) + "/examples/" + name;
}

// The bytes of a sample slope file, for a test that puts the file somewhere of its own.
inline std::string exampleSlopeBytes(const std::string& name) {
  std::ifstream in(exampleSlopePath(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + exampleSlopePath(name));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The header and the cells of a slope data file of plain numbers (the sample files), as a slope built in
// code. A file that is not of that form is a fault of the test set-up.
inline SlopeSpec slopeSpecOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string line;
  auto next = [&]() {
    if (!std::getline(in, line)) throw std::runtime_error(path + " ends before its cells");
    for (char& c : line)
      if (c == ',') c = ' ';
    return std::istringstream(line);
  };
  SlopeSpec slope;
  int cellCount = 0;
  if (!(next() >> cellCount >> slope.analysisX >> slope.startYLow >> slope.startYHigh) || cellCount < 0)
    throw std::runtime_error(path + ": no header of four numbers");
  for (int i = 0; i < cellCount; ++i) {
    CellSpec c;
    int number = 0;
    if (!(next() >> number >> c.roughness >> c.tangentialCoeff >> c.normalCoeff >> c.beginX >> c.beginY >> c.endX >>
          c.endY))
      throw std::runtime_error(path + ": cell " + std::to_string(i + 1) + " is not eight numbers");
    slope.cells.push_back(c);
  }
  return slope;
}

// examples/THREE.DAT: three descending cells, the last one rough.
inline const SlopeSpec threeCellSlope = slopeSpecOf(exampleSlopePath("THREE.DAT"));

// examples/DITCH.DAT: a cut with a ditch and a rising far side, six cells.
inline const SlopeSpec ditchSlope = slopeSpecOf(exampleSlopePath("DITCH.DAT"));

// examples/ROLLING.DAT: long gentle smooth cells on which big rocks roll more than they bounce (a 4 ft sphere
// makes about 200 rolling steps to 6 bounces).
inline const SlopeSpec rollingSlope = slopeSpecOf(exampleSlopePath("ROLLING.DAT"));

// examples/STEEP.DAT: a 180 ft cut face of four steep cells above a ditch.
inline const SlopeSpec steepSlope = slopeSpecOf(exampleSlopePath("STEEP.DAT"));

// examples/LONG.DAT: forty cells over 1285 ft, faces and benches in turn.
inline const SlopeSpec longSlope = slopeSpecOf(exampleSlopePath("LONG.DAT"));

}  // namespace rs::test
