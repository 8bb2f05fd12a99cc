#pragma once
// Snapshots of the machine's screen, as the headless runner writes them.
//   NNNN.txt   one line per text row, the PC character set as UTF-8 (code 0 as a blank)
//   NNNN.attr  "mode text80 border B cursor ROW,COL on|off" (or mode gfx1/gfx2/gfx9), then on the text
//              screen one line per row of two hex digits per cell (the PC attribute byte)
//   NNNN.png   graphics screens only: the picture at its own resolution in the palette's colours
#include <string>

#include "platform/machine.h"

namespace rs {

// The screen's text rows as UTF-8, one line per row, each ended by "\n".
std::string snapshotText(const Machine& m);
// The attribute file's contents.
std::string snapshotAttributes(const Machine& m);
// Writes NNNN.txt, NNNN.attr and (graphics) NNNN.png into dir, under exactly those names. They are the
// runner's output, not files of the program: std::runtime_error (never a RunError the program would take
// for its own) when one cannot be written.
void writeSnapshot(const Machine& m, const std::string& dir, int number);

}  // namespace rs
