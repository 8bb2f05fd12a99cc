#pragma once
// A study's database read back for its report: what the study ran, and per case the figures that the
// study stored (US units, as stored).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rs {

// One straight segment of the slope surface, ft.
struct ReportCell {
  double beginXFt = 0;
  double beginYFt = 0;
  double endXFt = 0;
  double endYFt = 0;
  double roughnessFt = 0, tangentialCoeff = 0, normalCoeff = 0;
};

// The slope of a case as the study set it up (from the database's cells).
struct ReportSlope {
  std::vector<ReportCell> cells;  // in order, cell 1 first
  double startYLowFt = 0;         // ft, the release heights' first bound
  double startYHighFt = 0;        // ft, the second bound
  std::string problem;            // why there is no slope to draw (empty when there is)
};

struct ReportRun {
  int64_t runId = 0;
  int64_t runIndex = 0;
  int64_t seed = 0;
  int64_t rocks = 0;
  std::string status;  // "done" or "error"
  std::optional<int64_t> errorCode;
  std::string errorMessage;
  std::optional<int64_t> errorRock;  // the rock the run stopped at
};

// The stored percentiles of one quantity: 50, 90, 95, 98, 99 and the maximum.
inline constexpr int percentileRanks[5] = {50, 90, 95, 98, 99};
struct Percentiles {
  std::optional<double> value[6];  // p50, p90, p95, p98, p99, max; empty when no rock passed
};

struct CollectorSummary {
  double xFt = 0;      // ft, the collector's position
  int64_t rocks = 0;   // rocks of the case's runs
  int64_t passes = 0;  // of those, rocks that crossed it
  Percentiles speed;   // ft/s
  Percentiles height;  // ft, bounce height above the surface
  Percentiles energy;  // ft·lb, translational plus rotational
};

// One rock's first crossing of a collector.
struct ReportPass {
  double speedFps = 0;
  double heightFt = 0;
  double energyFtLb = 0;
};

struct RunoutPoint {
  double xFt = 0;
  double fractionBeyond = 0;  // 0..1
};

// A kept trajectory: the trace points of one rock, ft.
struct ReportPath {
  int64_t rock = 0;
  std::vector<std::pair<double, double>> points;
};

// The ditch design of a case with a toe (the catchment and retention tables).
struct ReportCatchment {
  double toeXFt = 0;
  std::optional<double> ditchEdgeXFt;
  int64_t rocks = 0, reachingToe = 0, leftSlope = 0;
  std::optional<double> retainedAtDitchEdgePct;
  std::optional<double> widthsFt[4];  // W50, W90, W95, W99
  std::optional<double> impactP50Ft, impactP90Ft, impactMaxFt;
  std::vector<std::pair<double, double>> curve;  // distance from the toe (ft), % retained
  // The spread between runs of W95 (each run's own, of its rocks reaching the toe): runs where the share
  // is retained on the slope, and the smallest and largest.
  int64_t w95Runs = 0;
  double w95RunMinFt = 0, w95RunMaxFt = 0;
};

// The fence design at one fence collector (the fence_design table).
struct ReportFence {
  double xFt = 0;
  std::string name;
  int64_t passes = 0, percentile = 95;
  double speedFps = 0, heightLowestFt = 0, heightCentreFt = 0, energyP95Ftlb = 0, energyP98Ftlb = 0;
  double translationalP95Ftlb = 0, rotationalP95Ftlb = 0;
  double gammaTr = 0, gammaDp = 0, gammaVol = 0, gammaGamma = 0;
  double massKg = 0, designSpeedMs = 0, designMassKg = 0, designEnergyKJ = 0, freeBorderM = 0, designHeightM = 0;
  double gammaEMel = 0, requiredMelKJ = 0, gammaESel = 0, requiredSelKJ = 0, nominalHeightM = 0;
  int64_t melClass = 0, selClass = 0;
  // The spread between runs: each run's own percentile of the speed and of the centre height (runs with a
  // crossing only), smallest and largest.
  int64_t runsCrossed = 0;
  double speedRunMinFps = 0, speedRunMaxFps = 0, heightRunMinFt = 0, heightRunMaxFt = 0;
};

// A value a case draws from a distribution, as the study recorded it (case_draws), in the stored units (ft,
// ft/s, lb/ft³ or none).
struct ReportDraw {
  enum class Kind { Uniform, Normal, Lognormal, Choice };
  std::string name;  // diameter_ft, start_vx_fps, cell5.normal, ...
  Kind kind = Kind::Uniform;
  double centre = 0, spread = 0;        // normal: mean and sd; lognormal: median and sigma
  double min = 0, max = 0;              // the bounds (uniform, normal, lognormal)
  std::vector<double> values, weights;  // choice
  bool perRock = false;
};

