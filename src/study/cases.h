#pragma once
// The cases of a study and the runs they make.
//
// A case is one slope with one rock: every combination of the study's slopes (in their sorted order) and the
// values of each [[rock]] table (tables in file order; within a table diameter, then thickness or length,
// then density). Case c (0-based) has case_id c + 1. Its runs r = 0 .. runs - 1 are the study's runs
// i = c × runs + r in the study's order, with run_id i + 1; run r starts the generator at (seed + r) mod 2^24.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/run.h"
#include "engine/run_setup.h"
#include "engine/simulation.h"
#include "study/section_design.h"
#include "study/study_file.h"

namespace rs::study {

struct Case {
  int64_t caseId = 0;               // 1-based, in the study's order
  std::string slope;                // the slope file as the study names it (relative to the study folder)
  std::filesystem::path slopePath;  // where it is opened
  RockChoice rock;                  // shape, density (always given), diameter, thickness or length
  SectionDesign design;             // the slope's toe, ditch edge and named collectors (none when not given)
};

// Every case of the study, in order.
std::vector<Case> expandCases(const StudySpec& study);

// One x position at which every rock's first crossing is measured.
struct Collector {
  double x = 0;           // ft, as written (or the analysis position, or a spacing position)
  Ext surfaceY = 0;       // ft, the slope's surface elevation at x (see surfaceElevationAt)
  bool analysis = false;  // the slope's own analysis position
  bool named = false;     // one the study file lists
  std::string name;       // its name in the slope's [[slope]] table (may be empty)
  CollectorRole role = CollectorRole::Plain;
};

// A case made ready to run: the simulation after the same set-up as rocksim_batch (run defaults, the slope
// header, the rock properties, startYStep, the cells, the location, slope complete), its stores cleared.
struct CaseSetup {
  Case source;
  Simulation sim;
  // A run-time error of the set-up (a slope file that cannot be read, a division by zero): every run of
  // the case is then recorded with it and no rock.
  std::optional<int> setupError;
  // The collectors on the slope (its extent, both ends included: see engine/slope_extent.h), sorted, each
  // once; the analysis position always among them.
  std::vector<Collector> collectors;
  // The study file's collectors that lie off this slope, sorted: not measured, but recorded and reported.
  std::vector<double> offSlope;
  std::string slopeDigest;  // 64-bit FNV-1a of the slope file's bytes, in hex (empty when it cannot be read)
  int rocks = 0;            // rocks per run
  int trajectories = 0;     // rocks of run 0 whose paths are kept
  bool everyPath = false;   // the paths of every rock of every run are kept (record = "all")
  // What a failing 16-bit store of the records does: a study keeps rolling (its collectors and paths do not
  // need the stores); a run that must end as rocksim_batch's does (the Python module's) ends with the error.
  StoreFailure storeFailure = StoreFailure::KeepRolling;
  FenceFactors fence;  // the study's fence design choices
};

// Sets up one case for the study's rocks, start velocity and collectors.
CaseSetup setUpCase(const Case& c, const StudySpec& study);

// The elevation of the slope's surface line at x, beginY - (x - beginX) × cellGradient of the cell with
// beginX < x <= endX (the last such cell; the gradient a single, as the run holds it); cell 1's beginY at
// the slope's first x; 0 off the slope.
Ext surfaceElevationAt(const Simulation& sim, double x);

// The study's run i (0-based over all cases and runs).
struct RunTask {
  int64_t runId = 0;      // i + 1
  int64_t caseIndex = 0;  // 0-based index into the cases
  int64_t runIndex = 0;   // r, 0-based within the case
  uint32_t seed = 0;      // (seed + r) mod 2^24
};

// Shard K of N (1-based K): the runs with i mod N = K - 1, or, when the study records summaries only, the
// runs of the cases with c mod N = K - 1 (a case's summaries are made where all its values are). {1, 1} is
// the whole study.
struct Shard {
  int64_t k = 1;
  int64_t n = 1;
};

// The runs of a shard, in the study's order.
std::vector<RunTask> planRuns(int64_t caseCount, const StudySpec& study, Shard shard = {});

// The most runs a study may have (cases × runs), so that its plan fits in memory.
inline constexpr int64_t maxStudyRuns = 10'000'000;

}  // namespace rs::study
