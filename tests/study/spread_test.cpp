// Studies that draw values: the study file's distributions, runs drawn per run and per rock, a rock re-run
// alone, varied cells, slopes made from sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "study/case_run.h"
#include "study/cases.h"
#include "study/study_file.h"
#include "study_fixture.h"

namespace rs::study {
namespace {

using rs::test::ScratchFolder;
using T = DrawnValue::Target;

class SpreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("THREE.DAT", rs::test::threeCellSlope);
    folder.write("DITCH.DAT",
                 "6,150,121,125\r\n1,1,.85,.3,0,120,40,80\r\n2,1.5,.8,.3,40,80,70,60\r\n3,1,.85,.3,70,60,120,10\r\n"
                 "4,.5,.8,.25,120,10,150,0\r\n5,.5,.75,.2,150,0,170,0\r\n6,1,.8,.25,170,0,190,8\r\n\"DITCH\"\r\n");
  }

  std::vector<CaseSetup> setUp(const std::string& text) {
    study = parseStudy(text, folder / "s.toml");
    std::vector<CaseSetup> out;
    for (const Case& c : expandCases(study)) out.push_back(setUpCase(c, study));
    return out;
  }

  std::string faultOf(const std::string& text) {
    try {
      setUp(text);
    } catch (const StudyFileError& e) {
      return e.key() + ": " + e.message();
    }
    return "no fault";
  }

  ScratchFolder folder;
  StudySpec study;
};

// The rows of one rock of a record.
struct RockRows {
  std::vector<std::tuple<double, double, double, double, double>> passes;
  std::vector<std::pair<bool, double>> stops;
  std::vector<std::pair<double, double>> paths;
  std::vector<std::tuple<int, int, bool, double>> draws;
  bool operator==(const RockRows&) const = default;
};

RockRows rowsOf(const RunRecord& r, int64_t rock) {
  RockRows out;
  for (const PassRow& p : r.passes)
    if (p.rock == rock) out.passes.emplace_back(p.collectorX, p.speed, p.bounceHeight, p.spin, p.kineticEnergy);
  for (const StopRow& s : r.stops)
    if (s.rock == rock) out.stops.emplace_back(s.left, s.x);
  for (const PathPoint& p : r.paths)
    if (p.rock == rock) out.paths.emplace_back(p.x, p.y);
  for (const DrawRow& d : r.draws)
    if (d.rock == rock) out.draws.emplace_back(static_cast<int>(d.target), d.cell, d.seed, d.value);
  return out;
}

double drawn(const RunRecord& r, int64_t rock, T target) {
  for (const DrawRow& d : r.draws)
    if (d.rock == rock && !d.seed && d.target == target) return d.value;
  ADD_FAILURE() << "no draw for rock " << rock;
  return 0;
}

TEST_F(SpreadTest, DistributionsAreReadWhereNumbersStand) {
  const auto cases = setUp(R"(
slopes = ["THREE.DAT"]
sample = "rock"
start_velocity = [{dist = "uniform", min = 0.5, max = 3}, 0]
start_y = {dist = "normal", mean = 104, sd = 1, min = 101, max = 108}
[[vary]]
cells = [2, 3]
normal = {dist = "lognormal", median = 0.3, sigma = 0.1, max = 0.6}
sample = "run"
[[rock]]
shape = "cylinder"
diameter = [2, {dist = "choice", values = [1, 2, 3]}]
length = {dist = "uniform", min = 2, max = 5}
density = {dist = "choice", values = [150, 165], weights = [1, 3]}
sample = "run"
)");
  ASSERT_EQ(cases.size(), 2u);
  const Case& c = cases[1].source;
  std::vector<std::string> names;
  for (const DrawnValue& d : c.draws) names.push_back(d.name + (d.sample == Sample::Rock ? " rock" : " run"));
  EXPECT_EQ(names, (std::vector<std::string>{"diameter_ft run", "length_ft run", "density_pcf run", "start_vx_fps rock",
                                             "start_y_ft rock", "cell2.normal run", "cell3.normal run"}));
  EXPECT_TRUE(c.perRock());
  // The cases table shows a drawn dimension's centre.
  EXPECT_EQ(c.rock.diameter.value(), 2.0f);
  EXPECT_EQ(c.rock.cylinderLength, 4);  // 3.5, half to even
  EXPECT_EQ(static_cast<int>(*c.rock.density), 161);
  EXPECT_EQ(cases[0].source.draws.front().name, "length_ft");
  EXPECT_EQ(c.spreadText().substr(0, 50), "diameter_ft: choice 1 w 1, 2 w 1, 3 w 1 per run; l");
}

