#pragma once
// The slope data file reader, in two parts with the file held open between them (the header first, then
// the cells and the location once the rock is known):
//
//   SlopeFileReader reader(name);        // open: errors 53, 64, 76, 70, 75 (and 57)
//   reader.readHeader(sim);              // the header and the per-cell arrays (62, 6, 9)
//   ... the rock dialogs, computeRockProperties, computeStartYStep ...
//   for (int i = 1; i <= sim.slope.cellCount; ++i) {
//     const SlopeCell& cell = reader.readCell(sim, i);   // one cell: read, then cell loaded
//     ... show its row of the slope table ...
//   }
//   reader.readLocation(sim);            // the location, then the file is closed
//   slopeComplete(sim);
//
// readCells does the loop over the cells with a callback per cell and then the location. SlopeFileSource gives
// a reader to setUpRun (engine/run_setup.h), for a run set up without screens.
#include <functional>
#include <string>
#include <string_view>

#include "engine/run_setup.h"
#include "engine/simulation.h"
#include "files/item_reader.h"

namespace rs {

// The location stored when the file ends before its location line: UNKNOWN and 12 blanks (the interactive
// program), or UNKNOWN alone (the demonstration program).
inline constexpr std::string_view unknownLocation = "UNKNOWN            ";
inline constexpr std::string_view unknownLocationDemo = "UNKNOWN";

class SlopeFileReader {
 public:
  // Opens the file for reading (reads its bytes): 53 not found, 64 bad name (an empty one among others),
  // 76 path not found, 70 permission denied, 75 a folder.
  explicit SlopeFileReader(const std::string& slopeFileName);
  // A reader over bytes already in memory (tests).
  static SlopeFileReader fromBytes(std::string bytes);

  // The header: cellCount, analysisX, startYLow, startYHigh as integers into sim.slope, then the per-cell
  // arrays (createCellArrays). Errors: 62 when the file ends first, 6 for an item outside -32768..32767, 9 for a
  // negative cellCount.
  void readHeader(Simulation& sim);

  // One cell, i (1..cellCount, in order): the cell number (integer, discarded), roughness,
  // tangentialCoeff, normalCoeff (singles), beginX, beginY, endX, endY (integers), then the cell-loaded
  // operation (which derives roughnessAngle from the rock radius: 11 when it is 0). Returns the
  // loaded cell. Errors: 62, 6.
  const SlopeCell& readCell(Simulation& sim, int i);

  // The location: at the end of the file the location becomes `unknownText`; when only blanks and line ends
  // are left it is empty; otherwise one string item is read.
  void readLocation(Simulation& sim, std::string_view unknownText = unknownLocation);

  // The cells and the location: cells 1..cellCount with `onCell(i, cell)` after each is loaded, then the
  // location.
  void readCells(Simulation& sim, const std::function<void(int, const SlopeCell&)>& onCell = {},
                 std::string_view unknownText = unknownLocation);

 private:
  explicit SlopeFileReader(ItemReader items) : items_(std::move(items)) {}
  ItemReader items_;
};

// A slope data file as the slope of setUpRun.
class SlopeFileSource : public SlopeSource {
 public:
  explicit SlopeFileSource(SlopeFileReader& reader, std::string_view unknownText = unknownLocation)
      : reader_(reader), unknownText_(unknownText) {}
  void readHeader(Simulation& sim) override { reader_.readHeader(sim); }
  void readCells(Simulation& sim) override { reader_.readCells(sim, {}, unknownText_); }

 private:
  SlopeFileReader& reader_;
  std::string_view unknownText_;
};

}  // namespace rs
