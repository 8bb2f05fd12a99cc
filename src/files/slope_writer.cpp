#include "files/slope_writer.h"

#include "platform/number_form.h"

namespace rs {

namespace {

constexpr const char* kLineEnd = "\r\n";

}  // namespace

std::string slopeFileBytes(const NewSlopeFile& slope) {
  std::string out;
  out += std::to_string(slope.cellCount) + ',' + std::to_string(slope.analysisX) + ',' +
         std::to_string(slope.startYLower) + ',' + std::to_string(slope.startYUpper) + kLineEnd;
  for (int i = 1; i <= slope.cellCount; ++i) {
    const CellEntry& row = slope.table.at(static_cast<size_t>(i));
    for (int c = cellColumn::number; c <= cellColumn::endY; ++c) {
      if (c > cellColumn::number) out += ',';
      out += dataNumber(row[c]);
    }
    out += kLineEnd;
  }
  out += '"' + slope.location + '"' + kLineEnd;
  return out;
}

}  // namespace rs
