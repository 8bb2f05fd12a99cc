#pragma once
// The design figures of a case, worked out from its rocks' ends and crossings alone (pure functions: the
// database, the report and the Python module all call these).
//
// Ditch design, as the ODOT/FHWA Rockfall Catchment Area Design Guide (2001) presents its results: of the rocks
// that reach the toe of the face, the cumulative percentage retained against the distance from the toe (a
// rock is retained within W when it comes to rest no farther than W beyond the toe; a rock that leaves the
// slope is retained nowhere on it), the widths that retain 50, 90, 95 and 99 %, and the distance from the toe
// of each rock's first impact beyond it (median, 90 %, largest).
//
// Fence design, after EAD 340059-00-0106 and UNI 11211-4 as Peila and Ronco (2009, Nat. Hazards Earth Syst.
// Sci. 9:1291-1298) set the procedure out, with the partial factors of UNI 11211-4:
//   characteristic translational speed  v_t = the p-th percentile of the speeds at the fence (p = 95)
//   characteristic passing height       h_t = the p-th percentile of the centre's height at the fence
//   design speed                        v_d = v_t · γTr · γDp
//   design mass                         m_d = m · γVol · γγ   (m the rock's mass: volume × unit weight / g)
//   design energy                       E_d = ½ · m_d · v_d²
//   design height                       h_d = h_t · γTr · γDp + f_min
//   required energy class               the least class with MEL ≥ γE,MEL · E_d (γE,MEL = 1.2), and with
//                                       SEL ≥ γE,SEL · E_d (γE,SEL = 1.0)
//   required nominal height             h_N ≥ h_d, in whole half metres
// Every percentile is the nearest-rank value (studydb/percentiles.h) over the rocks that cross the fence.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "study/case_run.h"
#include "study/fence_factors.h"

namespace rs::study {

// --- Ditch design -----------------------------------------------------------------------------------------

// One rock's end as the retention needs it.
struct RockOutcome {
  bool left = false;                   // left the slope past its last cell
  double x = 0;                        // ft: where it stopped (the last cell's end when it left)
  std::optional<double> firstImpactX;  // ft: its first contact at or beyond the toe, none when it had none
};

inline constexpr std::array<int, 4> retentionPercents = {50, 90, 95, 99};

struct RetentionFigures {
  double toeX = 0;          // ft
  int64_t released = 0;     // rocks of the case
  int64_t reachingToe = 0;  // of them, those that got to the toe (stopped at or beyond it, or left)
  int64_t leftSlope = 0;    // of those, the ones that left the slope
  // The curve: distance from the toe (ft, 0, 1, 2 ... up to the slope's end) and the percentage of the
  // rocks reaching the toe that stopped within it.
  std::vector<std::pair<double, double>> curve;
  // W50, W90, W95, W99 (ft from the toe): none when that share is not retained on the slope.
  std::array<std::optional<double>, 4> widths;
  // First impact beyond the toe, ft from the toe: median, 90 % and largest; none when that share of rocks
  // has no impact on the slope (they flew off it).
  std::optional<double> impactP50, impactP90, impactMax;
  std::optional<double> ditchEdgeX;              // ft
  std::optional<double> retainedAtDitchEdgePct;  // % of the rocks reaching the toe stopped at or before it
};

// `lastX` is the slope's end (ft). No rock reaching the toe: an empty curve and no widths.
RetentionFigures computeRetention(const std::vector<RockOutcome>& rocks, double toeX, std::optional<double> ditchEdgeX,
                                  double lastX);

// --- Fence design -----------------------------------------------------------------------------------------

// The energy classes of EAD 340059-00-0106, 0..7 with their MEL and SEL (kJ; class 0 has no SEL); class 8 is
// every kit above 4500 kJ (SEL above 1500 kJ), with the MEL its assessment states.
struct EnergyClass {
  int number;
  double melKJ;
  std::optional<double> selKJ;
};
const std::vector<EnergyClass>& energyClasses();

struct FenceDesign {
  double collectorX = 0;  // ft
  int64_t passes = 0;     // rocks that crossed the fence's line
  int64_t percentile = 95;
  // Characteristic values (the p-th percentile of the crossings).
  double speedFps = 0;                                     // translational speed
  double heightLowestFt = 0;                               // the rock's lowest point above the surface
  double heightCentreFt = 0;                               // its centre: lowest point + radius
  double energyP95Ftlb = 0, energyP98Ftlb = 0;             // total kinetic energy
  double translationalP95Ftlb = 0, rotationalP95Ftlb = 0;  // each part on its own
  // Design values (SI, as the standard states them).
  double massKg = 0;          // the rock's mass
  double designSpeedMs = 0;   // v_d
  double designMassKg = 0;    // m_d
  double designEnergyKJ = 0;  // E_d
  double designHeightM = 0;   // h_d
  double freeBorderM = 0;
  std::optional<int> melClass;  // the least class that takes the design energy (8: above 4500 kJ)
  std::optional<int> selClass;
  double requiredMelKJ = 0;   // γE,MEL · E_d
  double requiredSelKJ = 0;   // γE,SEL · E_d
  double nominalHeightM = 0;  // h_d rounded up to the next half metre
};

// The design at one fence from its crossings (none when no rock crossed). `radiusFt`, `massSlug`: the rock's.
std::optional<FenceDesign> designFence(const std::vector<PassRow>& crossings, double collectorX, double radiusFt,
                                       double massSlug, const FenceFactors& factors);

// Units.
inline constexpr double metresPerFoot = 0.3048;
inline constexpr double kgPerSlug = 14.593902937206364;
inline constexpr double kJPerFtlb = 1.3558179483314004e-3;

}  // namespace rs::study

namespace rs::study {

// --- The design figures of one case, gathered run by run -------------------------------------------------

struct NamedFenceDesign {
  std::string name;
  FenceDesign design;
};

struct DesignSummary {
  std::optional<RetentionFigures> retention;  // none when the slope has no toe
  std::vector<NamedFenceDesign> fences;       // each fence collector that a rock crossed, by x
  FenceFactors factors;
};

// Keeps what the design figures of a case need: each rock's end (when the slope has a toe) and the crossings
// of its fence collectors. The figures depend on the multiset of rocks only, not on the order of the runs.
class DesignValues {
 public:
  DesignValues() = default;
  // `fences`: each fence collector's x and name. `lastX`: the slope's end.
  DesignValues(std::optional<double> toeX, std::optional<double> ditchEdgeX, double lastX,
               std::map<double, std::string> fences, double radiusFt, double massSlug, FenceFactors factors);

  void addCrossings(const std::vector<PassRow>& passes);
  void addOutcomes(const std::vector<StopRow>& stops);
  void addOutcome(const RockOutcome& rock);
  void addCrossing(const PassRow& crossing);  // kept only at a fence collector
  DesignSummary summarize() const;

 private:
  std::optional<double> toeX_, ditchEdgeX_;
  double lastX_ = 0;
  std::map<double, std::string> fences_;
  double radiusFt_ = 0, massSlug_ = 0;
  FenceFactors factors_;
  std::vector<RockOutcome> outcomes_;
  std::vector<PassRow> crossings_;
};

}  // namespace rs::study
