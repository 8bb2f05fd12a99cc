// The command line of rocksim_batch: the values it takes, each checked as it is parsed, and the usage errors
// that name the option at fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch/batch_options.h"
#include "support/comma_locale.h"

namespace rs::batch {
namespace {

using ::testing::HasSubstr;

std::vector<std::string> words(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST(BatchOptionsTest, ValuesAreTakenAsThePcStoresThem) {
  const ParsedCommandLine p = parseCommandLine(words(
      {"THREE.DAT", "--diameter", "0.1", "--shape", "cylinder", "--length", "2.5", "--density", "180.5", "--rocks",
       "7.5",       "--vx",       "3",   "--vy",    "-0.3",     "--runs",   "4",   "--seed",    "-5",    "--json"}));
  ASSERT_TRUE(p.options) << p.err;
  const BatchOptions& o = *p.options;
  EXPECT_EQ(o.slopeFile, "THREE.DAT");
  EXPECT_EQ(o.shape, 2);
  // The decimal rounded once to a single; whole numbers by CINT, halves to even.
  EXPECT_EQ(o.diameter.value(), 0.1f);
  EXPECT_EQ(o.length, 2);
  EXPECT_EQ(o.density, 180);
  EXPECT_EQ(o.rocks, 8);
  EXPECT_EQ(o.vy->value(), -0.3f);
  EXPECT_EQ(o.runs, 4);
  EXPECT_EQ(o.seed, -5);
  EXPECT_TRUE(o.json);
}

// A number takes the forms a slope file's items take, a D exponent included, with blanks before or after
// it; each value converted once from its decimal (164.50000000000001 is CINT 165, not the double's 164).
TEST(BatchOptionsTest, NumbersTakeTheSlopeFileFormsWithBlanksEitherSide) {
  struct Case {
    const char* diameter;
    float want;
  };
  const Case cases[] = {{"1D0", 1.0f}, {"25d-1", 2.5f}, {"2 ", 2.0f}, {" 2", 2.0f}, {"\t.5\t", 0.5f}, {"+3", 3.0f}};
  for (const Case& c : cases) {
    const ParsedCommandLine p = parseCommandLine(words({"A.DAT", "--diameter", c.diameter}));
    ASSERT_TRUE(p.options) << c.diameter << ": " << p.err;
    EXPECT_EQ(p.options->diameter.value(), c.want) << c.diameter;
  }
  const ParsedCommandLine p =
      parseCommandLine(words({"A.DAT", "--diameter", "2", "--density", "164.50000000000001", "--rocks", "2.5 "}));
  ASSERT_TRUE(p.options) << p.err;
  EXPECT_EQ(p.options->density, 165);
  EXPECT_EQ(p.options->rocks, 2);
  // The same values in a locale whose decimal point is a comma.
  test::CommaLocale german;
  const ParsedCommandLine q =
      parseCommandLine(words({"A.DAT", "--diameter", "2.5", "--vx", "1.5", "--density", "170.5"}));
  ASSERT_TRUE(q.options) << q.err;
  EXPECT_EQ(q.options->diameter.value(), 2.5f);
  EXPECT_EQ(q.options->vx->value(), 1.5f);
  EXPECT_EQ(q.options->density, 170);
}

TEST(BatchOptionsTest, OptionsLeftOutKeepTheRunDefaults) {
  const ParsedCommandLine p = parseCommandLine(words({"A.DAT", "--diameter", "2"}));
  ASSERT_TRUE(p.options) << p.err;
  EXPECT_EQ(p.options->shape, 3);
  EXPECT_FALSE(p.options->density || p.options->rocks || p.options->vx || p.options->vy);
  EXPECT_EQ(p.options->runs, 1);
  EXPECT_EQ(p.options->seed, 327680);
  EXPECT_FALSE(p.options->json);
}

TEST(BatchOptionsTest, ADiskTakesItsThickness) {
  const ParsedCommandLine p =
      parseCommandLine(words({"A.DAT", "--diameter", "3", "--shape", "disk", "--thickness", ".5"}));
  ASSERT_TRUE(p.options) << p.err;
  EXPECT_EQ(p.options->shape, 1);
  EXPECT_EQ(p.options->thickness.value(), 0.5f);
}

struct UsageCase {
  std::vector<std::string> args;
  const char* named;  // what the message must name
};

TEST(BatchOptionsTest, NonsenseIsAUsageErrorNamingTheOption) {
  const std::vector<UsageCase> cases = {
      {{"A.DAT"}, "--diameter"},
      {{"A.DAT", "--diameter", "x"}, "--diameter"},
      {{"A.DAT", "--diameter", "0x10"}, "--diameter"},  // no hex: the slope file's forms only
      {{"A.DAT", "--diameter", "inf"}, "--diameter"},
      {{"A.DAT", "--diameter", "2e"}, "--diameter"},
      {{"A.DAT", "--diameter", "2,5"}, "--diameter"},
      {{"A.DAT", "--diameter", "0"}, "--diameter"},
      {{"A.DAT", "--diameter", "-2"}, "--diameter"},
      {{"A.DAT", "--diameter", "1e-50"}, "--diameter"},  // 0 as a single
      {{"A.DAT", "--diameter", "1e39"}, "--diameter"},   // beyond the single range
      {{"A.DAT", "--diameter", "2", "--shape", "disk", "--thickness", "0"}, "--thickness"},
      {{"A.DAT", "--diameter", "2", "--shape", "disk"}, "--thickness"},
      {{"A.DAT", "--diameter", "2", "--shape", "cylinder", "--length", "0.5"}, "--length"},  // CINT 0
      {{"A.DAT", "--diameter", "2", "--shape", "cylinder", "--length", "-3"}, "--length"},
      {{"A.DAT", "--diameter", "2", "--shape", "cylinder"}, "--length"},
      {{"A.DAT", "--diameter", "2", "--thickness", "1"}, "--thickness"},
      {{"A.DAT", "--diameter", "2", "--shape", "cylinder", "--length", "2", "--thickness", "1"}, "--thickness"},
      {{"A.DAT", "--diameter", "2", "--length", "2"}, "--length"},
      {{"A.DAT", "--diameter", "2", "--shape", "disk", "--thickness", "1", "--length", "2"}, "--length"},
      {{"A.DAT", "--diameter", "2", "--shape", "cube"}, "--shape"},
      {{"A.DAT", "--diameter", "2", "--rocks", "-1"}, "--rocks"},
      {{"A.DAT", "--diameter", "2", "--rocks", "32768"}, "--rocks"},
      {{"A.DAT", "--diameter", "2", "--density", "40000"}, "--density"},
      {{"A.DAT", "--diameter", "2", "--vx", "fast"}, "--vx"},
      {{"A.DAT", "--diameter", "2", "--runs", "0"}, "--runs"},
      {{"A.DAT", "--diameter", "2", "--runs", "1.5"}, "--runs"},
      {{"A.DAT", "--diameter", "2", "--seed", "99999999999999999999"}, "--seed"},
      {{"A.DAT", "--diameter", "2", "--bogus"}, "--bogus"},
  };
  for (const UsageCase& c : cases) {
    const ParsedCommandLine p = parseCommandLine(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_FALSE(p.options) << line;
    EXPECT_EQ(p.exitStatus, 2) << line;
    EXPECT_EQ(p.out, "") << line;
    EXPECT_THAT(p.err, HasSubstr(c.named)) << line;
  }
}

TEST(BatchOptionsTest, RocksZeroIsLeftToTheRunAsItsError11) {
  const ParsedCommandLine p = parseCommandLine(words({"A.DAT", "--diameter", "2", "--rocks", "0"}));
  ASSERT_TRUE(p.options) << p.err;
  EXPECT_EQ(p.options->rocks, 0);
}

TEST(BatchOptionsTest, HelpSaysWhatTheProgramDoesAndHowToCallIt) {
  const ParsedCommandLine p = parseCommandLine(words({"--help"}));
  EXPECT_FALSE(p.options);
  EXPECT_EQ(p.exitStatus, 0);
  EXPECT_EQ(p.err, "");
  for (const char* part : {"rolls rocks down the slope", "--diameter REAL", "--runs WHOLE", "default 165",
                           "default 327680", "Example:", "rocksim_batch THREE.DAT --diameter 2", "PRINTER.PRN",
                           "DISSAT.DAT", "standard output", "Exit status"})
    EXPECT_THAT(p.out, HasSubstr(part));
}

TEST(BatchOptionsTest, VersionIsPrintedWithoutNeedingTheOtherOptions) {
  const ParsedCommandLine p = parseCommandLine(words({"--version"}));
  EXPECT_FALSE(p.options);
  EXPECT_EQ(p.exitStatus, 0);
  EXPECT_EQ(p.out, versionText() + "\n");
  EXPECT_THAT(versionText(), ::testing::MatchesRegex("rocksim_batch [0-9]+\\.[0-9]+.*"));
}

}  // namespace
}  // namespace rs::batch
