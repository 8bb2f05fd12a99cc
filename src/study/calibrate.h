#pragma once
// Searching the coefficients of some cells for the values whose stopping places match observed ones.
//
// A calibration file is a study file (its slopes, rocks, runs and draws) with a [calibrate] table:
//
//   [calibrate]
//   cells = [2]                      # the cells whose coefficients are searched, the same on every slope; or
//   cells = {"DITCH.DAT" = [4, 5], "ROAD.DAT" = [2]}  # each slope's own cells (by the slope's name); or
//   material = "soil"                # the cells of each generated section made of these materials (a name
//                                    # or a list), or
//   part = "catchment"               # its cells of these parts (face, bench, catchment, foreslope, road)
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
//   [[calibrate.observations]]       # instead of observed/retention above: the observations of one slope
//   slope = "cut face_height=40"     # the slope's name, as the cases table has it
//   observed = [...]                 # or observed_file, or retention with retention_rocks; from_x
//
// The misfit of a set of coefficients is the Kolmogorov–Smirnov distance between the observed distances and
// those of every rock of the study run with the set (a rock that left the slope counts at the slope's end);
// against a retention curve, the largest difference between its fractions and the simulated ones at its
// distances. With observations per slope, each is set against the rocks of its slope's cases only, and the
// misfit is the largest of their distances, each divided by its own critical distance: a set is consistent
// with all of them when it is at most 1.
// The grid is searched first; each refinement round searches a grid of three values per coefficient, at half
// the previous spacing, around the best set so far. The sets consistent with the observations are those
// whose misfit is below the two-sample critical distance at the 5 % level, 1.36 √((n + m) / (n m)).
#include <filesystem>
#include <map>
#include <ostream>
#include <vector>

#include "study/cases.h"
#include "study/study_file.h"

namespace rs::study {

// Observed stopping places (or a retention curve) of one slope, or of every slope when `slope` is empty.
struct Observations {
  std::string slope;
  std::vector<double> observed;
  std::vector<std::pair<double, double>> retention;  // (ft, fraction stopped within), instead of `observed`
  int64_t retentionRocks = 0;                        // the rocks the curve was observed with
  std::optional<double> fromX;
  int64_t rocks() const { return retention.empty() ? static_cast<int64_t>(observed.size()) : retentionRocks; }
};

struct CalibrationSpec {
  StudySpec study;
  // The cells searched: the same on every slope (`cells`), each slope's own (`slopeCells`), or those of
  // generated sections by material or part.
  std::vector<int> cells;
  std::map<std::string, std::vector<int>> slopeCells;
  std::vector<std::string> materials, parts;
  // Ranges of roughness, tangential, normal (a coefficient not searched has none).
  std::optional<std::pair<double, double>> range[3];
  std::vector<Observations> observations;  // one with no slope, or one per slope
  std::optional<StudySpec> predict;        // another study (its slopes with the same cells) to predict W95 on
  std::string predictName;
  int grid = 5;
  int refine = 3;
};

struct CalibrationPoint {
  double value[3] = {0, 0, 0};         // the searched coefficients (the others unused)
  double misfit = 0;                   // Kolmogorov–Smirnov distance (per slope: the largest over critical)
  std::vector<double> misfits;         // each observations' own distance
  double w95 = 0;                      // ft: the distance from the reference that 95 % of the rocks stop within
  std::optional<double> w95Elsewhere;  // ft: the same on the `predict` study (for the consistent sets)
};

struct CalibrationResult {
  std::vector<CalibrationPoint> evaluated;  // every set tried, best first
  double critical = 0;                      // the misfit of the observations' own noise (1 per slope)
  std::vector<double> criticals;            // each observations' critical distance
  int64_t simulatedRocks = 0;               // rocks per set
};

// Reads a calibration file. Throws StudyFileError.
CalibrationSpec readCalibrationFile(const std::filesystem::path& file);

// The Kolmogorov–Smirnov distance between two samples (each sorted in place).
double ksDistance(std::vector<double>& a, std::vector<double>& b);
// The largest difference between a retention curve and the fraction of `sorted` at or below each distance.
double retentionDistance(const std::vector<std::pair<double, double>>& curve, const std::vector<double>& sorted);

// The cells of case `c` of `study` whose coefficients the calibration searches.
std::vector<int> calibratedCells(const CalibrationSpec& plan, const Case& c, const StudySpec& study);

// The search, on `jobs` threads.
CalibrationResult calibrate(const CalibrationSpec& plan, int jobs);

// The report: the best sets, the sets consistent with the observations, the range of each coefficient
// among them and the spread of W95 they predict.
void writeCalibrationReport(const CalibrationSpec& plan, const CalibrationResult& result, std::ostream& out);

}  // namespace rs::study
