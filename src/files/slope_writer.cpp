/*
 * Chains the items into records in the order the slope reader takes them: header, cells, location.
 */
#include "files/slope_writer.h"

#include "files/item_writer.h"

namespace rs {

std::string slopeFileBytes(const NewSlopeFile& slope) {
  ItemWriter w;
  w.integer(slope.cellCount).integer(slope.analysisX).integer(slope.startYLower).integer(slope.startYUpper);
  w.endRecord();
  for (int i = 1; i <= slope.cellCount; ++i) {
    // at throws std::out_of_range when the table has no row i.
    const CellEntry& row = slope.table.at(static_cast<size_t>(i));
    for (int c = cellColumn::number; c <= cellColumn::endY; ++c) w.real(row[c]);
    w.endRecord();
  }
  w.string(slope.location).endRecord();
  return w.bytes();
}

}  // namespace rs
