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

// What a case draws: the item of the stream, the column name it is stored under, its distribution, when it
// is drawn, and what it sets.
struct DrawnValue {
  enum class Target { Diameter, Thickness, Length, Density, StartVX, StartVY, StartY, Roughness, Tangential, Normal };
  Target target = Target::Diameter;
  uint32_t item = 0;  // the stream item: a number of its own for every value, fixed by what it sets
  std::string name;   // diameter_ft, start_vx_fps, cell5.normal, ...
  Distribution dist;
  Sample sample = Sample::Run;
  int cell = 0;  // Roughness, Tangential, Normal: the cell number
};

// The stream items: 0 the generator state of a rock drawn alone; 1.. the rock and start values; the
// coefficients of cell c from 1000 + 3 (c - 1).
inline constexpr uint32_t seedItem = 0;

struct Case {
  int64_t caseId = 0;               // 1-based, in the study's order
  std::string slope;                // the slope file as the study names it (relative to the study folder)
  std::filesystem::path slopePath;  // where it is opened (empty for a slope made from a section)
  std::optional<size_t> section;    // the index of the study's generated slope, for a slope made from a section
  RockChoice rock;                  // shape, density (always given), diameter, thickness or length; a drawn
                                    // dimension holds its distribution's centre here
  std::vector<DrawnValue> draws;    // the rock's and the study's drawn values
  SectionDesign design;             // the slope's toe, ditch edge and named collectors (none when not given)
  // True when some value is drawn for every rock: every rock is then a simulation of its own.
  bool perRock() const;
  // A text of the drawn values for the cases table ("diameter_ft: choice 1 w 1, 2 w 1 per rock; ...").
  std::string spreadText() const;
};

// A slope held in memory, as its slope data file gave it: set up again for every run or rock that draws a
// value, without reading the file again.
struct SlopeData {
  Int16 analysisX;               // ft
  Int16 startYLow;               // ft, the first rock's release height
  Int16 startYHigh;              // ft, the last rock's
  std::vector<SlopeCell> cells;  // cells 1..N as read (roughnessAngle not derived: it depends on the rock)
  std::string location;          // PC character codes
};

// The slope of a simulation whose slope has been read, its cells' roughness angles cleared.
SlopeData slopeDataOf(const Simulation& sim);

// A slope held in memory as the slope of setUpRun: the header, then each cell loaded in order with the
// run's rock, then the location, exactly as the reader of the file gives them.
class SlopeDataSource final : public SlopeSource {
 public:
  explicit SlopeDataSource(const SlopeData& data) : data_(data) {}
  void readHeader(Simulation& sim) override;
  void readCells(Simulation& sim) override;

 private:
  const SlopeData& data_;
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
  // The study file's collectors that lie off this slope, sorted, with their names and roles: not measured,
  // but recorded and reported.
  std::vector<Collector> offSlope;
  std::string slopeDigest;  // 64-bit FNV-1a of the slope file's bytes, in hex (empty when it cannot be read)
  // For a case that draws values: the slope as read, the run's choices before the draws and the study seed
  // of the streams.
  SlopeData slopeData;
  RunChoice choice;
  // For a slope made from a section: where its toe and catchment edge are, and what the generator chose.
  std::optional<SectionDesign> design;
  std::vector<std::string> designNotes;
  int64_t studySeed = 0;
  int rocks = 0;           // rocks per run
  int trajectories = 0;    // rocks of each of the first trajectoryRuns runs whose paths are kept
  int trajectoryRuns = 1;  // runs (the first ones) whose rocks' paths are kept
  bool everyPath = false;  // the paths of every rock of every run are kept (record = "all")
  // What a failing 16-bit store of the records does: a study keeps rolling (its collectors and paths do not
  // need the stores); a run that must end as rocksim_batch's does (the Python module's) ends with the error.
  StoreFailure storeFailure = StoreFailure::KeepRolling;
  FenceFactors fence;  // the study's fence design choices
};

// Sets up one case for the study's rocks, start velocity and collectors. A [[vary]] cell beyond the slope's
// cells is a StudyFileError.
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

// The values one run (rock 0) or one rock of a run draws, in the case's order: those drawn per run for rock
// 0, those drawn per rock for a rock from 1.
struct DrawRow {
  int64_t rock = 0;  // 0: the run's
  DrawnValue::Target target = DrawnValue::Target::Diameter;
  int cell = 0;       // for a coefficient
  bool seed = false;  // the generator state of a rock alone (target unused)
  double value = 0;   // as the engine takes it (a single, or a whole number)
};

// A simulation of one run (rock = 0, `rocks` rocks) or of one rock alone (rock = K, one rock) of a case that
// draws, set up with the drawn values; the draws it made are appended to `draws`: a run's own (rock 0) when
// rock is 0 or 1, a rock's own and its generator state ("seed") for a rock alone. Returns the generator state the run
// starts with. Throws RunError for an error of the set-up.
// `made`, when given, holds the set-ups already made for the rocks alone of this one run: a rock whose shape,
// dimensions and density equal an earlier rock's takes a copy of that set-up (the cells' roughness angles
// depend on the radius only) with its own start velocity and height, instead of setting the slope up again.
class RockSetUps;
uint32_t setUpDrawn(const CaseSetup& setup, const RunTask& task, int64_t rock, Simulation& sim,
                    std::vector<DrawRow>& draws, RockSetUps* made = nullptr);

// The set-ups of the distinct rocks of one run of a case that draws per rock (at most `limit` kept; a rock
// beyond them is set up alone). Only for a run whose cells draw nothing per rock: the cells are then the
// same for all its rocks.
class RockSetUps {
 public:
  static constexpr size_t limit = 64;
  // The kept set-up of a rock like `rock`, or null.
  const Simulation* find(const RockChoice& rock) const;
  void keep(const RockChoice& rock, const Simulation& sim);

 private:
  std::vector<std::pair<RockChoice, Simulation>> made_;
};

}  // namespace rs::study
