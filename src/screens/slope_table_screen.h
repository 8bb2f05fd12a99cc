#pragma once
// The slope table screen, shown by both programs while the cells of the slope data file are loaded: the file
// name and the rock, the run values, the column headings, one row per cell and the location.
#include <string>
#include <string_view>

#include "engine/simulation.h"
#include "files/slope_file.h"
#include "platform/machine.h"

namespace rs {

// The rock as the table's first line describes it, e.g. " 691 LB. SPHERICAL ROCK   2 FT. DIAMETER".
// Shape 2 is the cylinder, 3 the sphere; every other shape number is described as a disk.
std::string rockDescription(const RockSpec& rock);

// The row below which the value block stands: 5 for fewer than 15 cells, else 4.
int tableTopRow(int cellCount);

// Builds the screen on a cleared screen, after the header has been read and the rock is known: the file
// name line, the value block (computing the step between release heights on the way), the headings, then
// the cells one after the other, each loaded from `reader` and printed as its row, and the location
// (`unknownText` when the file has none) at its place near the top. The file is left for the caller to
// close.
void slopeTableScreen(Machine& m, Simulation& sim, SlopeFileReader& reader, std::string_view fileName,
                      std::string_view unknownText = unknownLocation);

// The note "SPACE BAR RESUMES PROGRAM" over whatever stands in its place, then the wait for the space bar;
// every other key is ignored.
void spaceBarResumes(Machine& m);

}  // namespace rs
