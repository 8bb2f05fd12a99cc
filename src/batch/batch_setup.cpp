#include "batch/batch_setup.h"

#include <algorithm>

#include "engine/run_setup.h"
#include "files/file_names.h"
#include "files/slope_file.h"

namespace rs::batch {

void setUpSimulation(const BatchOptions& o, Simulation& sim) {
  RunChoice choice;
  choice.rock.shape = o.shape;
  if (o.density) choice.rock.density = *o.density;
  choice.rock.diameter = o.diameter;
  choice.rock.thickness = o.thickness;
  choice.rock.cylinderLength = o.length;
  if (o.rocks) choice.rockCount = *o.rocks;
  choice.startVX = o.vx;
  choice.startVY = o.vy;
  SlopeFileReader reader(existingPath(o.slopeFile));  // whatever the case of its letters, either slash
  SlopeFileSource slope(reader);
  setUpRun(sim, slope, choice);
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
