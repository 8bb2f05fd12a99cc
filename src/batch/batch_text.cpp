#include "batch/batch_text.h"

#include "engine/shapes.h"
#include "platform/cp437.h"
#include "platform/number_form.h"
#include "results/statistics.h"

namespace rs::batch {

namespace {

std::string fmt(std::string_view format, std::initializer_list<Ext> values) { return formatUsing(format, values); }

Ext x(int v) { return static_cast<Ext>(v); }

}  // namespace

void writeHeading(std::ostream& out, const Simulation& sim, const std::string& fileName) {
  const SlopeProfile& p = sim.slope;
  const RockSpec& r = sim.rock;
  out << "SLOPE DATA FILE " << fileName << "\n";
  out << "LOCATION: " << cp437ToUtf8(p.location) << "\n";
  out << fmt("NUMBER OF CELLS ##    ANALYSIS POSITION ####    INITIAL Y ZONE #### TO ####",
             {x(p.cellCount), x(p.analysisX), x(p.startYLow), x(p.startYHigh)})
      << "\n";
  // The weight in the plain number form, its sign position taking the place of the blank before it.
  out << "ROCK: " << shapeName(r.shape) << ", density " << static_cast<int>(r.density) << " LBS./CU.FT., radius "
      << numberText(r.radius) << " FT., weight" << numberText(rockWeight(r)) << " LBS., mass " << numberText(r.mass)
      << " SLUG, inertia " << numberText(r.inertia) << " SLUG FT2\n";
  out << "ROCKS " << static_cast<int>(sim.settings.rockCount)
      << "    INITIAL VELOCITY X =" << numberText(sim.settings.startVX) << "  Y =" << numberText(sim.settings.startVY)
      << " FT./SEC.\n";
}

void writeRun(std::ostream& out, const Simulation& sim, long long k) {
  const AnalysisStats& a = sim.analysis;
  out << "\nRUN " << k << "\n";
  out << "ANALYSIS POINT X =" << numberText(x(sim.slope.analysisX))
      << "  Y =" << numberText(x(sim.derived.analysisSurfaceYInt)) << "\n";
  out << "ROCKS PAST ANALYSIS POINT " << static_cast<int>(a.passCount) << "\n";
  if (a.passCount < 1) {
    out << "NO ROCKS PAST ANALYSIS POINT\n";
  } else {
    const AnalysisShown w = showAnalysis(a, computeAnalysisSummary(a, sim.rock));
    out << fmt("MAXIMUM VELOCITY = ### FT./SEC.", {x(w.speedMax)}) << "\n"
        << fmt("AVERAGE VELOCITY = ### FT./SEC.", {x(w.averageSpeed)}) << "\n"
        << fmt("MINIMUM VELOCITY = ### FT./SEC.", {x(w.speedMin)}) << "\n"
        << fmt("STANDARD DEVIATION (VELOCITY) = ### FPS", {w.speedDeviation}) << "\n"
        << fmt("AVERAGE BOUNCE HEIGHT = ### FEET", {x(w.averageHeight)}) << "\n"
        << fmt("MAXIMUM BOUNCE HEIGHT = ### FEET", {x(w.heightMax)}) << "\n"
        << fmt("MAXIMUM KINETIC ENERGY = ########## FT.LBS", {w.kineticEnergy}) << "\n";
  }
  out << "\nDATA COLLECTED AT END OF EACH CELL\n";
  out << " CELL #  MAXIMUM VELOCITY  AVERAGE VELOCITY  STANDARD DEVIATION  AVERAGE BOUNCE  MAXIMUM BOUNCE\n";
  out << "            (FT/SEC)          (FT/SEC)          VELOCITY        HEIGHT (FT)     HEIGHT (FT)\n";
  for (size_t i = 1; i < sim.cellStats.size(); ++i) {
    const CellStats& c = sim.cellStats[i];
    const int cell = static_cast<int>(i);
    if (c.exitCount < 1) {
      out << fmt("  ##", {x(cell)}) << "     NO ROCKS PASSED POINT\n";
      continue;
    }
    const CellShown w = showCell(c, computeCellSummary(c));
    out << fmt("  ##         ###               ###               ##.##             ###             ###",
               {x(cell), x(w.exitSpeedMax), w.averageExitSpeed, w.exitSpeedDeviation, w.averageExitHeight,
                x(w.exitHeightMax)})
        << "   (" << static_cast<int>(c.exitCount) << " ROCKS)\n";
  }
  out << "\nROCKS STOPPED PER 10 FT INTERVAL\n";
  bool any = false;
  for (size_t j = 0; j < sim.stops.count.size(); ++j) {
    const int n = sim.stops.count[j];
    if (n <= 0) continue;
    any = true;
    const int from = 10 * static_cast<int>(j);
    out << fmt("  #### FT. TO #### FT.", {x(from), x(from + 10)}) << "  " << n << "\n";
  }
  if (!any) out << "  NONE\n";
}

}  // namespace rs::batch
