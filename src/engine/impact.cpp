// The rebound of a contact, computed from the velocity at the contact, the spin, the cell and the rock. The
// numbers in the margin are those of the contact's sub-steps as engine/impact.h lists them.
#include "engine/impact.h"

#include <cmath>

namespace rs {

// The velocity is split into parts normal and tangential to the cell, each part is damped by its
// own rule, and the result is turned back to horizontal and vertical. Each field is rounded to
// single when stored and read back rounded, so merging formulas can change results.
ReboundValues computeRebound(Single vx, Single vy, Single spin, Single cellAngle, const SlopeCell& cell,
                             const RockSpec& rock, RandomGenerator& random) {
  ReboundValues r;
  const Ext radius = rock.radius;
  const Ext normalCoeff = cell.normalCoeff;
  const Ext tangentialCoeff = cell.tangentialCoeff;
  r.trajectoryAngle = std::fabs(atn(dv(vy, vx)));  // 6
  r.u = random.next();                             // 7
  r.roughnessTilt = Ext(r.u) * Ext(cell.roughnessAngle);
  r.impactAngle = Ext(r.trajectoryAngle) - (Ext(cellAngle) - Ext(r.roughnessTilt));  // 8
  r.impactSpeed = sqr(sq(vy) + sq(vx));                                              // 9
  Ext sinImpact = 0, cosImpact = 0;
  sincosx(r.impactAngle, &sinImpact, &cosImpact);
  r.normalSpeed = sinImpact * Ext(r.impactSpeed);                                               // 10
  // The divisor grows with impact: at normalSpeed 30 it is 2, so a normalCoeff of 0.4 returns 6
  // ft/s, not 12.
  r.reboundNormalSpeed = normalCoeff * Ext(r.normalSpeed) / (sq(Ext(r.normalSpeed) / 30) + 1);  // 11
  r.tangentialSpeed = cosImpact * Ext(r.impactSpeed);                                           // 12
  r.tangentialEnergy = sq(spin) * Ext(rock.inertia) + sq(r.tangentialSpeed) * Ext(rock.mass);   // 13
  // Uses the spin before the contact. The 1.2 keeps the second divisor above 0 when spin × radius
  // matches tangentialSpeed.
  r.frictionFactor =                                                                            // 14
      tangentialCoeff / (sq(dv(r.normalSpeed, normalCoeff * 250)) + 1) +
      (1 - tangentialCoeff) / (sq((Ext(r.tangentialSpeed) - Ext(spin) * radius) / 20) + sgl(1.2));
  // The speed v at which mass × v² + inertia × (v / radius)² equals the energy kept; the root
  // drops tangentialSpeed's sign.
  r.reboundTangentialSpeed =  // 15
      sqr(dv(sq(radius) * Ext(r.tangentialEnergy) * Ext(r.frictionFactor),
             sq(radius) * Ext(rock.mass) + Ext(rock.inertia)));
  r.spin = dv(r.reboundTangentialSpeed, radius);                                                    // 16
  r.reboundSpeed = sqr(sq(r.reboundNormalSpeed) + sq(r.reboundTangentialSpeed));                    // 17
  r.reboundAngle = atn(dv(r.reboundNormalSpeed, r.reboundTangentialSpeed)) + Ext(r.roughnessTilt);  // 18
  Ext sinOut = 0, cosOut = 0;                                                                       // 19
  // cellAngle is positive downhill: 30° off a 45° descent gives -15°, so vy is negative. Beyond
  // 90° vx turns negative, which the stop test catches.
  sincosx(Ext(r.reboundAngle) - Ext(cellAngle), &sinOut, &cosOut);
  r.vx = cosOut * Ext(r.reboundSpeed);
  r.vy = sinOut * Ext(r.reboundSpeed);
  return r;
}

}  // namespace rs
