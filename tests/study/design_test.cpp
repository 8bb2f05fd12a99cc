// The ditch and fence design figures, against values worked by hand.
#include "study/design.h"

#include <gtest/gtest.h>

#include <cmath>

#include "study/section_design.h"

namespace rs::study {
namespace {

RockOutcome stoppedAt(double x, std::optional<double> impact = std::nullopt) { return {false, x, impact}; }
RockOutcome left(std::optional<double> impact = std::nullopt) { return {true, 130, impact}; }

// Toe at 50: one rock stays on the face (40); of the five that reach the toe, three stop within 5 ft of it,
// one at 10 ft, one leaves the slope.
TEST(Retention, IsTheShareOfTheRocksThatReachTheToe) {
  const std::vector<RockOutcome> rocks = {stoppedAt(40),     stoppedAt(50, 50), stoppedAt(52.5, 51),
                                          stoppedAt(55, 53), stoppedAt(60, 58), left(70)};
  const RetentionFigures f = computeRetention(rocks, 50, 56, 60);
  EXPECT_EQ(f.released, 6);
  EXPECT_EQ(f.reachingToe, 5);
  EXPECT_EQ(f.leftSlope, 1);
  ASSERT_EQ(f.curve.size(), 11u);  // 0 .. 10 ft, the slope's end
  const double expected[] = {20, 20, 20, 40, 40, 60, 60, 60, 60, 60, 80};
  for (size_t w = 0; w < f.curve.size(); ++w) {
    EXPECT_EQ(f.curve[w].first, static_cast<double>(w));
    EXPECT_DOUBLE_EQ(f.curve[w].second, expected[w]) << w << " ft";
  }
  // W50: the third of five (rank 3) at 5 ft; W90..W99 fall on the rock that left: not retained on the slope.
  EXPECT_EQ(f.widths[0], 5);
  EXPECT_FALSE(f.widths[1]);
  EXPECT_FALSE(f.widths[3]);
  // First impacts, ft from the toe: 0, 1, 3, 8, 20.
  EXPECT_EQ(f.impactP50, 3);
  EXPECT_EQ(f.impactP90, 20);
  EXPECT_EQ(f.impactMax, 20);
  EXPECT_DOUBLE_EQ(*f.retainedAtDitchEdgePct, 60);
}

TEST(Retention, EdgeCases) {
  // No rock reaches the toe: nothing to retain.
  RetentionFigures none = computeRetention({stoppedAt(10), stoppedAt(20)}, 50, 60, 100);
  EXPECT_EQ(none.reachingToe, 0);
  EXPECT_TRUE(none.curve.empty());
  EXPECT_FALSE(none.widths[0]);
  EXPECT_FALSE(none.retainedAtDitchEdgePct);
  // Every rock leaves (the ditch fails): 0 % everywhere, no width, no impact when they flew off.
  RetentionFigures gone = computeRetention({left(), left(), left()}, 50, std::nullopt, 60);
  EXPECT_EQ(gone.reachingToe, 3);
  EXPECT_EQ(gone.curve.back().second, 0);
  EXPECT_FALSE(gone.widths[0]);
  EXPECT_FALSE(gone.impactP50);
  EXPECT_FALSE(gone.retainedAtDitchEdgePct);
  // A rock that stops on the toe itself is retained within 0 ft.
  RetentionFigures onToe = computeRetention({stoppedAt(50, 50)}, 50, 50, 50);
  ASSERT_EQ(onToe.curve.size(), 1u);
  EXPECT_EQ(onToe.curve[0].second, 100);
  EXPECT_EQ(onToe.widths[3], 0);
  EXPECT_EQ(*onToe.retainedAtDitchEdgePct, 100);
}

// The worked example of docs/study.md: 20 crossings of a fence at x = 80 by a rock of 20 slug and radius 1 ft,
// at 1, 2 .. 20 ft/s, with their lowest points 0.1 .. 2.0 ft above the ground.
std::vector<PassRow> workedCrossings() {
  std::vector<PassRow> rows;
  for (int i = 1; i <= 20; ++i) {
    PassRow p;
    p.rock = i;
    p.collectorX = 80;
    p.speed = i;
    p.bounceHeight = 0.1 * i;
    p.spin = i;
    p.translationalEnergy = 0.5 * 20 * i * i;
    p.rotationalEnergy = 0.5 * 8 * i * i;
    p.kineticEnergy = p.translationalEnergy + p.rotationalEnergy;
    rows.push_back(p);
  }
  PassRow elsewhere = rows.back();
  elsewhere.collectorX = 60;
  elsewhere.speed = 500;
  rows.push_back(elsewhere);
  return rows;
}

TEST(FenceDesign, TheWorkedExampleOfTheGuide) {
  const std::optional<FenceDesign> d = designFence(workedCrossings(), 80, 1, 20, FenceFactors{});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->passes, 20);
  // The 95th percentile: rank 19 of 20.
  EXPECT_EQ(d->speedFps, 19);
  EXPECT_DOUBLE_EQ(d->heightLowestFt, 1.9);
  EXPECT_DOUBLE_EQ(d->heightCentreFt, 2.9);
  EXPECT_DOUBLE_EQ(d->translationalP95Ftlb, 0.5 * 20 * 19 * 19);
  EXPECT_DOUBLE_EQ(d->rotationalP95Ftlb, 0.5 * 8 * 19 * 19);
  EXPECT_DOUBLE_EQ(d->energyP98Ftlb, 0.5 * 28 * 20 * 20);  // rank 20
  // v_d = 19 ft/s × 0.3048 × 1.10 × 1.10 = 7.007352 m/s; m_d = 20 slug × 14.5939 × 1.10 = 321.066 kg.
  EXPECT_NEAR(d->designSpeedMs, 7.007352, 1e-9);
  EXPECT_NEAR(d->massKg, 291.878, 1e-3);
  EXPECT_NEAR(d->designMassKg, 321.066, 1e-3);
  EXPECT_NEAR(d->designEnergyKJ, 7.8826, 1e-4);
  EXPECT_NEAR(d->requiredMelKJ, 9.4592, 1e-4);
  EXPECT_EQ(d->melClass, 0);  // 100 kJ
  EXPECT_EQ(d->selClass, 1);  // 85 kJ
  // h_d = 2.9 ft × 0.3048 × 1.21 + 0.5 m = 1.5695 m; a kit of 2 m.
  EXPECT_NEAR(d->designHeightM, 1.5695432, 1e-7);
  EXPECT_EQ(d->nominalHeightM, 2.0);
}

TEST(FenceDesign, FactorsAndClasses) {
  FenceFactors high;
  high.gammaTr = high.gammaDp = high.gammaVol = 1.02;
  high.percentile = 99;
  const FenceDesign d = *designFence(workedCrossings(), 80, 1, 20, high);
  EXPECT_EQ(d.speedFps, 20);  // rank 20 of 20
  EXPECT_NEAR(d.designSpeedMs, 20 * 0.3048 * 1.02 * 1.02, 1e-12);
  EXPECT_NEAR(d.designMassKg, 20 * kgPerSlug * 1.02, 1e-9);
  // Heavier rocks climb the classes; past 4500 kJ it is class 8.
  struct Case {
    double massSlug;
    int mel, sel;
  } cases[] = {{300, 1, 2}, {5000, 6, 8}, {15000, 8, 8}};
  for (const Case& c : cases) {
    const FenceDesign h = *designFence(workedCrossings(), 80, 1, c.massSlug, FenceFactors{});
    SCOPED_TRACE(h.designEnergyKJ);
    EXPECT_EQ(h.melClass, c.mel);
    EXPECT_EQ(h.selClass, c.sel);
    for (const EnergyClass& k : energyClasses())
      if (k.number == *h.melClass) {
        EXPECT_GE(k.melKJ, h.requiredMelKJ);
      }
  }
  EXPECT_FALSE(designFence(workedCrossings(), 70, 1, 20, FenceFactors{}));
}

TEST(CollectorRoles, NamesReadBack) {
  for (CollectorRole r :
       {CollectorRole::Plain, CollectorRole::Fence, CollectorRole::DitchEdge, CollectorRole::RoadEdge})
    EXPECT_EQ(collectorRoleNamed(collectorRoleName(r)), r);
  EXPECT_FALSE(collectorRoleNamed("barrier"));
}

}  // namespace
}  // namespace rs::study
