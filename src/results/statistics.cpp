// The statistics of a run: averages, deviations and the rounded figures the result pages and the report
// show, from the stores the engine filled.
#include "results/statistics.h"

namespace rs {

namespace {

// SQR of a deviation's radicand; a radicand below 0 (rounding, when almost all speeds are equal) is 0.
Ext deviationRoot(Ext radicand) { return radicand < 0 ? Ext(0) : sqr(radicand); }

}  // namespace

AnalysisSummary computeAnalysisSummary(const AnalysisStats& stats, const RockSpec& rock) {
  AnalysisSummary s;
  const Ext n = static_cast<int>(stats.passCount);
  s.averageSpeed = dv(stats.speedSum, n);
  s.averageHeight = cint(dv(static_cast<int>(stats.heightSum), n));
  if (stats.passCount == 1)
    s.speedDeviation = 0;
  else
    s.speedDeviation = deviationRoot(dv(Ext(stats.speedSqSum) - n * sq(s.averageSpeed), n - 1));
  const Ext speedMax = static_cast<int>(stats.speedMax);
  s.kineticEnergyMax =
      sgl(0.5) * Ext(rock.mass) * sq(speedMax) + sgl(0.5) * Ext(rock.inertia) * sq(stats.spinAtSpeedMax);
  return s;
}

CellSummary computeCellSummary(const CellStats& cell) {
  CellSummary s;
  const Ext n = static_cast<int>(cell.exitCount);
  s.averageExitSpeed = dv(cell.exitSpeedSum, n);
  if (cell.exitCount < 5)
    s.exitSpeedDeviation = 0;
  else
    s.exitSpeedDeviation = deviationRoot(dv(Ext(cell.exitSpeedSqSum) - n * sq(s.averageExitSpeed), n - 1));
  return s;
}

Ext shownDeviation(Ext deviation) { return intf((deviation + sgl(0.005)) * 100) / 100; }

AnalysisShown showAnalysis(const AnalysisStats& stats, const AnalysisSummary& summary) {
  AnalysisShown w;
  w.speedMax = stats.speedMax;
  w.averageSpeed = static_cast<int>(intf(Ext(summary.averageSpeed) + sgl(0.5)));
  w.speedMin = stats.speedMin == 1000 ? 0 : static_cast<int>(stats.speedMin);
  w.speedDeviation = shownDeviation(summary.speedDeviation);
  w.averageHeight = summary.averageHeight;
  w.heightMax = stats.heightMax;
  w.kineticEnergy = intf(summary.kineticEnergyMax);
  return w;
}

CellShown showCell(const CellStats& cell, const CellSummary& summary) {
  CellShown w;
  w.exitSpeedMax = cell.exitSpeedMax;
  w.averageExitSpeed = intf(summary.averageExitSpeed);
  w.exitSpeedDeviation = shownDeviation(summary.exitSpeedDeviation);
  w.averageExitHeight = intf(dv(static_cast<int>(cell.exitHeightSum), static_cast<int>(cell.exitCount)));
  w.exitHeightMax = cell.exitHeightMax;
  return w;
}

}  // namespace rs