// A distribution as the study stores its text ("uniform 0.5..3", "normal mean 0.2 sd 0.03 in 0.05..0.5",
// "lognormal median 2 sigma 0.4 in 0.5..6", "choice 1 w 1, 2 w 1"); none for a text of another form.
std::optional<ReportDraw> parseDrawText(const std::string& text);

// One column of a case's profile along the slope: the runs' largest values there (none where no run has one).
struct ProfileSpan {
  double xFromFt = 0, xToFt = 0;
  int64_t runs = 0;                               // runs with a sample in the column
  double heightMaxFt = 0, speedMaxFps = 0;        // the largest of all runs
  double heightMedianFt = 0, speedMedianFps = 0;  // the median of the runs' own largest
  std::optional<double> energyMaxFtlb, energyMedianFtlb;
};

// A collector of the study file off a case's slope.
struct OffSlopeCollector {
  double xFt = 0;
  std::string name;  // empty: none
  std::string role;  // plain, fence, ditch_edge or road_edge
};

struct ReportCase {
  int64_t caseId = 0;
  std::string slope;        // the slope data file as the study named it
  std::string slopeDigest;  // the digest of its bytes the study recorded (empty: none)
  std::string location;
  std::string shape;  // sphere, cylinder or disk
  std::optional<double> diameterFt, lengthFt, thicknessFt;
  double densityPcf = 0;  // lb/ft³
  double weightLb = 0;
  double analysisXFt = 0;
  ReportSlope slopeShape;
  std::vector<ReportRun> runs;
  std::vector<CollectorSummary> collectors;  // by x
  std::vector<RunoutPoint> runout;           // by x
  std::vector<ReportPath> paths;
  // The passes at each collector the report shows in detail (the study file's collectors and the
  // analysis position), by x.
  std::map<double, std::vector<ReportPass>> passesAt;
  std::vector<double> detailXsFt;           // ft, the study file's collectors on the slope and the analysis position
  std::vector<OffSlopeCollector> offSlope;  // the study file's collectors off this slope: not measured
  std::vector<ProfileSpan> profile;         // by x: the runs' largest values along the slope
  // Where the rocks ended (when the database keeps the stopping places): the stopped rocks' x, ft, and the
  // count of those that left the slope.
  std::vector<double> stopXsFt;
  int64_t leftSlope = 0;
  bool stopsKept = false;
  std::optional<ReportCatchment> catchment;  // when the slope has a toe
  std::vector<ReportFence> fences;           // by x
  int64_t analysisBelowSurface = 0;          // the runs' analysis measurements below the surface line
  std::vector<ReportDraw> draws;             // the values it draws, in the study's order
  const ReportDraw* drawOf(const std::string& name) const;
  int64_t rocks() const;  // rocks of all its runs
};

// What the study file and the program recorded about the study.
struct StudyInfo {
  std::string title;
  std::string version;  // the program that ran it
  std::string date;     // when it ran
  std::string commandLine;
  std::string studyFile;  // the study file as it was named when the study ran
  std::string studyText;  // its text as the study read it
  std::optional<int64_t> seed;
  std::optional<double> startVxFps, startVyFps;  // the start velocity the study ran (its default included)
  std::optional<int64_t> upgradedFrom;           // the schema version of a database read through an upgraded copy
};

struct StudyData {
  std::string databasePath;
  StudyInfo info;
  std::vector<ReportCase> cases;  // by case_id
};

// Reads a study's database, read only (its bytes and times left as they are): everything a report shows
// comes from it, the slopes' cells included. `caseIds` empty: every case; otherwise those, in the order given
// (a ReportError for one the database does not hold). A ReportError naming the file when it is not a study
// database of this schema version: missing, empty, damaged, another version.
// `overview` reads each case's set-up, runs and collector summaries only (no runout, paths or passes): what
// a list of the cases needs.
// The rows it would hold in memory (runs, crossings at the collectors shown in detail, stopped rocks, profile
// rows, path points) are counted before they are read: more than `byteLimit` bytes of them for the chosen
// cases together is a ReportError that names the limit (for a valid study of very many large runs, rather
// than memory running out). 1 GiB holds the crossings of some 44 million rocks at one collector.
enum class StudyDepth { overview, whole };
inline constexpr int64_t reportByteLimit = int64_t{1} << 30;
StudyData loadStudy(const std::string& databasePath, const std::vector<int64_t>& caseIds = {},
                    StudyDepth depth = StudyDepth::whole, int64_t byteLimit = reportByteLimit);

// The collectors a case's report shows in detail: the study file's own that lie on the case's slope (the
// study decided which: see engine/slope_extent.h) and the analysis position, by x, each once.
std::vector<double> detailCollectors(const StudyInfo& info, const ReportCase& c);

}  // namespace rs