TEST_F(SpreadTest, FaultsNameTheKey) {
  const std::string head = "slopes = [\"THREE.DAT\"]\n";
  const std::string rock = "[[rock]]\nshape = \"sphere\"\ndiameter = 1\n";
  struct Case {
    std::string text;
    const char* fault;
  };
  const Case cases[] = {
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = {dist = \"normal\", mean = 1, sd = 0.5}\n",
       "rock[1].diameter: every value must be at least 0.001 (give the distribution a min)"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = {dist = \"beta\", min = 1, max = 2}\n",
       "rock[1].diameter.dist: must be uniform, normal, lognormal or choice, not \"beta\""},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = {dist = \"uniform\", min = 1}\n",
       "rock[1].diameter.max: missing"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = {dist = \"uniform\", min = 1, max = 2, sd = 3}\n",
       "rock[1].diameter.sd: unknown key (a uniform distribution has min, max)"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = {min = 1, max = 2}\n",
       "rock[1].diameter: a table here is a distribution and needs dist (uniform, normal, lognormal or choice)"},
      {head + "[[rock]]\nshape = \"sphere\"\ndiameter = 1\ndensity = {dist = \"uniform\", min = 0, max = 100}\n",
       "rock[1].density: every value must be above 0.5"},
      {head + "sample = \"stone\"\n" + rock, "sample: must be run or rock, not \"stone\""},
      {head + "[[vary]]\ncells = [1]\n" + rock, "vary[1]: varies nothing (give roughness, tangential or normal)"},
      {head + "[[vary]]\ncells = [1]\ntangential = {dist = \"uniform\", min = 0.5, max = 1.5}\n" + rock,
       "vary[1].tangential: every value must be at most 1"},
      {head +
           "[[vary]]\ncells = [1, 2]\nnormal = {dist = \"uniform\", min = 0.1, max = 0.2}\n[[vary]]\ncells = 2\n"
           "normal = {dist = \"uniform\", min = 0.1, max = 0.2}\n" +
           rock,
       "vary: cell 2's normal is varied by two tables"},
      {head + "[[vary]]\ncells = [4]\nnormal = {dist = \"uniform\", min = 0.1, max = 0.2}\n" + rock,
       "vary: cell 4 is beyond the 3 cells of THREE.DAT"},
      {"[[rock]]\nshape = \"sphere\"\ndiameter = 1\n",
       "slopes: missing: the study needs at least one slope file or [[section]] table"},
  };
  for (const Case& c : cases) EXPECT_EQ(faultOf(c.text), c.fault) << c.text;
}

TEST_F(SpreadTest, ARunDrawnPerRunIsTheRunOfItsValues) {
  // The drawn diameter, push and coefficient of run 3 make the same run as a case that fixes them.
  const auto drawnCases = setUp(R"(
slopes = ["DITCH.DAT"]
rocks = 40
runs = 4
start_velocity = [{dist = "uniform", min = 0.5, max = 3}, -1]
[[vary]]
cells = 4
tangential = {dist = "uniform", min = 0.7, max = 0.9}
[[rock]]
shape = "sphere"
diameter = {dist = "lognormal", median = 2, sigma = 0.4, min = 0.5, max = 6}
)");
  const RunTask task = planRuns(1, study)[3];
  const RunRecord r = runCase(drawnCases[0], task);
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.draws.size(), 3u);
  const double d = drawn(r, 0, T::Diameter), vx = drawn(r, 0, T::StartVX), t4 = drawn(r, 0, T::Tangential);
  EXPECT_TRUE(r.analysis.has_value());

  char slope[400];
  std::snprintf(slope, sizeof slope,
                "6,150,121,125\r\n1,1,.85,.3,0,120,40,80\r\n2,1.5,.8,.3,40,80,70,60\r\n3,1,.85,.3,70,60,120,10\r\n"
                "4,.5,%.9g,.25,120,10,150,0\r\n5,.5,.75,.2,150,0,170,0\r\n6,1,.8,.25,170,0,190,8\r\n\"DITCH\"\r\n",
                t4);
  folder.write("FIXED.DAT", slope);
  char text[300];
  std::snprintf(text, sizeof text,
                "slopes = [\"FIXED.DAT\"]\nrocks = 40\nruns = 4\nstart_velocity = [%.9g, -1]\n[[rock]]\nshape = "
                "\"sphere\"\ndiameter = %.9g\n",
                vx, d);
  const auto fixedCases = setUp(text);
  const RunRecord f = runCase(fixedCases[0], planRuns(1, study)[3]);
  ASSERT_TRUE(fixedCases[0].source.draws.empty());
  EXPECT_EQ(rowsOf(f, 7).stops, rowsOf(r, 7).stops);
  for (int64_t k = 1; k <= 40; ++k) EXPECT_EQ(rowsOf(f, k).passes, rowsOf(r, k).passes) << k;
  EXPECT_EQ(f.analysis->passCount, r.analysis->passCount);
  EXPECT_EQ(f.analysis->speedMax, r.analysis->speedMax);
}

TEST_F(SpreadTest, EachRockDrawnPerRockRerunsAloneToItsRow) {
  const auto cases = setUp(R"(
slopes = ["DITCH.DAT"]
rocks = 30
runs = 3
sample = "rock"
trajectories = 30
start_velocity = [{dist = "uniform", min = 0.5, max = 3}, 0]
[[rock]]
shape = "sphere"
diameter = {dist = "choice", values = [1, 2, 3]}
)");
  const CaseSetup& c = cases[0];
  const RunTask task = planRuns(1, study)[0];  // run 0: its paths are kept
  const RunRecord run = runCase(c, task);
  ASSERT_FALSE(run.error);
  ASSERT_TRUE(run.analysis.has_value());
  EXPECT_GT(run.analysis->passCount, 0);
  EXPECT_EQ(run.rocksReleased, 30);
  ASSERT_EQ(run.stops.size(), 30u);
  std::set<double> sizes, pushes;
  std::set<double> seeds;
  for (int64_t k = 1; k <= 30; ++k) {
    const RockRows rows = rowsOf(run, k);
    ASSERT_EQ(rows.draws.size(), 3u) << k;  // diameter, push, generator state
    sizes.insert(drawn(run, k, T::Diameter));
    pushes.insert(drawn(run, k, T::StartVX));
    seeds.insert(std::get<3>(rows.draws.back()));
    EXPECT_FALSE(rows.paths.empty());
    EXPECT_EQ(rowsOf(runRock(c, task, k), k), rows) << k;
  }
  EXPECT_EQ(sizes, (std::set<double>{1, 2, 3}));
  EXPECT_EQ(pushes.size(), 30u);
  EXPECT_EQ(seeds.size(), 30u);
  for (double v : pushes) EXPECT_TRUE(v >= 0.5 && v < 3);
  // Another run of the same case draws other values.
  const RunRecord other = runCase(c, planRuns(1, study)[1]);
  EXPECT_NE(drawn(other, 5, T::StartVX), drawn(run, 5, T::StartVX));
}

TEST_F(SpreadTest, APerRockRunGathersItsRocksMeasurementsAsOneRunWould) {
  // Without roughness the generator moves nothing: rocks alone with the run's own values are the run's rocks,
  // and their measurements at the analysis position make the run's figures.
  folder.write("SMOOTH.DAT",
               "3,100,121,131\r\n1,0,.85,.3,0,120,40,80\r\n2,0,.8,.3,40,80,70,60\r\n3,0,.85,.3,70,60,150,40\r\n"
               "\"SMOOTH\"\r\n");
  const std::string rest = "rocks = 10\n[[rock]]\nshape = \"sphere\"\n";
  const auto alone = setUp(
      "slopes = [\"SMOOTH.DAT\"]\nsample = \"rock\"\n"
      "start_velocity = [{dist = \"choice\", values = [1.5]}, 0]\n" +
      rest + "diameter = {dist = \"choice\", values = [2]}\n");
  const RunRecord a = runCase(alone[0], planRuns(1, study)[0]);
  const auto plain = setUp("slopes = [\"SMOOTH.DAT\"]\nstart_velocity = [1.5, 0]\n" + rest + "diameter = 2\n");
  const RunRecord p = runCase(plain[0], planRuns(1, study)[0]);
  ASSERT_FALSE(a.error);
  ASSERT_FALSE(p.error);
  for (int64_t k = 1; k <= 10; ++k) ASSERT_EQ(rowsOf(a, k).passes, rowsOf(p, k).passes) << k;
  ASSERT_TRUE(a.analysis && p.analysis);
  ASSERT_GT(p.analysis->passCount, 1);
  const AnalysisFigures &x = *a.analysis, &y = *p.analysis;
  EXPECT_EQ(x.passCount, y.passCount);
  EXPECT_EQ(x.speedMax, y.speedMax);
  EXPECT_EQ(x.speedMin, y.speedMin);
  EXPECT_EQ(x.averageSpeed, y.averageSpeed);
  EXPECT_EQ(x.speedDeviation, y.speedDeviation);
  EXPECT_EQ(x.heightMax, y.heightMax);
  EXPECT_EQ(x.averageHeight, y.averageHeight);
  EXPECT_EQ(x.kineticEnergyMax, y.kineticEnergyMax);
  EXPECT_EQ(x.spinAtSpeedMax, y.spinAtSpeedMax);
  EXPECT_EQ(a.analysisBelowSurface, p.analysisBelowSurface);
}

TEST_F(SpreadTest, ARockAloneStartsWhereItWouldInItsRun) {
  // A per-rock case without a drawn height: rock K of N starts at startYLow + K (startYHigh - startYLow) / N.
  const auto cases = setUp(
      "slopes = [\"THREE.DAT\"]\nrocks = 5\nsample = \"rock\"\n[[rock]]\nshape = \"sphere\"\n"
      "diameter = {dist = \"uniform\", min = 1, max = 1}\n");
  for (int64_t k = 1; k <= 5; ++k) {
    Simulation sim;
    std::vector<DrawRow> draws;
    setUpDrawn(cases[0], planRuns(1, study)[0], k, sim, draws);
    EXPECT_EQ(static_cast<double>(Ext(static_cast<int>(sim.slope.startYLow)) + Ext(sim.settings.startYStep)),
              105.0 + static_cast<double>(k))
        << k;
    EXPECT_EQ(static_cast<int>(sim.settings.rockCount), 1);
  }
}

TEST_F(SpreadTest, SectionsJoinTheSlopesWithTheirGeometry) {
  const auto cases = setUp(R"(
slopes = ["THREE.DAT"]
[[section]]
name = "cut"
face_height = [40, 60]
face_ratio = 0.25
catchment_width = 30
[[rock]]
shape = "sphere"
diameter = 1
)");
  ASSERT_EQ(cases.size(), 3u);
  EXPECT_EQ(cases[1].source.slope, "cut face_height=40");
  ASSERT_TRUE(cases[2].design.has_value());
  EXPECT_EQ(cases[2].design->toeX, 15);
  EXPECT_EQ(cases[2].design->ditchEdgeX, 45);
  EXPECT_FALSE(cases[2].setupError.has_value());
  EXPECT_EQ(static_cast<int>(cases[2].sim.slope.cellCount), 2);
  EXPECT_EQ(cases[2].sim.slope.location, "CUT FACE_HEIGHT=60");
  EXPECT_FALSE(cases[0].design.has_value());
  const RunRecord r = runCase(cases[2], planRuns(3, study)[2]);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.stops.size(), 100u);
}

TEST(SpreadExample, TheCatchmentGridIsFortyFiveCutsOfMixedRocksPushedPerRock) {
  const StudySpec s =
      readStudyFile(std::filesystem::path(ROCKSIM_SOURCE_DIR) / "examples" / "studies" / "catchment_grid.toml");
  const std::vector<Case> cases = expandCases(s);
  ASSERT_EQ(cases.size(), 45u);
  std::set<std::pair<int, int>> toes;
  for (const Case& c : cases) {
    ASSERT_EQ(c.draws.size(), 2u);
    EXPECT_EQ(c.draws[0].dist.describe(), "choice 1 w 1, 2 w 1, 3 w 1");
    EXPECT_EQ(c.draws[1].dist.describe(), "uniform 0.5..3");
    EXPECT_TRUE(c.perRock());
    const GeneratedSlope& g = s.sections.at(*c.section);
    toes.insert({static_cast<int>(g.design.toeX.value_or(0)), g.file.startYLower});
  }
  // Five face ratios at three heights: 1 ft (vertical), 10, 20, 30, 40 ft at 40 ft high, and so on.
  EXPECT_EQ(toes.size(), 15u);
  EXPECT_TRUE(toes.count({80, 81}));
}

}  // namespace
}  // namespace rs::study
