#include "batch/batch_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "results/statistics.h"

namespace rs::batch {

namespace {

// A single with 9 significant digits (as %.9g writes it, in any locale).
Json single(Ext v) {
  char buf[32];
  const auto w =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(static_cast<float>(v)), std::chars_format::general, 9);
  double d = 0;
  std::from_chars(buf, w.ptr, d);
  return Json(d);
}

// A whole number held in extended precision (a floored figure): an integer while it fits 64 bits.
Json whole(Ext v) {
  if (std::fabs(v) < 0x1p63L) return Json(static_cast<long long>(v));
  return Json(static_cast<double>(v));
}

// A figure kept to two decimals as the pages show it.
Json twoDecimals(Ext v) { return Json(static_cast<double>(v)); }

template <class Store>
Json integers(const Store& store) {
  Json a = Json::array();
  for (const auto& v : store) a.push_back(static_cast<int>(v));
  return a;
}

Json cellJson(const SlopeCell& c) {
  return Json{{"roughness", single(c.roughness)},     {"tangentialCoeff", single(c.tangentialCoeff)},
              {"normalCoeff", single(c.normalCoeff)}, {"beginX", static_cast<int>(c.beginX)},
              {"beginY", static_cast<int>(c.beginY)}, {"endX", static_cast<int>(c.endX)},
              {"endY", static_cast<int>(c.endY)}};
}

}  // namespace

Json slopeJson(const Simulation& sim) {
  Json cells = Json::array();
  for (int i = 1; i <= static_cast<int>(sim.slope.cellCount); ++i) cells.push_back(cellJson(sim.slope.cell(i)));
  Json stopX = Json::array();
  for (size_t j = 0; j < sim.stops.count.size(); ++j) stopX.push_back(10 * static_cast<long long>(j));
  return Json{{"cellCount", static_cast<int>(sim.slope.cellCount)},
              {"analysisX", static_cast<int>(sim.slope.analysisX)},
              {"startYLow", static_cast<int>(sim.slope.startYLow)},
              {"startYHigh", static_cast<int>(sim.slope.startYHigh)},
              {"location", cp437ToUtf8(sim.slope.location)},
              {"analysisSurfaceY", single(sim.derived.analysisSurfaceY)},
              {"analysisSurfaceYInt", static_cast<int>(sim.derived.analysisSurfaceYInt)},
              {"stopIntervalCount", static_cast<int>(sim.derived.stopIntervalCount)},
              {"columnScale", single(sim.derived.columnScale)},
              {"cells", cells},
              {"stopX", stopX}};
}

Json rockJson(const Simulation& sim) {
  return Json{{"shape", static_cast<int>(sim.rock.shape)}, {"density", static_cast<int>(sim.rock.density)},
              {"radius", single(sim.rock.radius)},         {"mass", single(sim.rock.mass)},
              {"inertia", single(sim.rock.inertia)},       {"weight", whole(rockWeight(sim.rock))}};
}

Json settingsJson(const Simulation& sim) {
  return Json{{"rockCount", static_cast<int>(sim.settings.rockCount)},
              {"startVX", single(sim.settings.startVX)},
              {"startVY", single(sim.settings.startVY)},
              {"startYStep", single(sim.settings.startYStep)}};
}

Json runJson(const Simulation& sim) {
  const AnalysisStats& a = sim.analysis;
  Json run;
  run["analysis"] = Json{{"passCount", static_cast<int>(a.passCount)},
                         {"heightMax", static_cast<int>(a.heightMax)},
                         {"speedMax", static_cast<int>(a.speedMax)},
                         {"spinAtSpeedMax", single(a.spinAtSpeedMax)},
                         {"speedMin", static_cast<int>(a.speedMin)},
                         {"speedSum", single(a.speedSum)},
                         {"speedSqSum", single(a.speedSqSum)},
                         {"heightSum", static_cast<int>(a.heightSum)},
                         {"heightHistogram", integers(a.heightHistogram)},
                         {"speedHistogram", integers(a.speedHistogram)}};
  Json cells = Json::array();
  for (size_t i = 1; i < sim.cellStats.size(); ++i) {
    const CellStats& c = sim.cellStats[i];
    Json cell{{"exitSpeedMax", static_cast<int>(c.exitSpeedMax)}, {"exitHeightMax", static_cast<int>(c.exitHeightMax)},
              {"exitSpeedSum", single(c.exitSpeedSum)},           {"exitSpeedSqSum", single(c.exitSpeedSqSum)},
              {"exitCount", static_cast<int>(c.exitCount)},       {"exitHeightSum", static_cast<int>(c.exitHeightSum)}};
    if (c.exitCount >= 1) {
      // The row of the cell data page.
      const CellShown s = showCell(c, computeCellSummary(c));
      cell["shown"] = Json{{"exitSpeedMax", s.exitSpeedMax},
                           {"averageExitSpeed", whole(s.averageExitSpeed)},
                           {"exitSpeedDeviation", twoDecimals(s.exitSpeedDeviation)},
                           {"averageExitHeight", whole(s.averageExitHeight)},
                           {"exitHeightMax", s.exitHeightMax}};
    } else {
      cell["shown"] = nullptr;  // the page's "NO ROCKS PASSED POINT"
    }
    cells.push_back(cell);
  }
  run["cells"] = cells;
  run["path"] = Json{{"heightMax", integers(sim.path.heightMax)}, {"speedMax", integers(sim.path.speedMax)}};
  run["stops"] = integers(sim.stops.count);
  if (a.passCount >= 1) {
    const AnalysisSummary s = computeAnalysisSummary(a, sim.rock);
    run["summary"] = Json{{"averageSpeed", single(s.averageSpeed)},
                          {"averageHeight", static_cast<int>(s.averageHeight)},
                          {"speedDeviation", single(s.speedDeviation)},
                          {"kineticEnergyMax", single(s.kineticEnergyMax)}};
  } else {
    run["summary"] = nullptr;
  }
  return run;
}

Json errorJson(int code, const std::string& fileName) {
  Json e{{"code", code}, {"message", errorMessage(code)}};
  if (!fileName.empty()) e["file"] = fileName;
  return e;
}

}  // namespace rs::batch
