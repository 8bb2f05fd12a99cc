#include "batch/batch_setup.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "engine/run_setup.h"
#include "files/file_names.h"
#include "files/slope_file.h"

namespace rs::batch {

namespace {

// Standard input, read to its end once.
const std::string& standardInputBytes() {
  static const std::string bytes = [] {
    std::string all;
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n > 0) {
        all.append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    return all;
  }();
  return bytes;
}

}  // namespace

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
  // "-": the slope file's bytes from standard input, read once for every run.
  SlopeFileReader reader = o.slopeFile == "-" ? SlopeFileReader::fromBytes(standardInputBytes())
                                              : SlopeFileReader(existingPath(o.slopeFile));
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
