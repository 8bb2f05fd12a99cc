// The calibration: its misfit, its file, and a search that finds the coefficients its observations came from.
#include "study/calibrate.h"

#include <gtest/gtest.h>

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
  const CalibrationSpec spec = readCalibrationFile(folder / "c.toml");
  ASSERT_EQ(spec.observed.size(), 40u);
  const CalibrationResult r = calibrate(spec, 3);
  ASSERT_FALSE(r.evaluated.empty());
  const CalibrationPoint& best = r.evaluated.front();
  EXPECT_EQ(best.misfit, 0);  // the same rocks on the same paths
  EXPECT_NEAR(best.value[1], 0.8, 1e-12);
  EXPECT_NEAR(best.value[2], 0.3, 1e-12);
  EXPECT_EQ(r.simulatedRocks, 40);
  EXPECT_GT(r.evaluated.back().misfit, r.critical);  // the search tells a poor set from a good one
  std::ostringstream report;
  writeCalibrationReport(spec, r, report);
  EXPECT_NE(report.str().find("lie within the observations' noise; among them:"), std::string::npos) << report.str();
}

TEST(Calibrate, FaultsOfTheFileNameTheKey) {
  ScratchFolder folder;
  struct Case {
    const char* calibrate;
    const char* fault;
  };
  const Case cases[] = {
      {"", "calibrate: missing: a calibration file needs a [calibrate] table"},
      {"[calibrate]\nnormal = [0.1, 0.5]\nobserved = [1, 2]\n", "calibrate.cells: missing"},
      {"[calibrate]\ncells = [2]\nobserved = [1, 2]\n",
       "calibrate: searches nothing (give roughness, tangential or normal ranges)"},
      {"[calibrate]\ncells = [2]\nnormal = [0.5, 0.1]\nobserved = [1, 2]\n",
       "calibrate.normal: must be 0 <= low <= high <= 1"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\nobserved = [1]\n",
       "calibrate.observed: needs at least two observed stopping distances"},
      {"[calibrate]\ncells = [2]\nnormal = [0.1, 0.5]\nobserved = [1, 2]\nsteps = 3\n",
       "calibrate.steps: unknown key (calibrate has cells, roughness, tangential, normal, observed, observed_file, "
       "from_x, grid and refine)"},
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
