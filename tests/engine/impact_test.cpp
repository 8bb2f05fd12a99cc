// The rebound of a contact (its sub-steps 6 to 19, as engine/impact.h numbers them) and its random number.
#include <gtest/gtest.h>

#include "support/run_error.h"

#include <cmath>

#include "engine/impact.h"
#include "engine/simulation.h"

namespace rs {
namespace {

SlopeCell cellWith(float roughnessAngle, float tangentialCoeff, float normalCoeff) {
  SlopeCell c;
  c.roughnessAngle = Single::fromFloat(roughnessAngle);
  c.tangentialCoeff = Single::fromFloat(tangentialCoeff);
  c.normalCoeff = Single::fromFloat(normalCoeff);
  return c;
}

RockSpec sphere(double diameter) {
  RockSpec rock;
  rock.shape = shapeSphere;
  rock.density = 165;
  computeRockProperties(rock, Single(diameter));
  return rock;
}

using test::errorCode;

// The generator: s = (s × 214013 + 2531011) mod 2^24 from 327680, u = s / 2^24.
TEST(RandomGenerator, SequenceFromTheStartSeed) {
  RandomGenerator g;
  uint32_t s = 327680;
  for (int i = 0; i < 1000; ++i) {
    s = static_cast<uint32_t>((static_cast<uint64_t>(s) * 214013u + 2531011u) % 16777216u);
    const float u = g.next().value();
    ASSERT_EQ(g.state(), s);
    ASSERT_EQ(u, static_cast<float>(s) / 16777216.0f);
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
  EXPECT_EQ(RandomGenerator(327680 + (1u << 24)).state(), 327680u);
}

// The contact of the example, checked against the formulas evaluated in double.
TEST(Rebound, FormulasInTheirOrder) {
  const RockSpec rock = sphere(1);
  const SlopeCell cell = cellWith(static_cast<float>(std::atan(1.0)), .85f, .35f);
  const float cellAngle = static_cast<float>(std::atan(0.5));
  RandomGenerator random;
  const ReboundValues r =
      computeRebound(Single(1), Single(-57.16), Single(2), Single::fromFloat(cellAngle), cell, rock, random);
  RandomGenerator same;
  const double u = same.next().value();
  const double m = rock.mass.value(), I = rock.inertia.value(), rad = .5, vx = 1, vy = static_cast<float>(-57.16),
               spin = 2;
  const double trajectory = std::fabs(std::atan(vy / vx));
  const double tilt = u * cell.roughnessAngle.value();
  const double impactAngle = trajectory - (cellAngle - tilt);
  const double speed = std::sqrt(vy * vy + vx * vx);
  const double ns = std::sin(impactAngle) * speed, ts = std::cos(impactAngle) * speed;
  const double rns = .35 * ns / ((ns / 30) * (ns / 30) + 1);
  const double energy = spin * spin * I + ts * ts * m;
  const double ff = .85 / (std::pow(ns / (.35 * 250), 2) + 1) + (1 - .85) / (std::pow((ts - spin * rad) / 20, 2) + 1.2);
  const double rts = std::sqrt(rad * rad * energy * ff / (rad * rad * m + I));
  const double rspeed = std::sqrt(rns * rns + rts * rts);
  const double rangle = std::atan(rns / rts) + tilt;
  EXPECT_EQ(r.u.value(), static_cast<float>(u));
  EXPECT_NEAR(r.trajectoryAngle.value(), trajectory, 1e-6);
  EXPECT_NEAR(r.roughnessTilt.value(), tilt, 1e-6);
  EXPECT_NEAR(r.impactAngle.value(), impactAngle, 1e-6);
  EXPECT_NEAR(r.impactSpeed.value(), speed, 1e-4);
  EXPECT_NEAR(r.normalSpeed.value(), ns, 1e-4);
  EXPECT_NEAR(r.tangentialSpeed.value(), ts, 1e-4);
  EXPECT_NEAR(r.reboundNormalSpeed.value(), rns, 1e-4);
  EXPECT_NEAR(r.tangentialEnergy.value(), energy, energy * 1e-6);
  EXPECT_NEAR(r.frictionFactor.value(), ff, 1e-6);
  EXPECT_NEAR(r.reboundTangentialSpeed.value(), rts, 1e-4);
  EXPECT_NEAR(r.spin.value(), rts / rad, 1e-4);
  EXPECT_NEAR(r.reboundSpeed.value(), rspeed, 1e-4);
  EXPECT_NEAR(r.reboundAngle.value(), rangle, 1e-6);
  EXPECT_NEAR(r.vx.value(), std::cos(rangle - cellAngle) * rspeed, 1e-4);
  EXPECT_NEAR(r.vy.value(), std::sin(rangle - cellAngle) * rspeed, 1e-4);
}

// With roughness 0 the tilt is always 0 and the rebound is the same for every rock that arrives identically;
// the random number is still drawn.
TEST(Rebound, SmoothCellStillDraws) {
  const RockSpec rock = sphere(2);
  const SlopeCell cell = cellWith(0, .85f, .35f);
  RandomGenerator random;
  const ReboundValues a = computeRebound(Single(5), Single(-20), Single(5), Single(.3), cell, rock, random);
  const ReboundValues b = computeRebound(Single(5), Single(-20), Single(5), Single(.3), cell, rock, random);
  EXPECT_EQ(a.roughnessTilt.value(), 0.0f);
  EXPECT_NE(a.u.value(), b.u.value());
  EXPECT_EQ(a.vx.value(), b.vx.value());
  EXPECT_EQ(a.vy.value(), b.vy.value());
  RandomGenerator twice;
  twice.next();
  twice.next();
  EXPECT_EQ(random.state(), twice.state());
}

// Restitution falls with the normal speed: at 30 ft/s half of normalCoeff × normalSpeed, at 60 ft/s a fifth.
// A rock falling straight down on a level cell (vx tiny) meets it at impactAngle π/2.
TEST(Rebound, RestitutionFallsWithNormalSpeed) {
  const RockSpec rock = sphere(1);
  const SlopeCell cell = cellWith(0, .85f, .4f);
  RandomGenerator random;
  const ReboundValues at30 = computeRebound(Single(1e-6), Single(-30), Single(0), Single(0), cell, rock, random);
  EXPECT_FLOAT_EQ(at30.normalSpeed.value(), 30);
  EXPECT_FLOAT_EQ(at30.reboundNormalSpeed.value(), .4f * 30 / 2);
  const ReboundValues at60 = computeRebound(Single(1e-6), Single(-60), Single(0), Single(0), cell, rock, random);
  EXPECT_FLOAT_EQ(at60.reboundNormalSpeed.value(), .4f * 60 / 5);
}

// A head-on contact has no tangential speed; the tangential result then comes from the spin alone.
TEST(Rebound, HeadOnContactKeepsOnlyTheSpin) {
  const RockSpec rock = sphere(2);  // radius 1
  const SlopeCell cell = cellWith(0, .8f, .3f);
  RandomGenerator random;
  const double spin = 4;
  const ReboundValues r = computeRebound(Single(1e-6), Single(-20), Single(spin), Single(0), cell, rock, random);
  EXPECT_NEAR(r.tangentialSpeed.value(), 0, 1e-5);
  const double m = rock.mass.value(), I = rock.inertia.value();
  const double ns = 20;
  const double ff = .8 / (std::pow(ns / (.3 * 250), 2) + 1) + .2 / (std::pow((0 - spin) / 20, 2) + 1.2);
  EXPECT_NEAR(r.reboundTangentialSpeed.value(), std::sqrt(spin * spin * I * ff / (m + I)), 1e-4);
}

// The failures: vx = 0 divides by zero before the random number is drawn; a normalCoeff of 0
// divides by zero in the frictionFactor; a tangentialCoeff above 1 can make the square root of the
// reboundTangentialSpeed fail.
TEST(Rebound, Failures) {
  const RockSpec rock = sphere(1);
  RandomGenerator random;
  EXPECT_EQ(errorCode([&] {
              computeRebound(Single(0), Single(-5), Single(1), Single(0), cellWith(0, .8f, .3f), rock, random);
            }),
            err::DivisionByZero);
  EXPECT_EQ(random.state(), RandomGenerator::startSeed);
  EXPECT_EQ(errorCode([&] {
              computeRebound(Single(3), Single(-5), Single(1), Single(0), cellWith(0, .8f, 0), rock, random);
            }),
            err::DivisionByZero);
  EXPECT_EQ(errorCode([&] {
              computeRebound(Single(1e-6), Single(-30), Single(0), Single(0), cellWith(0, 2, .01f), rock, random);
            }),
            err::IllegalFunctionCall);
}

}  // namespace
}  // namespace rs
