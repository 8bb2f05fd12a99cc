#pragma once
// The library calls that a plain direct implementation of a run's arithmetic makes, with their arguments,
// recorded by following a run through its observer reports: every INT a floorl, every CINT an lrintl, every
// SQR a sqrtl, every ATN an atanl, every SIN a sinl and every COS a cosl, as the formulas are written (one
// ATN at each cell entry; SIN and COS apart). The benchmark replays them to time only what such an
// implementation cannot avoid calling; the sine and cosine arguments are the rebound's own, worked out
// again from the velocity, spin and cell at each contact with a generator that draws as the run's does (and
// checked against the run's rebound), so that the library takes the same paths.
#include <vector>

#include "engine/impact.h"
#include "engine/run.h"
#include "engine/run_observer.h"

namespace rs::test {

struct LibraryCalls {
  std::vector<Ext> floors, roundings, roots, arcTangents, sines, cosines;
  long long rocks = 0;
  long long reboundsNotMatched = 0;  // rebounds worked out again that differ from the run's: none
};

class LibraryCallRecorder : public RunObserver {
 public:
  LibraryCallRecorder(const Simulation& sim, uint32_t seed, LibraryCalls& calls)
      : sim_(sim), random_(seed), calls_(calls) {}

  void rockStarted(int, int) override {
    ++calls_.rocks;
    segment_.vx = sim_.settings.startVX;
    segment_.vy = sim_.settings.startVY;
    segment_.spin = dv(sim_.settings.startVX, sim_.rock.radius);
    enterCell(1);
  }
  void flightStep(const FlightStep& step) override {
    const RockState& r = step.rock;
    segment_ = r;
    // The sample: the column's INT and CINT, the height's CINT, the speed's SQR and CINT.
    const SlopeCell& c = sim_.slope.cell(r.cellIndex);
    const Ext column = Ext(r.x) * Ext(sim_.derived.columnScale);
    calls_.floors.push_back(column);
    calls_.roundings.push_back(column);
    calls_.roundings.push_back(Ext(r.y) - (Ext(c.beginY) - (Ext(r.x) - Ext(c.beginX)) * Ext(r.cellGradient)));
    const Ext vy = Ext(r.vy) - gravity * Ext(r.flightTime);
    calls_.roots.push_back(vy * vy + Ext(r.vx) * Ext(r.vx));
    calls_.roundings.push_back(std::sqrt(calls_.roots.back()));
    measured();
  }
  void cellExited(const RockState& r) override {
    segment_ = r;
    calls_.roots.push_back(Ext(r.vy) * Ext(r.vy) + Ext(r.vx) * Ext(r.vx));
    calls_.roundings.push_back(std::sqrt(calls_.roots.back()));
    calls_.roundings.push_back(Ext(r.launchY));
    if (r.cellIndex < sim_.slope.cellCount) enterCell(r.cellIndex + 1);
  }
  void contact(const RockState& rock, const Contact& contact) override {
    const Ext dx = Ext(rock.x) - Ext(rock.launchX), dy = Ext(rock.y) - Ext(rock.launchY);
    calls_.roots.push_back(dx * dx + dy * dy);  // the hop test
    measured();
    if (contact.kind == ContactKind::RollOverCellEnd) return;  // no rebound
    const Single vy = Ext(segment_.vy) - gravity * Ext(rock.flightTime);
    const ReboundValues r = computeRebound(segment_.vx, vy, segment_.spin, rock.cellAngle,
                                           sim_.slope.cell(rock.cellIndex), sim_.rock, random_);
    if (r.vx.value() != rock.vx.value() || r.vy.value() != rock.vy.value() || r.spin.value() != rock.spin.value())
      ++calls_.reboundsNotMatched;
    const Ext out = Ext(r.reboundAngle) - Ext(rock.cellAngle);
    calls_.arcTangents.push_back(Ext(vy) / Ext(segment_.vx));
    calls_.sines.push_back(r.impactAngle);
    calls_.cosines.push_back(r.impactAngle);
    calls_.roots.push_back(Ext(r.impactSpeed) * Ext(r.impactSpeed));
    calls_.roots.push_back(Ext(r.reboundTangentialSpeed) * Ext(r.reboundTangentialSpeed));
    calls_.roots.push_back(Ext(r.reboundSpeed) * Ext(r.reboundSpeed));
    calls_.arcTangents.push_back(Ext(r.reboundNormalSpeed) / Ext(r.reboundTangentialSpeed));
    calls_.cosines.push_back(out);
    calls_.sines.push_back(out);
    segment_ = rock;
  }
  void rockEnded(const RockState& rock, const RockEnd& end) override {
    measured();
    if (end.kind != RockEndKind::Stopped) return;
    calls_.floors.push_back(Ext(rock.launchX) / 10);
    calls_.roundings.push_back(Ext(rock.launchX) / 10);
  }

 private:
  void enterCell(int j) {
    const SlopeCell& c = sim_.slope.cell(j);
    calls_.arcTangents.push_back(Ext(c.beginY - c.endY) / Ext(c.endX - c.beginX));
  }
  // The analysis measurement, seen as one more rock passed: its speed's SQR and CINT, the height's CINT.
  void measured() {
    if (static_cast<int>(sim_.analysis.passCount) == passCount_) return;
    passCount_ = sim_.analysis.passCount;
    calls_.roots.push_back(100);
    calls_.roundings.push_back(10);
    calls_.roundings.push_back(Ext(sim_.rockState.y));
  }

  const Simulation& sim_;
  RandomGenerator random_;
  LibraryCalls& calls_;
  RockState segment_;
  int passCount_ = 0;
};

}  // namespace rs::test
