#pragma once
// The study file: a TOML document naming slopes, rocks, runs and collectors.
//
//   title = "Corridor 12, cuts 3 to 9"
//   slopes = ["CUT3.DAT", "cuts/*.DAT"]   # paths and globs, relative to the study file
//   rocks = 1000                           # rocks per run, 1..32767 (default 100)
//   runs = 4                               # runs per case (default 1)
//   seed = 327680                          # run r starts the generator at (seed + r) mod 2^24
//   start_velocity = [1, -1]               # ft/s, x and y (default [1, -1])
//   collectors = [150, 172.5]              # x positions in ft (the analysis position is always one)
//   collector_spacing = 5                  # optional: one every 5 ft along the slope
//   trajectories = 10                      # optional: keep the paths of this many rocks of run 0
//                                          # (without it: 4 rocks of each of the first 3 runs)
//   record = "crossings"                   # summary | crossings (default) | all: which per-rock rows are kept
//   percentiles = "nearest_rank"           # nearest_rank (default) | linear: collector_summary's method
//   [[slope]]                              # optional: a slope with its design positions (also a slope
//   file = "CUT12A.DAT"                    #   of the study, as if in slopes)
//   toe = 50                               # ft: the foot of the face, where the catchment starts
//   ditch_edge = 70                        # ft: the catchment's outer edge
//   collectors = [{name = "fence", x = 55, role = "fence"}, {x = 70, role = "ditch_edge"}]
//                                          # role: fence | ditch_edge | road_edge | plain (default)
//   [fence]                                # optional: the fence design's percentile and factors
//   percentile = 95                        # of the speeds and passing heights (default 95)
//   gamma_tr = "low"                       # "high" (1.02), "low" (1.10, default) or a number >= 1
//   gamma_dp = "low"                       # the same
//   gamma_vol = "low"                      # the same
//   gamma_gamma = 1.0                      # a number >= 1 (default 1.0)
//   free_border_m = 0.5                    # f_min in m, at least 0.5 (default 0.5)
//   [[rock]]
//   shape = "sphere"                       # sphere | cylinder | disk
//   diameter = [1, 2, 4]                   # ft; a list multiplies the cases
//   density = 165                          # lb/ft3 (default 165)
//
// Every value that the engine stores as a single is read as the command line of rocksim_batch reads it: the
// decimal rounded once to the nearest single. Lengths and densities are rounded to whole numbers with CINT.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/shapes.h"
#include "platform/numbers.h"
#include "study/draws.h"
#include "study/fence_factors.h"
#include "study/section.h"
#include "study/section_design.h"
#include "study/study_text.h"
#include "studydb/percentiles.h"

