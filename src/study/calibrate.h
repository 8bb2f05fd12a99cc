#pragma once
// Searching the coefficients of some cells for the values whose stopping places match observed ones.
//
// A calibration file is a study file (its slopes, rocks, runs and draws) with a [calibrate] table:
//
//   [calibrate]
//   cells = [2]                      # the cells whose coefficients are searched (every slope of the study)
//   normal = [0.1, 0.5]              # the range of each searched coefficient (at least one)
//   tangential = [0.6, 0.95]
//   roughness = [0.2, 1.5]
//   observed = [12.5, 14, 20.1]      # observed stopping places, ft from the toe (or `observed_file`)
//   observed_file = "stops.txt"      # one number a line, relative to the file
//   retention = [[10, 0.5], [20, 0.9]]  # or a retention curve: the fraction stopped within each distance,
//   retention_rocks = 120            # from this many observed rocks
//   from_x = 40                      # ft: the x the distances count from (default: a section's toe, else 0)
//   predict = "other.toml"           # optional: a study file whose W95 (from each section's toe, else x = 0)
//                                    # each consistent set predicts
//   grid = 5                         # values per coefficient of the first grid (default 5)
//   refine = 3                       # rounds of the local refinement (default 3)
//
// The misfit of a set of coefficients is the Kolmogorov–Smirnov distance between the observed distances and
// those of every rock of the study run with the set (a rock that left the slope counts at the slope's end);
// against a retention curve, the largest difference between its fractions and the simulated ones at its
// distances.
// The grid is searched first; each refinement round searches a grid of three values per coefficient, at half
// the previous spacing, around the best set so far. The sets consistent with the observations are those
// whose misfit is below the two-sample critical distance at the 5 % level, 1.36 √((n + m) / (n m)).
#include <filesystem>
#include <ostream>
#include <vector>

#include "study/study_file.h"

namespace rs::study {

struct CalibrationSpec {
  StudySpec study;
  std::vector<int> cells;
  // Ranges of roughness, tangential, normal (a coefficient not searched has none).
  std::optional<std::pair<double, double>> range[3];
  std::vector<double> observed;
  std::vector<std::pair<double, double>> retention;  // (ft, fraction stopped within), instead of `observed`
  int64_t retentionRocks = 0;                        // the rocks the curve was observed with
  std::optional<double> fromX;
  std::optional<StudySpec> predict;  // another study (its slopes with the same cells) to predict W95 on
  std::string predictName;
  int grid = 5;
  int refine = 3;
};

struct CalibrationPoint {
  double value[3] = {0, 0, 0};         // the searched coefficients (the others unused)
  double misfit = 0;                   // Kolmogorov–Smirnov distance
  double w95 = 0;                      // ft: the distance from the reference that 95 % of the rocks stop within
  std::optional<double> w95Elsewhere;  // ft: the same on the `predict` study (for the consistent sets)
};

struct CalibrationResult {
  std::vector<CalibrationPoint> evaluated;  // every set tried, best first
  double critical = 0;                      // the misfit of the observations' own noise
  int64_t simulatedRocks = 0;               // rocks per set
};

// Reads a calibration file. Throws StudyFileError.
CalibrationSpec readCalibrationFile(const std::filesystem::path& file);

// The Kolmogorov–Smirnov distance between two samples (each sorted in place).
double ksDistance(std::vector<double>& a, std::vector<double>& b);
// The largest difference between a retention curve and the fraction of `sorted` at or below each distance.
double retentionDistance(const std::vector<std::pair<double, double>>& curve, const std::vector<double>& sorted);

// The search, on `jobs` threads.
CalibrationResult calibrate(const CalibrationSpec& plan, int jobs);

// The report: the best sets, the sets consistent with the observations, the range of each coefficient
// among them and the spread of W95 they predict.
void writeCalibrationReport(const CalibrationSpec& plan, const CalibrationResult& result, std::ostream& out);

}  // namespace rs::study
