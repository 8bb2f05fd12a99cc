#pragma once
// The figures computed from the run's stores, and the forms in which the pages show them.
// Both computations are pure: they read the stores and return values; nothing is stored back.
#include "engine/model.h"
#include "engine/stores.h"

namespace rs {

// Figures at the analysis position (only when passCount >= 1).
struct AnalysisSummary {
  Single averageSpeed;      // ft/s, speedSum / passCount
  Int16 averageHeight;      // ft, heightSum / passCount rounded to nearest, an exact half to even
  Single speedDeviation;    // ft/s, sample deviation; 0 when passCount = 1 (and when the radicand is below 0)
  Single kineticEnergyMax;  // ft lb, ½ × mass × speedMax² + ½ × inertia × spinAtSpeedMax²
};

// Figures of one cell (only when its exitCount >= 1).
struct CellSummary {
  Single averageExitSpeed;    // ft/s, exitSpeedSum / exitCount
  Single exitSpeedDeviation;  // ft/s, 0 when exitCount < 5 (and when the radicand is below 0)
};

// Precondition: stats.passCount >= 1 (the summary page checks it first).
AnalysisSummary computeAnalysisSummary(const AnalysisStats& stats, const RockSpec& rock);
// Precondition: cell.exitCount >= 1 (the cell data page checks it first).
CellSummary computeCellSummary(const CellStats& cell);

// The shown values of the summary page, each for its formatted field.
struct AnalysisShown {
  int speedMax;        // "###": speedMax
  int averageSpeed;    // "###": INT(averageSpeed + 0.5)
  int speedMin;        // "###": speedMin (0 while it is still 1000)
  Ext speedDeviation;  // "###": INT((speedDeviation + 0.005) × 100) / 100
  int averageHeight;   // "###": averageHeight
  int heightMax;       // "###": heightMax
  Ext kineticEnergy;   // "##########": INT(kineticEnergyMax)
};

// The shown values of one row of the cell data page.
struct CellShown {
  int exitSpeedMax;        // "###"
  Ext averageExitSpeed;    // "###": INT(averageExitSpeed), rounded down
  Ext exitSpeedDeviation;  // "##.##": INT((exitSpeedDeviation + 0.005) × 100) / 100
  Ext averageExitHeight;   // "###": INT(exitHeightSum / exitCount), rounded down
  int exitHeightMax;       // "###"
};

AnalysisShown showAnalysis(const AnalysisStats& stats, const AnalysisSummary& summary);
CellShown showCell(const CellStats& cell, const CellSummary& summary);

// INT((deviation + 0.005) × 100) / 100: the deviation kept to two decimals.
Ext shownDeviation(Ext deviation);

// The fields of the pages.
inline constexpr const char* speedField = "###";
inline constexpr const char* energyField = "##########";
inline constexpr const char* cellDeviationField = "##.##";

}  // namespace rs
