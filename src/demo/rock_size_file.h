#pragma once
// ROCKSIZE.DAT: the diameter of the sphere the demonstration rolls in the cycle now running. The cycle's
// state is cleared at its end, so the size lives in this file: reset to 0 once per program start, read,
// advanced and written back at the start of every cycle. One number in the item notation (.5, 1.5, 6),
// ended by CR LF.
#include "platform/numbers.h"

namespace rs {

inline constexpr const char* kRockSizeFile = "ROCKSIZE.DAT";

// The size after `size`: half a foot more below 2 ft, a foot more from 2 ft on, and back to half a foot
// once past 6 ft. From 0 the sizes run .5, 1, 1.5, 2, 3, 4, 5, 6, .5, ...
Single nextRockSize(Single size);

// Writes 0 to ROCKSIZE.DAT, replacing any earlier file.
void resetRockSize();

// Reads the size from ROCKSIZE.DAT, writes the next one back and returns it. The file's errors (53 when
// it has gone, 62 when it is empty, 61 on a full disk, ...) end the cycle.
Single advanceRockSize();

}  // namespace rs
