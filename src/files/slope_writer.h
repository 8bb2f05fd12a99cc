#pragma once
// A new slope data file as the creation dialog collects it, and its bytes in the item notation of data
// files: the header line of four whole numbers, one line of eight reals per cell, the quoted location, each
// line ended by CR LF.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/numbers.h"

namespace rs {

// One row of the cell entry table; column 0 is unused so that the columns keep their numbers:
// 1 cell number, 2 roughness (ft), 3 tangential coefficient, 4 normal coefficient of restitution,
// 5 beginning X, 6 beginning Y, 7 ending X, 8 ending Y (ft).
using CellEntry = std::array<Single, 9>;

namespace cellColumn {
inline constexpr int number = 1;
inline constexpr int roughness = 2;
inline constexpr int tangential = 3;
inline constexpr int normal = 4;
inline constexpr int beginX = 5;
inline constexpr int beginY = 6;
inline constexpr int endX = 7;
inline constexpr int endY = 8;
}  // namespace cellColumn

struct NewSlopeFile {
  int16_t cellCount = 0;
  int16_t analysisX = 0;    // ft
  int16_t startYUpper = 0;  // the uppermost start height asked for (ft)
  int16_t startYLower = 0;  // the lowermost start height asked for (ft)
  // Rows 0..cellCount; row 0 stays all 0, the "previous cell" of cell 1.
  std::vector<CellEntry> table;
  std::string location;  // never holds a double quote (the location editor refuses it)
};

// The file's bytes. The header is cellCount, analysisX, then the lowermost and the uppermost start height:
// the reader takes item 3 as where the release heights start and item 4 as the top of the drawing, so the
// lower bound goes first. Cells 1..cellCount follow (every table column as a real: 1, .85, 12.5), then the
// location between double quotes.
std::string slopeFileBytes(const NewSlopeFile& slope);

}  // namespace rs
