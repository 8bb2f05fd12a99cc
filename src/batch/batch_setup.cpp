#include "batch/batch_setup.h"

#include <algorithm>

#include "files/file_names.h"
#include "files/slope_file.h"

namespace rs::batch {

void setUpSimulation(const BatchOptions& o, Simulation& sim) {
  setRunDefaults(sim);
  sim.rock.shape = o.shape;
  if (o.density) sim.rock.density = *o.density;
  if (o.rocks) sim.settings.rockCount = *o.rocks;
  if (o.vx) sim.settings.startVX = *o.vx;
  if (o.vy) sim.settings.startVY = *o.vy;
  SlopeFileReader reader(existingPath(o.slopeFile));  // whatever the case of its letters, either slash
  reader.readHeader(sim);
  computeRockProperties(sim.rock, o.diameter, o.thickness, o.length);
  computeStartYStep(sim);
  reader.readCells(sim);
  slopeComplete(sim);
}

std::optional<std::string> startZoneWarning(const Simulation& sim) {
  if (sim.slope.cellCount < 1) return std::nullopt;
  const SlopeCell& first = sim.slope.cell(1);
  const int low = std::min<int>(sim.slope.startYLow, sim.slope.startYHigh);
  const int high = std::max<int>(sim.slope.startYLow, sim.slope.startYHigh);
  if (low >= first.beginY) return std::nullopt;
  return "the start zone (Y " + std::to_string(low) + " to " + std::to_string(high) +
         ") reaches below the first cell's surface (Y " + std::to_string(static_cast<int>(first.beginY)) + " at X " +
         std::to_string(static_cast<int>(first.beginX)) + "): rocks released there start under the slope";
}

}  // namespace rs::batch
