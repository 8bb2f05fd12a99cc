#include "batch/batch_json.h"

#include <sstream>

#include "batch/batch_text.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "results/statistics.h"

namespace rs::batch {

namespace {

template <class Store>
void integers(JsonStream& j, const Store& store) {
  j.beginArray();
  for (const auto& v : store) j.integer(static_cast<int>(v));
  j.endArray();
}

void writeCell(JsonStream& j, const SlopeCell& c) {
  j.beginObject();
  j.key("roughness").single(c.roughness);
  j.key("tangentialCoeff").single(c.tangentialCoeff);
  j.key("normalCoeff").single(c.normalCoeff);
  j.key("beginX").integer(c.beginX);
  j.key("beginY").integer(c.beginY);
  j.key("endX").integer(c.endX);
  j.key("endY").integer(c.endY);
  j.endObject();
}

void writeCellResults(JsonStream& j, const CellStats& c) {
  j.beginObject();
  j.key("exitSpeedMax").integer(c.exitSpeedMax);
  j.key("exitHeightMax").integer(c.exitHeightMax);
  j.key("exitSpeedSum").single(c.exitSpeedSum);
  j.key("exitSpeedSqSum").single(c.exitSpeedSqSum);
  j.key("exitCount").integer(c.exitCount);
  j.key("exitHeightSum").integer(c.exitHeightSum);
  j.key("shown");
  if (c.exitCount >= 1) {
    // The row of the cell data page.
    const CellShown s = showCell(c, computeCellSummary(c));
    j.beginObject();
    j.key("exitSpeedMax").integer(s.exitSpeedMax);
    j.key("averageExitSpeed").whole(s.averageExitSpeed);
    j.key("exitSpeedDeviation").real(static_cast<double>(s.exitSpeedDeviation));  // two decimals, as shown
    j.key("averageExitHeight").whole(s.averageExitHeight);
    j.key("exitHeightMax").integer(s.exitHeightMax);
    j.endObject();
  } else {
    j.null();  // the page's "NO ROCKS PASSED POINT"
  }
  j.endObject();
}

// A part written on its own, read back as a value.
template <class Write>
Json valueOf(Write&& write) {
  std::ostringstream text;
  {
    JsonStream j(text);
    write(j);
  }
  return Json::parse(text.str());
}

}  // namespace

void writeSlope(JsonStream& j, const Simulation& sim) {
  j.beginObject();
  j.key("cellCount").integer(sim.slope.cellCount);
  j.key("analysisX").integer(sim.slope.analysisX);
  j.key("startYLow").integer(sim.slope.startYLow);
  j.key("startYHigh").integer(sim.slope.startYHigh);
  j.key("location").text(cp437ToUtf8(sim.slope.location));
  j.key("analysisSurfaceY").single(sim.derived.analysisSurfaceY);
  j.key("analysisSurfaceYInt").integer(sim.derived.analysisSurfaceYInt);
  j.key("stopIntervalCount").integer(sim.derived.stopIntervalCount);
  j.key("columnScale").single(sim.derived.columnScale);
  j.key("cells").beginArray();
  for (int i = 1; i <= static_cast<int>(sim.slope.cellCount); ++i) writeCell(j, sim.slope.cell(i));
  j.endArray();
  j.key("stopX").beginArray();
  for (size_t k = 0; k < sim.stops.count.size(); ++k) j.integer(10 * static_cast<long long>(k));
  j.endArray();
  j.endObject();
}

void writeRock(JsonStream& j, const Simulation& sim) {
  j.beginObject();
  j.key("shape").integer(sim.rock.shape);
  j.key("shapeName").text(shapeName(sim.rock.shape));
  j.key("density").integer(sim.rock.density);
  j.key("radius").single(sim.rock.radius);
  j.key("mass").single(sim.rock.mass);
  j.key("inertia").single(sim.rock.inertia);
  j.key("weight").whole(rockWeight(sim.rock));
  j.endObject();
}

void writeSettings(JsonStream& j, const Simulation& sim) {
  j.beginObject();
  j.key("rockCount").integer(sim.settings.rockCount);
  j.key("startVX").single(sim.settings.startVX);
  j.key("startVY").single(sim.settings.startVY);
  j.key("startYStep").single(sim.settings.startYStep);
  j.endObject();
}

void writeRunResults(JsonStream& j, const Simulation& sim) {
  const AnalysisStats& a = sim.analysis;
  j.beginObject();
  j.key("analysis").beginObject();
  j.key("passCount").integer(a.passCount);
  j.key("heightMax").integer(a.heightMax);
  j.key("speedMax").integer(a.speedMax);
  j.key("spinAtSpeedMax").single(a.spinAtSpeedMax);
  j.key("speedMin").integer(a.speedMin);
  j.key("speedSum").single(a.speedSum);
  j.key("speedSqSum").single(a.speedSqSum);
  j.key("heightSum").integer(a.heightSum);
  j.key("heightHistogram");
  integers(j, a.heightHistogram);
  j.key("speedHistogram");
  integers(j, a.speedHistogram);
  j.endObject();
  j.key("cells").beginArray();
  for (size_t i = 1; i < sim.cellStats.size(); ++i) writeCellResults(j, sim.cellStats[i]);
  j.endArray();
  j.key("path").beginObject();
  j.key("heightMax");
  integers(j, sim.path.heightMax);
  j.key("speedMax");
  integers(j, sim.path.speedMax);
  j.endObject();
  j.key("stops");
  integers(j, sim.stops.count);
  j.key("summary");
  if (a.passCount >= 1) {
    const AnalysisSummary s = computeAnalysisSummary(a, sim.rock);
    j.beginObject();
    j.key("averageSpeed").single(s.averageSpeed);
    j.key("averageHeight").integer(s.averageHeight);
    j.key("speedDeviation").single(s.speedDeviation);
    j.key("kineticEnergyMax").single(s.kineticEnergyMax);
    j.endObject();
  } else {
    j.null();
  }
  j.endObject();
}

void writeError(JsonStream& j, int code, const std::string& fileName) {
  j.beginObject();
  j.key("code").integer(code);
  j.key("message").text(errorMessage(code));
  if (!fileName.empty()) j.key("file").text(fileName);
  j.endObject();
}

Json settingsJson(const Simulation& sim) {
  return valueOf([&](JsonStream& j) { writeSettings(j, sim); });
}

Json runJson(const Simulation& sim) {
  return valueOf([&](JsonStream& j) { writeRunResults(j, sim); });
}

}  // namespace rs::batch
