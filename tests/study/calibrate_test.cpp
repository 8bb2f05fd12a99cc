// The calibration: its misfit, its file, and a search that finds the coefficients its observations came from.
#include "study/calibrate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "study/case_run.h"
#include "study/cases.h"
#include "study_fixture.h"

namespace rs::study {
namespace {

using rs::test::ScratchFolder;

TEST(Calibrate, KolmogorovSmirnovDistanceOfTwoSamples) {
  struct Case {
    std::vector<double> a, b;
    double d;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{1, 2}, {3, 4}, 1},
      {{1, 2, 3, 4}, {3, 4, 5, 6}, 0.5},
      {{1, 1, 2}, {1, 2, 2}, 1.0 / 3},  // ties step together
  };
  for (Case c : cases) EXPECT_DOUBLE_EQ(ksDistance(c.a, c.b), c.d);
}

const char* studyPart =
    "rocks = 40\nsample = \"rock\"\nstart_velocity = [{dist = \"uniform\", min = 0.5, max = 3}, 0]\n"
    "[[section]]\nname = \"cut\"\nface_height = 40\nface_ratio = 0.25\ncatchment_width = 60\n"
    "[[rock]]\nshape = \"sphere\"\ndiameter = {dist = \"choice\", values = [1, 2]}\n";

TEST(Calibrate, FindsTheCoefficientsItsObservationsWereMadeWith) {
  ScratchFolder folder;
  // The observations: the study's own stopping distances from the toe, with the catchment at 0.8 / 0.3.
  const CalibrationSpec probe = [&] {
    folder.write("probe.toml", std::string(studyPart) +
                                   "[calibrate]\ncells = [2]\nnormal = [0.3, 0.3]\n"
                                   "tangential = [0.8, 0.8]\nobserved = [0, 1]\n");
    return readCalibrationFile(folder / "probe.toml");
  }();
  StudySpec truth = probe.study;
  VaryTable hidden;
  hidden.cells = {2};
  hidden.tangential = Distribution::fixed(0.8);
  hidden.normal = Distribution::fixed(0.3);
  truth.vary.push_back(hidden);
  std::ostringstream observed;
  observed.precision(17);
  const std::vector<Case> cases = expandCases(truth);
  const CaseSetup setup = setUpCase(cases.at(0), truth);
  ASSERT_TRUE(setup.design.has_value());
  for (const StopRow& s : runCase(setup, planRuns(1, truth)[0]).stops) observed << s.x - *setup.design->toeX << "\n";
  folder.write("observed.txt", "# distances from the toe, ft\n" + observed.str());
  folder.write("c.toml", std::string(studyPart) +
                             "[calibrate]\ncells = [2]\ntangential = [0.6, 1]\nnormal = [0.1, 0.5]\n"
                             "observed_file = \"observed.txt\"\ngrid = 5\nrefine = 1\n");
  const CalibrationSpec plan = readCalibrationFile(folder / "c.toml");
  ASSERT_EQ(plan.observations.size(), 1u);
  ASSERT_EQ(plan.observations[0].observed.size(), 40u);
  const CalibrationResult r = calibrate(plan, 3);
  ASSERT_FALSE(r.evaluated.empty());
  const CalibrationPoint& best = r.evaluated.front();
  EXPECT_EQ(best.misfit, 0);  // the same rocks on the same paths
  EXPECT_NEAR(best.value[1], 0.8, 1e-12);
  EXPECT_NEAR(best.value[2], 0.3, 1e-12);
  EXPECT_EQ(r.simulatedRocks, 40);
  EXPECT_GT(r.evaluated.back().misfit, r.critical);  // the search tells a poor set from a good one
  std::ostringstream report;
  writeCalibrationReport(plan, r, report);
  EXPECT_NE(report.str().find("lie within the observations' noise; among them:"), std::string::npos) << report.str();

  // The same observations as a retention curve: the fractions stopped within 10, 20 and 30 ft.
  std::vector<double> sorted = plan.observations[0].observed;
  std::sort(sorted.begin(), sorted.end());
  std::string curve = "retention = [";
  for (double x : {10.0, 20.0, 30.0}) {
    std::ostringstream point;
    point.precision(17);
    point << "[" << x << ", "
          << static_cast<double>(std::upper_bound(sorted.begin(), sorted.end(), x) - sorted.begin()) / 40 << "], ";
    curve += point.str();
  }
  curve += "]\nretention_rocks = 40\n";
  // The W95 predicted on another study: here the study itself, so it is each set's own.
  folder.write("same.toml", studyPart);
  folder.write("r.toml", std::string(studyPart) +
                             "[calibrate]\ncells = [2]\ntangential = [0.6, 1]\nnormal = [0.1, 0.5]\n" + curve +
                             "grid = 5\nrefine = 0\npredict = \"same.toml\"\n");
  const CalibrationSpec byCurve = readCalibrationFile(folder / "r.toml");
  const CalibrationResult rc = calibrate(byCurve, 3);
  EXPECT_EQ(rc.evaluated.size(), 25u);
  EXPECT_EQ(rc.evaluated.front().misfit, 0);
  const auto truthSet = std::find_if(rc.evaluated.begin(), rc.evaluated.end(), [](const CalibrationPoint& p) {
    return std::fabs(p.value[1] - 0.8) < 1e-9 && std::fabs(p.value[2] - 0.3) < 1e-9;
  });
  ASSERT_NE(truthSet, rc.evaluated.end());
  EXPECT_EQ(truthSet->misfit, 0);
  EXPECT_DOUBLE_EQ(rc.critical, 1.36 * std::sqrt(80.0 / 1600));
  for (const CalibrationPoint& p : rc.evaluated) {
    EXPECT_EQ(p.w95Elsewhere.has_value(), p.misfit <= rc.critical);
    if (p.w95Elsewhere) {
      EXPECT_EQ(*p.w95Elsewhere, p.w95);
    }
  }
}

TEST(Calibrate, MaterialsAndPartsChooseEachSectionsOwnCells) {
  ScratchFolder folder;
  // A benched cut (face, bench, face, catchment) and a plain one (face, catchment), and a slope file.
  folder.write("THREE.DAT", rs::test::threeCellSlope);
  const std::string study =
      "slopes = [\"THREE.DAT\"]\nrocks = 5\n[[section]]\nname = \"plain\"\nface_height = 40\nface_ratio = 0.25\n"
      "catchment_width = 30\n[[section]]\nname = \"benched\"\nface_height = 40\nface_ratio = 0.25\n"
      "catchment_width = 30\nbenches = [{height = 20, width = 10}]\n"
      "[[rock]]\nshape = \"sphere\"\ndiameter = 1\n[calibrate]\nnormal = [0.1, 0.5]\nobserved = [1, 2]\n";
  struct Case {
    const char* target;
    std::vector<std::vector<int>> cells;  // of each case: the file, the plain cut, the benched cut
  };
  const Case cases[] = {
      {"material = \"hard rock\"", {{}, {1}, {1, 3}}},
      {"material = [\"gravel\", \"soil\"]", {{}, {2}, {2, 4}}},
      {"part = \"catchment\"", {{}, {2}, {4}}},
      {"part = [\"bench\", \"face\"]", {{}, {1}, {1, 2, 3}}},
      {"cells = [2]", {{2}, {2}, {2}}},
      {"cells = {\"THREE.DAT\" = [3, 1]}", {{3, 1}, {}, {}}},
  };
  for (const Case& c : cases) {
    folder.write("c.toml", study + c.target + "\n");
    const CalibrationSpec plan = readCalibrationFile(folder / "c.toml");
    std::vector<std::vector<int>> got;
    for (const study::Case& k : expandCases(plan.study)) got.push_back(calibratedCells(plan, k, plan.study));
    EXPECT_EQ(got, c.cells) << c.target;
  }
}

TEST(Calibrate, ObservationsPerSlopeAreFittedTogether) {
  ScratchFolder folder;
  // Two cuts whose soil catchments (cell 2) are in truth 0.8 / 0.3, observed with rocks of their own.
  const std::string sections =
      "[[section]]\nname = \"cut\"\nface_height = [40, 60]\nface_ratio = 0.25\ncatchment_width = 60\n";
  const std::string rocks =
      "rocks = 30\nsample = \"rock\"\nstart_velocity = [{dist = \"uniform\", min = 0.5, max = 3}, 0]\n"
      "[[rock]]\nshape = \"sphere\"\ndiameter = {dist = \"choice\", values = [1, 2]}\n";
  folder.write("truth.toml", rocks + sections +
                                 "[[material]]\nname = \"soil\"\nroughness = 0.5\n"
                                 "tangential = 0.8\nnormal = 0.3\n");
  const StudySpec truth = readStudyFile(folder / "truth.toml");
  std::string observations;
  for (const Case& c : expandCases(truth)) {
    const CaseSetup setup = setUpCase(c, truth);
    std::ostringstream list;
    list.precision(17);
    for (const StopRow& s : runCase(setup, planRuns(2, truth)[static_cast<size_t>(c.caseId - 1)]).stops)
      list << s.x - *setup.design->toeX << ", ";
    observations += "[[calibrate.observations]]\nslope = \"" + c.slope + "\"\nobserved = [" + list.str() + "]\n";
  }
  folder.write("c.toml", rocks + sections +
                             "[calibrate]\nmaterial = \"soil\"\ntangential = [0.6, 1]\nnormal = [0.1, 0.5]\n"
                             "grid = 5\nrefine = 0\n" +
                             observations);
  const CalibrationSpec plan = readCalibrationFile(folder / "c.toml");
  ASSERT_EQ(plan.observations.size(), 2u);
  EXPECT_EQ(plan.observations[1].slope, "cut face_height=60");
  const CalibrationResult r = calibrate(plan, 3);
  ASSERT_EQ(r.evaluated.size(), 25u);
  const CalibrationPoint& best = r.evaluated.front();
  EXPECT_EQ(best.misfit, 0);
  EXPECT_NEAR(best.value[1], 0.8, 1e-12);
  EXPECT_NEAR(best.value[2], 0.3, 1e-12);
  ASSERT_EQ(r.criticals.size(), 2u);
  EXPECT_DOUBLE_EQ(r.criticals[0], 1.36 * std::sqrt(60.0 / 900));
  EXPECT_EQ(r.critical, 1);
  EXPECT_EQ(r.simulatedRocks, 60);
  // A set's misfit is its worse slope's distance over that slope's noise.
  for (const CalibrationPoint& p : r.evaluated) {
    ASSERT_EQ(p.misfits.size(), 2u);
    EXPECT_DOUBLE_EQ(p.misfit, std::max(p.misfits[0] / r.criticals[0], p.misfits[1] / r.criticals[1]));
  }
  EXPECT_GT(r.evaluated.back().misfit, 1);
  std::ostringstream report;
  writeCalibrationReport(plan, r, report);
  EXPECT_NE(report.str().find("cut face_height=40: 30 observed stopping distances"), std::string::npos) << report.str();
}

TEST(Calibrate, RetentionDistanceIsTheLargestGapOfTheFractions) {
  const std::vector<double> sorted = {1, 2, 3, 4};
  EXPECT_DOUBLE_EQ(retentionDistance({{2, 0.5}, {4, 1}}, sorted), 0);
  EXPECT_DOUBLE_EQ(retentionDistance({{0.5, 0.2}, {3, 0.5}}, sorted), 0.25);
  EXPECT_DOUBLE_EQ(retentionDistance({{10, 0.9}}, sorted), 0.1);
}

TEST(Calibrate, FaultsOfTheFileNameTheKey) {
  ScratchFolder folder;
  struct Case {
    const char* calibrate;
    const char* fault;
  };
  const Case cases[] = {
      {"", "calibrate: missing: a calibration file needs a [calibrate] table"},
      {"[calibrate]\nnormal = [0.1, 0.5]\nobserved = [1, 2]\n", "calibrate.cells: missing (or material, or part)"},
      {"[calibrate]\ncells = [2]\nmaterial = \"soil\"\nnormal = [0.1, 0.5]\nobserved = [1, 2]\n",
       "calibrate: give one of cells, material and part"},
      {"[calibrate]\npart = \"ditch\"\nnormal = [0.1, 0.5]\nobserved = [1, 2]\n",
       "calibrate.part: \"ditch\" is no part of a section (face, bench, catchment, foreslope, road)"},
      {"[calibrate]\nmaterial = \"asphalt\"\nnormal = [0.1, 0.5]\nobserved = [1, 2]\n",
       "calibrate: no slope of the study has such cells"},
      {"[calibrate]\ncells = {\"fill\" = [2]}\nnormal = [0.1, 0.5]\nobserved = [1, 2]\n",
       "calibrate.cells: \"fill\" is no slope of the study"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\n[[calibrate.observations]]\nslope = \"fill\"\nobserved = [1, 2]\n",
       "calibrate.observations: \"fill\" is no slope of the study"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\n[[calibrate.observations]]\nobserved = [1, 2]\n",
       "calibrate.observations[1].slope: missing: whose observations these are"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\n[[calibrate.observations]]\nslope = \"cut\"\nobserved = [1]\n",
       "calibrate.observations[1].observed: needs at least two observed stopping distances"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\nobserved = [1, 2]\n[[calibrate.observations]]\n"
       "slope = \"cut\"\nobserved = [1, 2]\n",
       "calibrate: give observations for every slope or [[calibrate.observations]] per slope, not both"},
      {"[calibrate]\ncells = [2]\nobserved = [1, 2]\n",
       "calibrate: searches nothing (give roughness, tangential or normal ranges)"},
      {"[calibrate]\ncells = [2]\nnormal = [0.5, 0.1]\nobserved = [1, 2]\n",
       "calibrate.normal: must be 0 <= low <= high <= 1"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\nobserved = [1]\n",
       "calibrate.observed: needs at least two observed stopping distances"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\nobserved = [1, 2]\nsteps = 3\n",
       "calibrate.steps: unknown key (calibrate has cells, material, part, roughness, tangential, normal, observed, "
       "observed_file, retention, retention_rocks, from_x, observations, predict, grid and refine)"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\nretention = [[10, 0.5]]\n",
       "calibrate.retention_rocks: missing: how many rocks the curve was observed with"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\nretention = [[10, 1.5]]\nretention_rocks = 9\n",
       "calibrate.retention: a fraction must lie within 0..1"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\nobserved = [1, 2]\nretention = [[10, 0.5]]\n"
       "retention_rocks = 9\n",
       "calibrate: give observed stopping distances or a retention curve, not both"},
  };
  for (const Case& c : cases) {
    folder.write("c.toml", std::string(studyPart) + c.calibrate);
    std::string fault = "no fault";
    try {
      readCalibrationFile(folder / "c.toml");
    } catch (const StudyFileError& e) {
      fault = e.key() + ": " + e.message();
    }
    EXPECT_EQ(fault, c.fault);
  }
}

}  // namespace
}  // namespace rs::study
