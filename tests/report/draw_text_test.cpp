// A drawn value's distribution as the study stores its text, read back and written in a report's units.
#include <gtest/gtest.h>

#include <limits>

#include "report/draw_text.h"
#include "study/draws.h"

namespace rs {
namespace {

using study::Distribution;

Distribution uniform(double lo, double hi) {
  Distribution d;
  d.kind = Distribution::Kind::Uniform;
  d.min = lo;
  d.max = hi;
  return d;
}

Distribution bell(Distribution::Kind kind, double centre, double spread, double lo, double hi) {
  Distribution d;
  d.kind = kind;
  d.mean = centre;
  d.sd = spread;
  d.min = lo;
  d.max = hi;
  return d;
}

Distribution choice(std::vector<double> values, std::vector<double> weights) {
  Distribution d;
  d.kind = Distribution::Kind::Choice;
  d.values = std::move(values);
  d.weights = std::move(weights);
  return d;
}

TEST(DrawText, TheStudysTextReadsBackInTheReportsUnits) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  using K = Distribution::Kind;
  struct Case {
    const char* name;
    Distribution dist;
    bool perRock;
    UnitSystem units;
    const char* full;
    const char* brief;
  };
  const Case cases[] = {
      {"diameter_ft", choice({1, 2, 3}, {1, 1, 1}), true, UnitSystem::us, "1 ft, 2 ft, 3 ft in equal shares per rock",
       "1/2/3 ft"},
      {"diameter_ft", choice({1, 3}, {3, 1}), false, UnitSystem::us, "1 ft (75 %), 3 ft (25 %) per run",
       "1 (75 %)/3 (25 %) ft"},
      {"start_vx_fps", uniform(0.5, 3), true, UnitSystem::us, "uniform 0.5\u20133 ft/s per rock", "0.5\u20133 ft/s"},
      {"diameter_ft", uniform(1, 2), true, UnitSystem::si, "uniform 0.3048\u20130.6096 m per rock",
       "0.3048\u20130.6096 m"},
      {"cell5.normal", bell(K::Normal, 0.2, 0.03, 0.05, 0.5), false, UnitSystem::us,
       "normal, mean 0.2, sd 0.03, within 0.05\u20130.5 per run", "N(0.2, 0.03)"},
      {"cell2.tangential", bell(K::Normal, 0.8, 0.05, -inf, 1), false, UnitSystem::us,
       "normal, mean 0.8, sd 0.05, within at most 1 per run", "N(0.8, 0.05)"},
      {"diameter_ft", bell(K::Lognormal, 2, 0.4, 0.5, inf), true, UnitSystem::us,
       "lognormal, median 2 ft, \u03c3 0.4 (of the logarithm), within at least 0.5 ft per rock", "LN(2, 0.4) ft"},
      {"density_pcf", bell(K::Normal, 165, 5, -inf, inf), true, UnitSystem::us,
       "normal, mean 165 lb/ft\u00b3, sd 5 lb/ft\u00b3 per rock", "N(165, 5) lb/ft\u00b3"},
  };
  for (const Case& c : cases) {
    const std::string stored = c.dist.describe();
    std::optional<ReportDraw> d = parseDrawText(stored);
    ASSERT_TRUE(d) << stored;
    d->name = c.name;
    d->perRock = c.perRock;
    const Units units(c.units);
    EXPECT_EQ(drawText(*d, units), c.full) << stored;
    EXPECT_EQ(drawShort(*d, units), c.brief) << stored;
  }
}

TEST(DrawText, ATextOfAnotherFormIsNoDistribution) {
  for (const char* text : {"", "2", "uniform", "uniform 1-3", "normal mean 2 sd x in 1..3", "choice 1 w",
                           "choice 1 x 1", "lognormal mean 2 sigma 0.4 in 0.5..6", "triangular 1..3"})
    EXPECT_FALSE(parseDrawText(text)) << text;
}

TEST(DrawText, LabelsNameWhatIsDrawn) {
  const std::pair<const char*, const char*> cases[] = {{"diameter_ft", "diameter"},
                                                       {"start_vy_fps", "start velocity y"},
                                                       {"start_y_ft", "start height"},
                                                       {"cell12.roughness_ft", "cell 12 roughness"},
                                                       {"cell5.normal", "cell 5 normal coefficient"}};
  for (const auto& [name, label] : cases) EXPECT_EQ(drawLabel(name), label);
}

}  // namespace
}  // namespace rs
