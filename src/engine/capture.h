#pragma once
// The update rules of the data capture, each in the order of its sub-steps (numbered in the margin), which
// decides spinAtSpeedMax, the clamping of heightA and which error comes first. The engine calls each at the
// moment its name says; they are here on their own so that the rules can be tested one by one.
#include "engine/model.h"
#include "engine/rock_state.h"
#include "engine/stores.h"

namespace rs {

// Sample, every flight step before time advances: the column, height and speed (computed by the caller)
// raise the path profile's maxima; the height only while the rock is faster than 4 ft/s.
inline void recordSample(PathProfile& path, int column, int heightAboveSurface, int speed) {
  Int16& heightMax = storeAt(path.heightMax, column);
  if (heightMax < heightAboveSurface && speed > 4) heightMax = heightAboveSurface;
  Int16& speedMax = storeAt(path.speedMax, column);
  if (speedMax < speed) speedMax = speed;
}

// Analysis measurement, in fourteen sub-steps (1 the crossing time tA to 14 the histograms), from the
// current segment (launchX, launchY, vx, vy) and spin; sets
// rock.analysisDone.
inline void measureAtAnalysis(AnalysisStats& a, RockState& rock, int analysisX, int analysisSurfaceYInt) {
  const Single tA = dv(Ext(analysisX) - Ext(rock.launchX), rock.vx);                    // 1
  const Single vyA = Ext(rock.vy) - gravity * Ext(tA);                                  // 2
  const int speedA = cint(sqr(sq(vyA) + sq(rock.vx)));                                  // 3
  const Single yA = Ext(rock.vy) * Ext(tA) - halfGravity * sq(tA) + Ext(rock.launchY);  // 4
  int heightA = cint(Ext(yA) - analysisSurfaceYInt);                                    // 5
  a.passCount += 1;                                                                     // 6
  if (a.heightMax < heightA) a.heightMax = heightA;                                     // 7
  if (a.speedMax < speedA) {                                                            // 8
    a.speedMax = speedA;
    a.spinAtSpeedMax = rock.spin;
  }
  if (a.speedMin > speedA) a.speedMin = speedA;  // 9
  a.speedSum = Ext(a.speedSum) + speedA;         // 10
  a.speedSqSum = Ext(a.speedSqSum) + sq(speedA);
  a.heightSum += heightA;                    // 11
  rock.analysisDone = true;                  // 12
  if (heightA < 1) heightA = 0;              // 13
  storeAt(a.heightHistogram, heightA) += 1;  // 14
  storeAt(a.speedHistogram, speedA) += 1;
}

// Cell exit for one cell, with vy already advanced to the cell's end and launchY = exitY: 1 the exit speed,
// 2 and 3 the sums and the exit height, 4 and 5 the maxima.
inline void recordCellExit(CellStats& s, Single vx, Single vy, Single launchY, int endY) {
  const int exitSpeed = cint(sqr(sq(vy) + sq(vx)));  // 1
  s.exitSpeedSum = Ext(s.exitSpeedSum) + exitSpeed;  // 2
  s.exitSpeedSqSum = Ext(s.exitSpeedSqSum) + sq(exitSpeed);
  s.exitCount += 1;
  const int exitHeight = cint(Ext(launchY) - endY);  // 3
  s.exitHeightSum += exitHeight;
  if (s.exitSpeedMax < exitSpeed) s.exitSpeedMax = exitSpeed;      // 4
  if (s.exitHeightMax < exitHeight) s.exitHeightMax = exitHeight;  // 5
}

// Stop: the rock stopped at launchX.
inline void recordStop(StopCounts& stops, Single launchX) { storeAt(stops.count, cintOfFloor(Ext(launchX) / 10)) += 1; }

}  // namespace rs
