// The rebound's angles (engine/arc_tangent.h) and its sine and cosine products (engine/sine_cosine.h)
// against the library's ATN and sincos: the same singles for every argument the sample slopes' runs give the
// rebound, and for random arguments; the reduced functions themselves within 2^-61 of the library's; the
// firm-rounding test at the midpoints between singles.
#include "engine/arc_tangent.h"
#include "engine/sine_cosine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/impact.h"
#include "engine/run.h"
#include "support/slopes.h"

namespace rs {
namespace {

struct Argument {
  Ext angle;
  Ext speed;
};

// An ATN of the rebound, of the quotient num / den, with t added for the rebound angle.
struct ArcTangentArgument {
  Single num;
  Single den;
  Ext t;
};

bool sameSingle(Single x, Single y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// The library's: the angles as the rebound computed them before.
Single libraryAbs(Single num, Single den) { return std::fabs(::atanl(dv(num, den))); }
Single libraryPlus(Single num, Single den, Ext t) { return ::atanl(dv(num, den)) + t; }

// What the library's sincos gives: the products as the rebound computed them before.
SinCosTimes library(Ext a, Ext m) {
  Ext s = 0, c = 0;
  ::sincosl(a, &s, &c);
  return {Single(s * m), Single(c * m)};
}

bool sameSingles(const SinCosTimes& x, const SinCosTimes& y) {
  return std::memcmp(&x, &y, sizeof x) == 0;  // bit for bit: -0 and +0 differ
}

// Follows a run through its reports and works each rebound out again from the velocity, spin and cell at
// the contact, with a generator of its own that draws as the run's does; keeps the two arguments and speeds
// that the rebound takes a sine and cosine of. The rebound it works out must be the run's.
class ReboundArguments : public RunObserver {
 public:
  ReboundArguments(const Simulation& sim, uint32_t seed, std::vector<Argument>& out,
                   std::vector<ArcTangentArgument>& arcTangents)
      : sim_(sim), random_(seed), out_(out), arcTangents_(arcTangents) {}

  void rockStarted(int, int) override {
    segment_.vx = sim_.settings.startVX;
    segment_.vy = sim_.settings.startVY;
    segment_.spin = dv(sim_.settings.startVX, sim_.rock.radius);
  }
  void flightStep(const FlightStep& step) override { segment_ = step.rock; }
  void cellExited(const RockState& rock) override { segment_ = rock; }
  void contact(const RockState& rock, const Contact& contact) override {
    if (contact.kind == ContactKind::RollOverCellEnd) return;  // no rebound
    const Single vy = Ext(segment_.vy) - gravity * Ext(rock.flightTime);
    const ReboundValues r = computeRebound(segment_.vx, vy, segment_.spin, rock.cellAngle,
                                           sim_.slope.cell(rock.cellIndex), sim_.rock, random_);
    EXPECT_EQ(r.vx.value(), rock.vx.value());
    EXPECT_EQ(r.vy.value(), rock.vy.value());
    EXPECT_EQ(r.spin.value(), rock.spin.value());
    out_.push_back({r.impactAngle, r.impactSpeed});
    out_.push_back({Ext(r.reboundAngle) - Ext(rock.cellAngle), r.reboundSpeed});
    arcTangents_.push_back({vy, segment_.vx, 0});
    arcTangents_.push_back({r.reboundNormalSpeed, r.reboundTangentialSpeed, r.roughnessTilt});
    segment_ = rock;
  }

 private:
  const Simulation& sim_;
  RandomGenerator random_;
  std::vector<Argument>& out_;
  std::vector<ArcTangentArgument>& arcTangents_;
  RockState segment_;
};

TEST(ReboundFunctions, EveryArgumentOfTheSampleSlopesRunsGivesTheLibrarysSingles) {
  const test::SlopeSpec* slopes[] = {&test::threeCellSlope, &test::ditchSlope, &test::rollingSlope, &test::steepSlope,
                                     &test::longSlope};
  std::vector<Argument> arguments;
  std::vector<ArcTangentArgument> arcTangents;
  for (const test::SlopeSpec* slope : slopes)
    for (double diameter : {.5, 1.0, 2.0, 4.0, 8.0}) {
      Simulation sim = test::makeSimulation(*slope, {diameter, 300});
      ReboundArguments follow(sim, 4711, arguments, arcTangents);
      RandomGenerator random(4711);
      runSimulation(sim, random, follow);
    }
  ASSERT_GT(arguments.size(), 100000u);
  size_t different = 0;
  for (const Argument& a : arguments)
    if (!sameSingles(sinCosTimes(a.angle, a.speed), library(a.angle, a.speed))) ++different;
  EXPECT_EQ(different, 0u) << "of " << arguments.size();
  different = 0;
  for (const ArcTangentArgument& a : arcTangents)
    if (!sameSingle(absArcTangent(a.num, a.den), libraryAbs(a.num, a.den)) ||
        !sameSingle(arcTangentPlus(a.num, a.den, a.t), libraryPlus(a.num, a.den, a.t)))
      ++different;
  EXPECT_EQ(different, 0u) << "of " << arcTangents.size();
}

TEST(ReboundFunctions, RandomSineAndCosineArgumentsAndSpeedsGiveTheLibrarysSingles) {
  std::mt19937_64 g(20270102);
  std::uniform_real_distribution<float> angle(-7, 7), wide(-70, 70), exponent(-30, 30);
  size_t different = 0;
  const int n = 1'000'000;
  for (int i = 0; i < n; ++i) {
    // A single, the difference of two singles (as the rebound's last angle is), or an argument beyond the
    // reduction's range; speeds from 2^-30 to 2^30.
    Ext a = angle(g);
    if (i % 3 == 1) a = Ext(angle(g)) - Ext(angle(g) * 1e-3f);
    if (i % 97 == 0) a = wide(g);
    const Ext m = Single(std::exp2(static_cast<Ext>(exponent(g))));
    if (!sameSingles(sinCosTimes(a, m), library(a, m))) ++different;
  }
  EXPECT_EQ(different, 0u) << "of " << n;
  // Zero, signed zeros, a multiple of pi/2 as near as a single is, and no speed.
  for (const Argument a : {Argument{0, 10}, Argument{-0.0L, 10}, Argument{Single(1.57079637f), 3}, Argument{1, 0},
                           Argument{Single(-3.14159274f), 7}})
    EXPECT_TRUE(sameSingles(sinCosTimes(a.angle, a.speed), library(a.angle, a.speed))) << a.angle;
}

TEST(ReboundFunctions, ReducedSineAndCosineWithin2ToTheMinus61OfTheLibrary) {
  std::mt19937_64 g(7);
  std::uniform_real_distribution<long double> angle(-64, 64);
  Ext worst = 0;
  for (int i = 0; i < 300'000; ++i) {
    const Ext a = angle(g);
    Ext s = 0, c = 0, ls = 0, lc = 0;
    if (!sinCosReduced(a, s, c)) continue;
    ::sincosl(a, &ls, &lc);
    worst = std::max({worst, std::fabs(s - ls) / std::fabs(ls), std::fabs(c - lc) / std::fabs(lc)});
  }
  EXPECT_LE(worst, 0x1p-61L);
  Ext s = 0, c = 0;
  EXPECT_FALSE(sinCosReduced(65, s, c));
  EXPECT_FALSE(sinCosReduced(NAN, s, c));
  EXPECT_FALSE(sinCosReduced(0, s, c));  // within 2^-30 of 0 x pi/2
}

TEST(ReboundFunctions, RandomArcTangentArgumentsGiveTheLibrarysSingles) {
  std::mt19937_64 g(42);
  std::uniform_real_distribution<float> exponent(-34, 34), mantissa(1, 2), tilt(0, 1.5f);
  size_t different = 0;
  Ext worst = 0;
  const int n = 1'000'000;
  for (int i = 0; i < n; ++i) {
    // Quotients of two singles of both signs, from 2^-34 to 2^34 (beyond the table's range at both ends);
    // the tilt of a rough cell or none.
    const Single num = mantissa(g) * std::exp2(exponent(g) / 2) * (i % 2 ? -1 : 1);
    const Single den = mantissa(g) * std::exp2(exponent(g) / 2) * (i % 5 ? 1 : -1);
    const Ext t = i % 3 == 0 ? 0 : Ext(Single(tilt(g)));
    if (!sameSingle(absArcTangent(num, den), libraryAbs(num, den)) ||
        !sameSingle(arcTangentPlus(num, den, t), libraryPlus(num, den, t)))
      ++different;
    Ext a = 0;
    const Ext library = ::atanl(dv(num, den));
    if (arcTangentReduced(num, den, a)) worst = std::max(worst, std::fabs(a - library) / std::fabs(library));
  }
  EXPECT_EQ(different, 0u) << "of " << n;
  EXPECT_LE(worst, 0x1p-61L);
  Ext a = 0;
  EXPECT_FALSE(arcTangentReduced(0, 1, a));
  EXPECT_FALSE(arcTangentReduced(0x1p31f, 1, a));
  EXPECT_FALSE(arcTangentReduced(1, 0x1p31f, a));
  for (const auto& [num, den] : {std::pair{1, 1}, {-1, 1}, {16, 1}, {1, 16}, {1, 2}, {-2, -1}, {3, -7}})
    EXPECT_TRUE(sameSingle(arcTangentPlus(num, den, 0.25L), libraryPlus(num, den, 0.25L))) << num << "/" << den;
  // No divisor: error 11, as the division gives it.
  for (const auto& f : {+[] { absArcTangent(1, 0); }, +[] { arcTangentPlus(0, 0, 0); }}) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), err::DivisionByZero);
    }
  }
}

