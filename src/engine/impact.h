#pragma once
// The rebound as a function of the rock's state at the contact: the velocity
// at the contact (vx, vy), the spin before the contact, the cell and the rock. Every value of the rebound
// tables is a stored single and is returned, for the stop test and for tests of the contact example.
#include "engine/model.h"
#include "engine/random.h"

namespace rs {

struct ReboundValues {
  Single trajectoryAngle;         // rad, |ATN(vy / vx)|
  Single u;                       // the random number drawn for this contact
  Single roughnessTilt;           // rad, u × roughnessAngle
  Single impactAngle;             // rad, trajectoryAngle - (cellAngle - roughnessTilt)
  Single impactSpeed;             // ft/s, SQR(vy^2 + vx^2)
  Single normalSpeed;             // ft/s, SIN(impactAngle) × impactSpeed
  Single reboundNormalSpeed;      // ft/s
  Single tangentialSpeed;         // ft/s, COS(impactAngle) × impactSpeed
  Single tangentialEnergy;        // spin^2 × inertia + tangentialSpeed^2 × mass
  Single frictionFactor;          // share of tangentialEnergy kept through the contact
  Single reboundTangentialSpeed;  // ft/s
  Single spin;                    // rad/s, reboundTangentialSpeed / radius: the spin after the contact
  Single reboundSpeed;            // ft/s
  Single reboundAngle;            // rad, ATN(reboundNormalSpeed / reboundTangentialSpeed) + roughnessTilt
  Single vx;                      // ft/s, COS(reboundAngle - cellAngle) × reboundSpeed
  Single vy;                      // ft/s, SIN(reboundAngle - cellAngle) × reboundSpeed
};

// A contact goes through twenty sub-steps, numbered the same in run.cpp and here: 1 to 5 locate it (one
// step back, the fine search, the contact point, the hop test, the velocity at the contact), 6 to 19 are the
// rebound computed below, 20 the stop test. The rebound's own, in order: 6 trajectoryAngle, 7 the random
// number u and roughnessTilt, 8 impactAngle, 9 impactSpeed, 10 normalSpeed, 11 reboundNormalSpeed,
// 12 tangentialSpeed, 13 tangentialEnergy, 14 frictionFactor, 15 reboundTangentialSpeed, 16 spin,
// 17 reboundSpeed, 18 reboundAngle, 19 vx and vy.
//
// computeRebound does 6 to 19 in order; it draws one number from `random` at 7 (after 6, so that a division
// by zero there comes before the draw). Errors: 11 (vx = 0, a reboundTangentialSpeed of 0, radius 0,
// normalCoeff 0), 5 (a negative frictionFactor under the square root of 15).
ReboundValues computeRebound(Single vx, Single vy, Single spin, Single cellAngle, const SlopeCell& cell,
                             const RockSpec& rock, RandomGenerator& random);

}  // namespace rs
