#pragma once
// The slope, rock and run model: the records, with their units and number formats. Integers are 16-bit (Int16, error 6
// when a value outside -32768..32767 is stored), singles are 32-bit floats (Single, rounded on store); every formula is
// evaluated in extended precision (Ext).
#include <string>
#include <vector>

#include "platform/numbers.h"

namespace rs {

// Gravity in ft/s², held as two whole numbers and used in every formula.
inline constexpr int gravity = 32;
inline constexpr int halfGravity = 16;

// Rock shape numbers of RockSpec.shape.
inline constexpr int shapeDisk = 1;
inline constexpr int shapeCylinder = 2;
inline constexpr int shapeSphere = 3;

// One straight segment of the slope surface.
struct SlopeCell {
  Single roughness;        // ft, surface roughness
  Single tangentialCoeff;  // tangential (friction) coefficient, a fraction 0..1
  Single normalCoeff;      // normal coefficient of restitution
  Int16 beginX;            // ft, beginning point of the segment
  Int16 beginY;            // ft
  Int16 endX;              // ft, ending point of the segment
  Int16 endY;              // ft
  Single roughnessAngle;   // rad, ATN(roughness / radius), derived when the cell is loaded
};

// The slope as loaded from a slope data file.
struct SlopeProfile {
  std::string location;  // location text; "UNKNOWN" and 12 blanks when the file has no location line
  Int16 cellCount;       // N, number of cells
  Int16 analysisX;       // ft, the X at which every passing rock is measured
  Int16 startYLow;       // ft, first bound of the initial Y zone (header item 3): the release heights start here
  Int16 startYHigh;      // ft, second bound (header item 4): the last rock starts here; top of the drawing
  // The cells with indices 0..N + 1: index 0 holds no cell; index N + 1 exists only for the array of beginX
  // values, which has one more entry, and stays all 0. Sized by createCellArrays.
  std::vector<SlopeCell> cells;

  // Cell i, 0..cellCount; error 9 outside.
  const SlopeCell& cell(int i) const;
  SlopeCell& cell(int i);
  // beginX of cell i, 0..cellCount + 1; error 9 outside.
  int beginXOf(int i) const;
};

// The rock of a run.
struct RockSpec {
  Int16 shape;            // 1 disk, 2 cylinder, 3 sphere
  Int16 density;          // lb/ft³
  Single radius;          // ft, the rolling radius used by every engine formula
  Single thickness;       // ft, disk only
  Single cylinderRadius;  // ft, cylinder only: half the entered diameter
  Int16 cylinderLength;   // ft, cylinder only, whole feet
  Single mass;            // slug, weight in pounds / 32
  Single inertia;         // slug ft², moment of inertia about the rolling axis
};

// The run settings.
struct RunSettings {
  Int16 rockCount;       // number of rocks to roll
  Single startVX;        // ft/s, starting horizontal velocity of every rock
  Single startVY;        // ft/s, starting vertical velocity of every rock (up positive)
  bool animate = false;  // a run WITH animation
  Int16 rocksToRoll;     // rockCount as copied when the rock loop starts
  Single startYStep;     // ft, (startYHigh - startYLow) / rockCount
};

// The slope values derived while the cells are loaded and when the slope is complete.
struct DerivedSlopeValues {
  Single analysisSurfaceY;    // ft, elevation of the slope surface at analysisX
  Int16 analysisSurfaceYInt;  // ft, the same rounded with CINT; bounce heights are measured from it
  Int16 stopIntervalCount;    // CINT(endX(N) / 10 + 1), number of 10-ft stopping intervals
  Single columnScale;         // 60 / endX(N), graph columns per foot
};

}  // namespace rs
