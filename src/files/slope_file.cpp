/*
 * Loads a slope into the simulation from one item reader that keeps its place between calls, so
 * the header, the cells and the location must be read in that order. The header also sets the
 * count that bounds the loop over the cells.
 */
#include "files/slope_file.h"

#include "platform/files.h"

namespace rs {

SlopeFileReader::SlopeFileReader(const std::string& slopeFileName) : items_(readFile(slopeFileName)) {}

SlopeFileReader SlopeFileReader::fromBytes(std::string bytes) { return SlopeFileReader(ItemReader(std::move(bytes))); }

void SlopeFileReader::readHeader(Simulation& sim) {
  SlopeProfile& slope = sim.slope;
  slope.cellCount = items_.readInteger();
  slope.analysisX = items_.readInteger();
  slope.startYLow = items_.readInteger();
  slope.startYHigh = items_.readInteger();
  // Comes after the header items because the arrays depend on cellCount.
  createCellArrays(sim);
}

const SlopeCell& SlopeFileReader::readCell(Simulation& sim, int i) {
  SlopeCell cell;
  (void)items_.readInteger();  // the cell number, never used
  cell.roughness = items_.readSingle();
  cell.tangentialCoeff = items_.readSingle();
  cell.normalCoeff = items_.readSingle();
  cell.beginX = items_.readInteger();
  cell.beginY = items_.readInteger();
  cell.endX = items_.readInteger();
  cell.endY = items_.readInteger();
  cellLoaded(sim, i, cell);
  return sim.slope.cell(i);
}

void SlopeFileReader::readLocation(Simulation& sim, std::string_view unknownText) {
  // Tested first because onlyBlanksLeft is also true when nothing is left, and would give an empty
  // location instead of the unknown text.
  if (items_.atEnd())
    sim.slope.location = std::string(unknownText);
  else if (items_.onlyBlanksLeft())
    sim.slope.location.clear();  // trailing blanks or empty lines after the last cell: an empty location
  else
    sim.slope.location = items_.readString();
}

void SlopeFileReader::readCells(Simulation& sim, const std::function<void(int, const SlopeCell&)>& onCell,
                                std::string_view unknownText) {
  const int n = sim.slope.cellCount;
  for (int i = 1; i <= n; ++i) {
    const SlopeCell& cell = readCell(sim, i);
    if (onCell) onCell(i, cell);
  }
  readLocation(sim, unknownText);
}

}  // namespace rs
