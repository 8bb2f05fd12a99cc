// The study file: what a valid file gives, and every fault named by file, line and key.
#include "study/study_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "study/cases.h"
#include "study_fixture.h"
#include "support/comma_locale.h"

namespace rs::study {
namespace {

using rs::test::ScratchFolder;

// The fixed values of a list that draws none.
std::vector<int> fixedOf(const std::vector<Spread<int>>& values) {
  std::vector<int> out;
  for (const Spread<int>& v : values) {
    EXPECT_FALSE(v.drawn());
    out.push_back(v.fixed);
  }
  return out;
}

class StudyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("CUT3.DAT", rs::test::threeCellSlope);
    folder.write("cuts/B.DAT", rs::test::threeCellSlope);
    folder.write("cuts/A.DAT", rs::test::levelSlope);
    std::filesystem::create_directories(folder / "cuts/folder.DAT");
  }
  StudySpec parse(const std::string& text) { return parseStudy(text, folder / "study.toml"); }
  ScratchFolder folder;
};

TEST_F(StudyFileTest, ReadsEveryKeyWithSlopesSortedOnceAndRelativeToTheStudyFolder) {
  const StudySpec s = parse(R"(
title = "Corridor 12"
slopes = ["cuts/*.DAT", "cut3.dat", "./cuts/A.DAT"]
rocks = 1000
runs = 4
seed = 7
start_velocity = [2.5, -1]
collectors = [150, 172.5]
collector_spacing = 5
trajectories = 10
record = "all"
percentiles = "linear"
[[rock]]
shape = "sphere"
diameter = [1, 2, 4]
[[rock]]
shape = "cylinder"
diameter = 2
length = [2, 3.5]
density = 170
[[rock]]
shape = "disk"
diameter = 3
thickness = 0.5
)");
  EXPECT_EQ(s.title, "Corridor 12");
  EXPECT_EQ(s.slopes, (std::vector<std::string>{"CUT3.DAT", "cuts/A.DAT", "cuts/B.DAT"}));
  EXPECT_EQ(s.rocks, 1000);
  EXPECT_EQ(s.runs, 4);
  EXPECT_EQ(s.seed, 7);
  EXPECT_EQ(s.startVX.value(), 2.5f);
  EXPECT_EQ(s.startVY.value(), -1.0f);
  EXPECT_EQ(s.collectors, (std::vector<double>{150, 172.5}));
  EXPECT_EQ(s.collectorSpacing, 5);
  EXPECT_EQ(s.trajectories, 10);
  EXPECT_EQ(s.record, RecordLevel::All);
  EXPECT_EQ(s.percentiles, studydb::PercentileMethod::Linear);
  ASSERT_EQ(s.rockTables.size(), 3u);
  EXPECT_EQ(s.rockTables[0].shape, 3);
  EXPECT_EQ(s.rockTables[0].diameters.size(), 3u);
  EXPECT_EQ(fixedOf(s.rockTables[0].densities), std::vector<int>{165});
  EXPECT_EQ(s.rockTables[1].shape, 2);
  EXPECT_EQ(fixedOf(s.rockTables[1].lengths), (std::vector<int>{2, 4}));  // 3.5 rounded half to even, as CINT does
  EXPECT_EQ(fixedOf(s.rockTables[1].densities), std::vector<int>{170});
  EXPECT_EQ(s.rockTables[2].thicknesses.at(0).fixed.value(), 0.5f);
}

TEST_F(StudyFileTest, RocksAreRoundedAsTheBatchRunnerRoundsThem) {
  const std::string rest = "slopes = [\"CUT3.DAT\"]\n[[rock]]\nshape = \"sphere\"\ndiameter = 2\n";
  for (const auto& [written, rocks] :
       std::vector<std::pair<std::string, int>>{{"1.5", 2}, {"2.5", 2}, {"7.49", 7}, {"40", 40}}) {
    SCOPED_TRACE(written);
    EXPECT_EQ(parse("rocks = " + written + "\n" + rest).rocks, rocks);
  }
}

