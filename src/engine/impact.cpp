// The rebound of a contact, computed from the velocity at the contact, the spin, the cell and the rock. The
// numbers in the margin are those of the contact's sub-steps as engine/impact.h lists them. The two
// angles come from engine/arc_tangent.h and the products of a sine or cosine and a speed from
// engine/sine_cosine.h: the same singles as the library's ATN and sincos give, at less of their cost.
#include "engine/impact.h"

#include <cmath>

#include "engine/arc_tangent.h"
#include "engine/sine_cosine.h"

namespace rs {

ReboundValues computeRebound(Single vx, Single vy, Single spin, Single cellAngle, const SlopeCell& cell,
                             const RockSpec& rock, RandomGenerator& random) {
  ReboundValues r;
  const Ext radius = rock.radius;
  const Ext normalCoeff = cell.normalCoeff;
  const Ext tangentialCoeff = cell.tangentialCoeff;
  r.trajectoryAngle = absArcTangent(vy, vx);  // 6
  r.u = random.next();                        // 7
  r.roughnessTilt = Ext(r.u) * Ext(cell.roughnessAngle);
  r.impactAngle = Ext(r.trajectoryAngle) - (Ext(cellAngle) - Ext(r.roughnessTilt));  // 8
  r.impactSpeed = sqr(sq(vy) + sq(vx));                                              // 9
  const SinCosTimes impact = sinCosTimes(r.impactAngle, r.impactSpeed);
  r.normalSpeed = impact.sinTimes;                                                              // 10
  r.reboundNormalSpeed = normalCoeff * Ext(r.normalSpeed) / (sq(Ext(r.normalSpeed) / 30) + 1);  // 11
  r.tangentialSpeed = impact.cosTimes;                                                          // 12
  r.tangentialEnergy = sq(spin) * Ext(rock.inertia) + sq(r.tangentialSpeed) * Ext(rock.mass);   // 13
  r.frictionFactor =                                                                            // 14
      tangentialCoeff / (sq(dv(r.normalSpeed, normalCoeff * 250)) + 1) +
      (1 - tangentialCoeff) / (sq((Ext(r.tangentialSpeed) - Ext(spin) * radius) / 20) + sgl(1.2));
  r.reboundTangentialSpeed =  // 15
      sqr(dv(sq(radius) * Ext(r.tangentialEnergy) * Ext(r.frictionFactor),
             sq(radius) * Ext(rock.mass) + Ext(rock.inertia)));
  r.spin = dv(r.reboundTangentialSpeed, radius);                                                     // 16
  r.reboundSpeed = sqr(sq(r.reboundNormalSpeed) + sq(r.reboundTangentialSpeed));                     // 17
  r.reboundAngle = arcTangentPlus(r.reboundNormalSpeed, r.reboundTangentialSpeed, r.roughnessTilt);  // 18
  const SinCosTimes out = sinCosTimes(Ext(r.reboundAngle) - Ext(cellAngle), r.reboundSpeed);         // 19
  r.vx = out.cosTimes;
  r.vy = out.sinTimes;
  return r;
}

}  // namespace rs
