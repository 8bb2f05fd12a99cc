// The paper a locale prints on, and the units of a report.
#include <gtest/gtest.h>

#include "report/paper.h"
#include "report/report_error.h"
#include "report/units.h"

namespace rs {
namespace {

TEST(Paper, TheLocaleChoosesLetterOrA4) {
  struct Case {
    const char* locale;
    Paper paper;
  };
  // "C" is on every system (A4 in its paper category); the others may not be installed, and then the
  // territory decides.
  const Case cases[] = {{"C", Paper::a4},           {"en_US.UTF-8", Paper::letter}, {"en_CA.UTF-8", Paper::letter},
                        {"de_DE.UTF-8", Paper::a4}, {"en_GB.UTF-8", Paper::a4},     {"es_MX", Paper::letter},
                        {"fr_FR@euro", Paper::a4}};
  for (const Case& c : cases) EXPECT_EQ(paperForLocale(c.locale), c.paper) << c.locale;
}

TEST(Paper, SizesAndNames) {
  EXPECT_NEAR(paperSize(Paper::a4).widthPt, 595.28, 0.01);
  EXPECT_NEAR(paperSize(Paper::a4).heightPt, 841.89, 0.01);
  EXPECT_EQ(paperSize(Paper::letter).widthPt, 612);
  EXPECT_EQ(paperSize(Paper::letter).heightPt, 792);
  EXPECT_EQ(parsePaper("A4"), Paper::a4);
  EXPECT_EQ(parsePaper("letter"), Paper::letter);
  EXPECT_THROW(parsePaper("legal"), ReportError);
}

// Known equivalents from outside the program: 100 ft = 30.48 m, 1000 ft·lb = 1.35582 kJ, 100 lb = 45.359 kg,
// 165 lb/ft³ = 2643.05 kg/m³; US values pass through.
TEST(Units, SiConversionsAndLabels) {
  const Units si(UnitSystem::si);
  EXPECT_NEAR(si.length(100), 30.48, 1e-9);
  EXPECT_NEAR(si.speed(10), 3.048, 1e-9);
  EXPECT_NEAR(si.energy(1000), 1.35582, 1e-5);
  EXPECT_NEAR(si.weight(100), 45.359237, 1e-9);
  EXPECT_NEAR(si.density(165), 2643.05, 0.01);
  EXPECT_STREQ(si.energyUnit(), "kJ");
  const Units us(UnitSystem::us);
  EXPECT_EQ(us.energy(1234.5), 1234.5);
  EXPECT_EQ(us.length(3.25), 3.25);
  EXPECT_STREQ(us.energyUnit(), "ft\u00b7lb");
  EXPECT_EQ(parseUnits("SI"), UnitSystem::si);
  EXPECT_THROW(parseUnits("metric"), ReportError);
}

}  // namespace
}  // namespace rs