namespace rs::study {

// What a study keeps of the paths when its file does not say: a few rocks of a few runs, enough to see how
// the rocks come down the slope and what their spread is, for a few thousand rows per case.
inline constexpr int defaultTrajectoryRocks = 4;
inline constexpr int defaultTrajectoryRuns = 3;

// The most runs a study may have (cases × runs), so that its plan fits in memory; a study file asking for
// more (or for more cases) is refused before anything is made of it.
inline constexpr int64_t maxStudyRuns = 10'000'000;
// The most collectors a case may have on its slope (collector_spacing is checked against it).
inline constexpr int64_t maxCollectorsPerSlope = 100'000;
// The most crossings (rocks × collectors) one run may hold, 1 GiB of them: more is refused as the case is set up.
inline constexpr int64_t maxRowsPerRun = 16'777'216;
// The longest slope entry (a name or a glob pattern), in bytes.
inline constexpr size_t maxSlopePatternLength = 1024;

// When the values of the distributions are drawn: once per run (every rock of the run has them), or for every
// rock (each rock is then its own simulation, set up with its own values).
enum class Sample { Run, Rock };

// A value of the study file that may be drawn: a number (`fixed` holds it as the engine stores it) or a
// distribution.
template <class T>
struct Spread {
  T fixed{};
  std::optional<Distribution> dist;
  bool drawn() const { return dist.has_value(); }
};

// One [[rock]] table: each dimension as the list of its values (a single value is a list of one); a value may
// be a distribution.
struct RockTable {
  int shape = 3;                            // engine shape number: 1 disk, 2 cylinder, 3 sphere
  std::vector<Spread<Single>> diameters;    // ft
  std::vector<Spread<Single>> thicknesses;  // ft, disk only
  std::vector<Spread<int>> lengths;         // whole ft, cylinder only
  std::vector<Spread<int>> densities;       // lb/ft³
  std::optional<Sample> sample;             // the table's own; the study's when not given
  int line = 0;                             // line of the table's header in the study file
};

// One [[vary]] table: coefficients of some cells of every slope drawn from distributions.
struct VaryTable {
  std::vector<int> cells;  // 1-based cell numbers
  std::optional<Distribution> roughness, tangential, normal;
  std::optional<Sample> sample;
  int line = 0;
};

// What a study keeps of each rock besides the summaries (which are the same at every level):
//   Summary    no crossings and no stops (the summaries are made in memory as the runs finish); a case's runs
//              are written together with its summaries, so that a database holds whole cases only
//   Crossings  every crossing of every collector and every rock's end (the default)
//   All        those, and the path of every rock of every run
enum class RecordLevel { Summary, Crossings, All };

// "summary", "crossings" or "all".
const char* recordLevelName(RecordLevel level);

struct StudySpec {
  std::filesystem::path file;  // the study file as given
  std::string text;            // its bytes
  std::string title;
  std::vector<std::string> slopes;  // resolved slope files, relative to the study folder, sorted, unique
  std::filesystem::path folder;     // the study file's folder: slope paths are relative to it
  int rocks = 100;                  // rocks per run, 1..32767
  int64_t runs = 1;                 // runs per case, 1..
  int64_t seed = 327680;            // generator state of run 0; run r starts at (seed + r) mod 2^24
  Single startVX = 1;               // ft/s
  Single startVY = -1;              // ft/s
  std::optional<Distribution> startVXDist, startVYDist;  // a drawn start velocity
  std::optional<Distribution> startYDist;                // ft, a drawn release height
  Sample sample = Sample::Run;                           // for the distributions outside [[rock]] tables
  std::vector<VaryTable> vary;
  std::vector<GeneratedSlope> sections;  // the slopes of [[section]] tables, after the files
  std::vector<double> collectors;        // ft, as written
  double collectorSpacing = 0;           // ft, 0 when not asked for
  // Rocks of run 0 of each case whose paths are kept, as the study file asks; without `trajectories`, the
  // paths of defaultTrajectoryRocks rocks of each of the first defaultTrajectoryRuns runs.
  std::optional<int> trajectories;
  RecordLevel record = RecordLevel::Crossings;
  studydb::PercentileMethod percentiles = studydb::PercentileMethod::NearestRank;  // of collector_summary
  std::vector<RockTable> rockTables;
  // The design positions of the slopes that a [[slope]] table gives, by the slope's name in `slopes`.
  std::map<std::string, SectionDesign> designs;
  FenceFactors fence;
};

// Reads and checks the study file; resolves the slope globs against the file's folder. Throws
// StudyFileError for a syntax error, an unknown key, a wrong type or value, a missing key, or a slope entry
// that matches no file.
StudySpec readStudyFile(const std::filesystem::path& file);
// The same from text already read (`file` names it in messages and anchors the slope paths).
// `extraTable` names a top-level key that the caller reads itself (calibrate's [calibrate] table).
StudySpec parseStudy(const std::string& text, const std::filesystem::path& file, const char* extraTable = nullptr);

// The generator state of run r: (seed + r) mod 2^24, for any seed.
uint32_t runSeed(int64_t seed, int64_t runIndex);

}  // namespace rs::study