TEST_F(StudyFileTest, GlobsMatchLettersInAnyCaseAsPlainNamesDo) {
  folder.write("More/d1.dat", rs::test::levelSlope);
  folder.write("More/D2.DAT", rs::test::levelSlope);
  folder.write("More/E3.Dat", rs::test::levelSlope);
  const std::string sphere = "[[rock]]\nshape = \"sphere\"\ndiameter = 2\n";
  const struct {
    const char* slopes;
    std::vector<std::string> found;
  } cases[] = {
      {R"(["more/D*.DAT"])", {"More/D2.DAT", "More/d1.dat"}},
      {R"(["MORE/*.dat", "more/d1.DAT"])", {"More/D2.DAT", "More/E3.Dat", "More/d1.dat"}},
      {R"(["More/[c-d]?.dat"])", {"More/D2.DAT", "More/d1.dat"}},
      {R"(["More/[!d]*"])", {"More/E3.Dat"}},
      {R"(["cuts/?.dat"])", {"cuts/A.DAT", "cuts/B.DAT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slopes);
    EXPECT_EQ(parse(std::string("slopes = ") + c.slopes + "\n" + sphere).slopes, c.found);
  }
}

TEST_F(StudyFileTest, DefaultsAreThoseOfTheBatchRunner) {
  const StudySpec s = parse("slopes = [\"CUT3.DAT\"]\n[[rock]]\nshape = \"sphere\"\ndiameter = 2\n");
  EXPECT_EQ(s.rocks, 100);
  EXPECT_EQ(s.runs, 1);
  EXPECT_EQ(s.seed, 327680);
  EXPECT_EQ(s.startVX.value(), 1.0f);
  EXPECT_EQ(s.startVY.value(), -1.0f);
  EXPECT_TRUE(s.collectors.empty());
  EXPECT_EQ(s.collectorSpacing, 0);
  EXPECT_FALSE(s.trajectories.has_value());  // the default: a few rocks of a few runs (cases.h)
  EXPECT_EQ(s.record, RecordLevel::Crossings);
  EXPECT_EQ(s.percentiles, studydb::PercentileMethod::NearestRank);
}

// A decimal becomes the single nearest to it, as the batch runner's command line reads it.
TEST_F(StudyFileTest, RealsAreRoundedOnceToTheNearestSingle) {
  for (const char* d : {"0.7", "1.1", "3.3333333333", "999.99999999", "0.1e1"}) {
    const StudySpec s =
        parse(std::string("slopes = [\"CUT3.DAT\"]\n[[rock]]\nshape = \"sphere\"\ndiameter = ") + d + "\n");
    EXPECT_EQ(s.rockTables[0].diameters.at(0).fixed.value(), std::strtof(d, nullptr)) << d;
  }
}

// Each value is the decimal as written, converted as rocksim_batch converts its command line: the double
// TOML reads 164.50000000000001 into is 164.5 (CINT 164), the decimal is CINT 165; a single is rounded
// once from the decimal, not through the double (1 + 2^-24 and a little is 1 + 2^-23, not 1).
TEST_F(StudyFileTest, NumbersAreTheDecimalsAsWritten) {
  const StudySpec s = parse(
      "slopes = [\"CUT3.DAT\"]\nstart_velocity = [1.000000059604644775390625000001, -1]\n[[rock]]\n"
      "shape = \"cylinder\"\ndiameter = [1_0.5, 2]   # a comment\nlength = 2.50000000000000001\n"
      "density = [164.50000000000001, 164.5, 1_65]\n");
  EXPECT_EQ(fixedOf(s.rockTables[0].densities), (std::vector<int>{165, 164, 165}));
  EXPECT_EQ(fixedOf(s.rockTables[0].lengths), std::vector<int>{3});
  EXPECT_EQ(s.rockTables[0].diameters.at(0).fixed.value(), 10.5f);
  EXPECT_EQ(s.startVX.value(), 1.00000012f);
}

// The study file and the slope files it names read the same under a locale whose decimal point is a comma.
TEST_F(StudyFileTest, ReadersGiveTheSameValuesInACommaDecimalLocale) {
  const std::string text =
      "slopes = [\"CUT3.DAT\"]\nstart_velocity = [2.5, -0.5]\ncollectors = [72.5]\n[[rock]]\n"
      "shape = \"disk\"\ndiameter = 2.5\nthickness = 0.75\ndensity = 170.5\n";
  auto values = [&] {
    const StudySpec s = parse(text);
    const CaseSetup c = setUpCase(expandCases(s).at(0), s);
    const SlopeCell& cell = c.sim.slope.cells[1];
    return std::vector<double>{s.startVX.value(),
                               s.startVY.value(),
                               s.collectors.at(0),
                               s.rockTables[0].diameters.at(0).fixed.value(),
                               s.rockTables[0].thicknesses.at(0).fixed.value(),
                               static_cast<double>(s.rockTables[0].densities.at(0).fixed),
                               cell.roughness.value(),
                               cell.tangentialCoeff.value(),
                               cell.normalCoeff.value()};
  };
  const std::vector<double> before = values();
  EXPECT_EQ(before, (std::vector<double>{2.5, -0.5, 72.5, 2.5, 0.75, 170, 0.5f, 0.85f, 0.35f}));
  test::CommaLocale german;
  EXPECT_EQ(values(), before);
}

TEST_F(StudyFileTest, FaultsNameTheFileTheLineAndTheKey) {
  const std::string head = "slopes = [\"CUT3.DAT\"]\n";
  const std::string sphere = "[[rock]]\nshape = \"sphere\"\ndiameter = 2\n";
  struct Case {
    std::string text;
    int line;
    std::string key;
    std::string says;
  };
  const std::vector<Case> cases = {
      {head + "rockz = 5\n" + sphere, 2, "rockz", "unknown key"},
      {head + "rocks = \"many\"\n" + sphere, 2, "rocks", "number"},
      {head + "rocks = 0.4\n" + sphere, 2, "rocks", "1..32767"},
      {head + "rocks = 0\n" + sphere, 2, "rocks", "1..32767"},
      {head + "rocks = 32768\n" + sphere, 2, "rocks", "1..32767"},
      {head + "runs = 0\n" + sphere, 2, "runs", "within"},
      {head + "seed = 1.5\n" + sphere, 2, "seed", "whole number"},
      {head + "start_velocity = [1]\n" + sphere, 2, "start_velocity", "two numbers"},
      {head + "start_velocity = [1, \"down\"]\n" + sphere, 2, "start_velocity", "number"},
      {head + "collectors = [150, \"fence\"]\n" + sphere, 2, "collectors", "number"},
      {head + "collector_spacing = 0\n" + sphere, 2, "collector_spacing", "above 0"},
      {head + "trajectories = -1\n" + sphere, 2, "trajectories", "0..32767"},
      {head + "title = 12\n" + sphere, 2, "title", "string"},
      {head + "record = \"everything\"\n" + sphere, 2, "record", "\"summary\", \"crossings\" or \"all\""},
      {head + "record = 1\n" + sphere, 2, "record", "string"},
      {head + "percentiles = \"midpoint\"\n" + sphere, 2, "percentiles", "\"nearest_rank\" or \"linear\""},
      {"slopes = [\"CUT3.DAT\",\n  \"nothing/*.DAT\"]\n" + sphere, 2, "slopes", "matches no slope file"},
      {"slopes = [\"cuts/folder.DAT\"]\n" + sphere, 1, "slopes", "matches no slope file"},
      {"slopes = []\n" + sphere, 1, "slopes", "at least one"},
      {sphere, 1, "slopes", "missing"},
      {head, 1, "rock", "missing"},
      {head + "[[rock]]\ndiameter = 2\n", 2, "rock[1].shape", "missing"},
      {head + "[[rock]]\nshape = \"cube\"\ndiameter = 2\n", 3, "rock[1].shape", "sphere, cylinder or disk"},
      {head + sphere + "[[rock]]\nshape = \"sphere\"\n", 5, "rock[2].diameter", "missing"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = []\n", 4, "rock[1].diameter", "at least one"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = [1, -2]\n", 4, "rock[1].diameter", "at least 0.001"},
      // Sizes and throws whose records would lie past the database's ranges (a spin past 1e9 rad/s, a
      // moment of inertia past 1e30, a flight past 1e6 ft): refused here, not called damaged by the report.
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = 1e-6\n", 4, "rock[1].diameter", "at least 0.001"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = 1000.5\n", 4, "rock[1].diameter", "at most 1000"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = 1e6\n", 4, "rock[1].diameter", "at most 1000"},
      {head + "[[rock]]\nshape = \"disk\"\ndiameter = 2\nthickness = 2e3\n", 5, "rock[1].thickness", "at most 1000"},
      {head + "start_velocity = [1, -5001]\n" + sphere, 2, "start_velocity", "at least -5000"},
      {head + "start_velocity = [1e7, 0]\n" + sphere, 2, "start_velocity", "at most 5000"},
      {head + "[[vary]]\ncells = [1]\nroughness = {dist = \"uniform\", min = 0, max = 2e6}\n" + sphere, 4,
       "vary[1].roughness", "at most 1e+06"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = 2\nlength = 4\n", 5, "rock[1].length", "only a cylinder"},
      {head + "[[rock]]\nshape = \"cylinder\"\ndiameter = 2\n", 2, "rock[1].length", "needs a length"},
      {head + "[[rock]]\nshape = \"cylinder\"\ndiameter = 2\nlength = 0.4\n", 5, "rock[1].length", "1..32767"},
      {head + "[[rock]]\nshape = \"disk\"\ndiameter = 2\n", 2, "rock[1].thickness", "needs a thickness"},
      {head + "[[rock]]\nshape = \"disk\"\ndiameter = 2\nthickness = 0\n", 5, "rock[1].thickness", "at least 0.001"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = 2\ndensity = 0\n", 5, "rock[1].density", "1..32767"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = 2\ncolour = \"grey\"\n", 5, "rock[1].colour", "unknown key"},
      {head + "rock = 3\n", 2, "rock", "table"},
      {head + "rocks = 5\nrocks = 6\n" + sphere, 3, "", ""},  // a key given twice: the parser's own message
      {head + "rocks = [\n" + sphere, 3, "", ""},             // a syntax error
      {"[[slope]]\ntoe = 50\n" + sphere, 1, "slope[1].file", "missing"},
      {"[[slope]]\nfile = \"NONE.DAT\"\n" + sphere, 2, "slope[1].file", "matches no slope file"},
      {"[[slope]]\nfile = \"CUT3.DAT\"\ntoe = \"foot\"\n" + sphere, 3, "slope[1].toe", "number"},
      {"[[slope]]\nfile = \"CUT3.DAT\"\ntoe = 60\nditch_edge = 50\n" + sphere, 1, "slope[1].ditch_edge",
       "before the toe"},
      {"[[slope]]\nfile = \"CUT3.DAT\"\ncollectors = [{name = \"f\"}]\n" + sphere, 3, "slope[1].collectors[1].x",
       "missing"},
      {"[[slope]]\nfile = \"CUT3.DAT\"\ncollectors = [{x = 5, role = \"wall\"}]\n" + sphere, 3,
       "slope[1].collectors[1].role", "fence, ditch_edge"},
      {"[[slope]]\nfile = \"CUT3.DAT\"\ncollectors = [{x = 5, height = 2}]\n" + sphere, 3,
       "slope[1].collectors[1].height", "unknown key"},
      {"[[slope]]\nfile = \"CUT3.DAT\"\nwidth = 5\n" + sphere, 3, "slope[1].width", "unknown key"},
      {"[[slope]]\nfile = \"CUT3.DAT\"\n[[slope]]\nfile = \"CUT3.DAT\"\n" + sphere, 3, "slope[2].file", "already"},
      {head + "[fence]\ngamma_tr = 0.9\n" + sphere, 3, "fence.gamma_tr", "at least 1"},
      {head + "[fence]\ngamma_dp = \"medium\"\n" + sphere, 3, "fence.gamma_dp", "\"high\", \"low\""},
      {head + "[fence]\npercentile = 40\n" + sphere, 3, "fence.percentile", "50..100"},
      {head + "[fence]\nfree_border_m = 0.3\n" + sphere, 3, "fence.free_border_m", "at least 0.5"},
      {head + "[fence]\nheight = 3\n" + sphere, 3, "fence.height", "unknown key"},
  };
  for (const Case& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const StudyFileError& e) {
      EXPECT_EQ(e.file(), (folder / "study.toml").string()) << c.text;
      EXPECT_EQ(e.line(), c.line) << c.text << "\n" << e.what();
      EXPECT_EQ(e.key(), c.key) << c.text << "\n" << e.what();
      EXPECT_NE(e.message().find(c.says), std::string::npos) << c.text << "\n" << e.what();
      EXPECT_NE(std::string(e.what()).find("study.toml:" + std::to_string(c.line)), std::string::npos) << e.what();
    }
  }
}

// A [[slope]] table adds its slope and gives it a toe, a ditch edge and named collectors; [fence] sets the
// fence design's choices. The collectors reach the slope's cases with their names and roles.
TEST_F(StudyFileTest, SlopeTablesGiveDesignPositionsAndFenceFactors) {
  const StudySpec s = parse(R"(
slopes = ["cuts/A.DAT"]
[[slope]]
file = "CUT3.DAT"
toe = 60
collectors = [{name = "fence", x = 75, role = "fence"}, {x = 90, role = "ditch_edge"}, 100]
[fence]
percentile = 99
gamma_tr = "high"
gamma_dp = 1.05
free_border_m = 0.75
[[rock]]
shape = "sphere"
diameter = 2
)");
  EXPECT_EQ(s.slopes, (std::vector<std::string>{"CUT3.DAT", "cuts/A.DAT"}));
  ASSERT_EQ(s.designs.size(), 1u);
  const SectionDesign& d = s.designs.at("CUT3.DAT");
  EXPECT_EQ(d.toeX, 60);
  EXPECT_EQ(d.ditchEdgeX, 90);  // the ditch_edge collector's
  ASSERT_EQ(d.collectors.size(), 3u);
  EXPECT_EQ(d.collectors[0].name, "fence");
  EXPECT_EQ(d.collectors[0].role, CollectorRole::Fence);
  EXPECT_EQ(d.collectors[2].x, 100);
  EXPECT_EQ(d.collectors[2].role, CollectorRole::Plain);
  EXPECT_EQ(s.fence.percentile, 99);
  EXPECT_EQ(s.fence.gammaTr, 1.02);
  EXPECT_EQ(s.fence.gammaDp, 1.05);
  EXPECT_EQ(s.fence.gammaVol, 1.10);  // the default: the standard's low-quality value
  EXPECT_EQ(s.fence.freeBorderM, 0.75);

  const std::vector<Case> cases = expandCases(s);
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].design.toeX, 60);
  EXPECT_FALSE(cases[1].design.toeX);
  const CaseSetup set = setUpCase(cases[0], s);
  std::vector<std::string> seen;
  for (const Collector& c : set.collectors)
    seen.push_back(std::to_string(static_cast<int>(c.x)) + " " + c.name + " " + collectorRoleName(c.role) +
                   (c.named ? " named" : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"75 fence fence named", "90  ditch_edge named", "100  plain named",
                                            "120  plain"}));
}

TEST_F(StudyFileTest, AMissingStudyFileIsAStudyFileError) {
  EXPECT_THROW(readStudyFile(folder / "none.toml"), StudyFileError);
}

TEST(RunSeed, IsSeedPlusRunModulo2To24ForAnySeed) {
  struct Case {
    int64_t seed, run;
    uint32_t expected;
  };
  const Case cases[] = {
      {327680, 0, 327680},
      {327680, 3, 327683},
      {(1 << 24) - 1, 1, 0},
      {-1, 0, (1u << 24) - 1},
      {-1, 2, 1},
      {INT64_MAX, 1, static_cast<uint32_t>((INT64_MAX % (1 << 24) + 1) % (1 << 24))},
      {INT64_MIN, 0, static_cast<uint32_t>(((INT64_MIN % (1 << 24)) + (1 << 24)) % (1 << 24))},
  };
  for (const Case& c : cases) EXPECT_EQ(runSeed(c.seed, c.run), c.expected) << c.seed << " + " << c.run;
}

TEST_F(StudyFileTest, CasesAreEveryCombinationInTheStudysOrder) {
  const StudySpec s = parse(R"(
slopes = ["cuts/B.DAT", "CUT3.DAT"]
[[rock]]
shape = "sphere"
diameter = [1, 2]
density = [160, 170]
[[rock]]
shape = "cylinder"
diameter = 2
length = [2, 4]
)");
  const std::vector<Case> cases = expandCases(s);
  ASSERT_EQ(cases.size(), 12u);
  std::vector<std::string> seen;
  for (const Case& c : cases)
    seen.push_back(std::to_string(c.caseId) + " " + c.slope + " " + shapeName(c.rock.shape) + " " +
                   std::to_string(static_cast<int>(c.rock.diameter.value())) + " " +
                   std::to_string(c.rock.cylinderLength) + " " + std::to_string(static_cast<int>(*c.rock.density)));
  const std::vector<std::string> expected = {
      "1 CUT3.DAT sphere 1 0 160",    "2 CUT3.DAT sphere 1 0 170",      "3 CUT3.DAT sphere 2 0 160",
      "4 CUT3.DAT sphere 2 0 170",    "5 CUT3.DAT cylinder 2 2 165",    "6 CUT3.DAT cylinder 2 4 165",
      "7 cuts/B.DAT sphere 1 0 160",  "8 cuts/B.DAT sphere 1 0 170",    "9 cuts/B.DAT sphere 2 0 160",
      "10 cuts/B.DAT sphere 2 0 170", "11 cuts/B.DAT cylinder 2 2 165", "12 cuts/B.DAT cylinder 2 4 165",
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(cases[6].slopePath, folder / "cuts/B.DAT");
}

// The shards of a study together are the whole study, each run once, with the whole study's ids and seeds.
TEST_F(StudyFileTest, ShardsPartitionTheRuns) {
  StudySpec s =
      parse("slopes = [\"CUT3.DAT\"]\nruns = 5\nseed = 16777214\n[[rock]]\nshape = \"sphere\"\ndiameter = 2\n");
  const std::vector<RunTask> whole = planRuns(3, s);
  ASSERT_EQ(whole.size(), 15u);
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(whole[i].runId, static_cast<int64_t>(i) + 1);
    EXPECT_EQ(whole[i].caseIndex, static_cast<int64_t>(i) / 5);
    EXPECT_EQ(whole[i].runIndex, static_cast<int64_t>(i) % 5);
    EXPECT_EQ(whole[i].seed, runSeed(16777214, whole[i].runIndex));
  }
  for (int64_t n : {1, 2, 4, 15, 16}) {
    std::vector<int> count(whole.size() + 1, 0);
    for (int64_t k = 1; k <= n; ++k)
      for (const RunTask& t : planRuns(3, s, Shard{k, n})) {
        EXPECT_EQ((t.runId - 1) % n, k - 1);
        EXPECT_EQ(t.seed, whole[static_cast<size_t>(t.runId - 1)].seed);
        ++count[static_cast<size_t>(t.runId)];
      }
    for (size_t id = 1; id <= whole.size(); ++id) EXPECT_EQ(count[id], 1) << "run " << id << " with " << n << " shards";
  }
}

}  // namespace
}  // namespace rs::study