TEST(ReboundFunctions, FirmRoundingOnlyAwayFromTheMidpointsBetweenSingles) {
  for (const float f : {1.0f, 1.5f, 3.0e-7f, 123456.7f, -42.25f}) {
    SCOPED_TRACE(f);
    const Ext up = std::nextafter(f, INFINITY);
    const Ext midpoint = (Ext(f) + up) / 2;
    EXPECT_TRUE(roundsFirmlyToSingle(f));
    EXPECT_FALSE(roundsFirmlyToSingle(midpoint));
    EXPECT_FALSE(roundsFirmlyToSingle(midpoint * (1 - 0x1p-60L)));
    EXPECT_TRUE(roundsFirmlyToSingle(Ext(f) + (up - Ext(f)) / 4));
  }
  // Just above a power of two the singles below lie twice as close: still firm there, not at its midpoint.
  EXPECT_TRUE(roundsFirmlyToSingle(2.0L * (1 + 0x1p-40L)));
  EXPECT_FALSE(roundsFirmlyToSingle(2.0L * (1 - 0x1p-25L)));
  EXPECT_FALSE(roundsFirmlyToSingle(0));
  EXPECT_FALSE(roundsFirmlyToSingle(0x1p-101L));
  EXPECT_FALSE(roundsFirmlyToSingle(0x1p101L));
}

}  // namespace
}  // namespace rs
