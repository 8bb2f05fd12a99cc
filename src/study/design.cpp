// Ditch and fence design figures from a case's rock ends and crossings.
#include "study/design.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "study/section_design.h"
#include "studydb/percentiles.h"

namespace rs::study {

// Matches the exact lower-case spellings that collectorRoleName writes, so a new role needs its
// name in both functions. An unknown name gives none, not Plain.
std::optional<CollectorRole> collectorRoleNamed(std::string_view name) {
  if (name == "plain") return CollectorRole::Plain;
  if (name == "fence") return CollectorRole::Fence;
  if (name == "ditch_edge") return CollectorRole::DitchEdge;
  if (name == "road_edge") return CollectorRole::RoadEdge;
  return std::nullopt;
}

const char* collectorRoleName(CollectorRole role) {
  switch (role) {
    case CollectorRole::Fence: return "fence";
    case CollectorRole::DitchEdge: return "ditch_edge";
    case CollectorRole::RoadEdge: return "road_edge";
    default: return "plain";
  }
}

namespace {

// Sorts after every finite distance: a rock that left still counts in the total but never as
// retained within a width.
constexpr double beyond = std::numeric_limits<double>::infinity();

// Turns a percentile that lands on `beyond` into none.
std::optional<double> finite(std::optional<double> v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

}  // namespace

RetentionFigures computeRetention(const std::vector<RockOutcome>& rocks, double toeX, std::optional<double> ditchEdgeX,
                                  double lastX) {
  RetentionFigures f;
  f.toeX = toeX;
  f.ditchEdgeX = ditchEdgeX;
  f.released = static_cast<int64_t>(rocks.size());
  // The rest distance from the toe of every rock that reached it (a rock that left: beyond every width), and
  // the distance of its first impact beyond the toe (none: it flew off the slope).
  std::vector<double> rest, impact;
  for (const RockOutcome& r : rocks) {
    // A rock that left counts as having reached the toe whatever its x.
    if (!r.left && r.x < toeX) continue;
    ++f.reachingToe;
    f.leftSlope += r.left;
    rest.push_back(r.left ? beyond : r.x - toeX);
    impact.push_back(r.firstImpactX ? std::max(*r.firstImpactX - toeX, 0.0) : beyond);
  }
  // Returning here keeps the divisions by n and impact.back() from meeting an empty list.
  if (f.reachingToe == 0) return f;
  std::sort(rest.begin(), rest.end());
  std::sort(impact.begin(), impact.end());
  const double n = static_cast<double>(f.reachingToe);
  const double span = std::max(lastX - toeX, 0.0);
  size_t within = 0;
  // As `rest` is sorted, `within` only moves forward. The last point is the first whole foot at or
  // beyond the span: a span of 12.4 ft gives points 0 to 13, a span of 0 just one.
  for (int64_t w = 0;; ++w) {
    const double d = static_cast<double>(w);
    while (within < rest.size() && rest[within] <= d) ++within;
    f.curve.emplace_back(d, 100.0 * static_cast<double>(within) / n);
    if (d >= span) break;
  }
  // With 10 rocks of which 2 left, W50 is the 5th distance, but W90 is the 9th, which is infinite,
  // so it becomes none.
  for (size_t i = 0; i < retentionPercents.size(); ++i)
    f.widths[i] = finite(studydb::nearestRank(rest, retentionPercents[i]));
  f.impactP50 = finite(studydb::nearestRank(impact, 50));
  f.impactP90 = finite(studydb::nearestRank(impact, 90));
  f.impactMax = finite(impact.back());
  if (ditchEdgeX) {
    const double edge = *ditchEdgeX - toeX;
    // upper_bound counts a rock resting exactly at the edge as held, as the curve's <= does.
    const auto held = std::upper_bound(rest.begin(), rest.end(), edge) - rest.begin();
    f.retainedAtDitchEdgePct = 100.0 * static_cast<double>(held) / n;
  }
  return f;
}

// designFence takes the first class that fits, so the rows must stay in ascending order.
const std::vector<EnergyClass>& energyClasses() {
  static const std::vector<EnergyClass> classes = {
      {0, 100, std::nullopt}, {1, 250, 85},   {2, 500, 170},   {3, 1000, 330},
      {4, 1500, 500},         {5, 2000, 660}, {6, 3000, 1000}, {7, 4500, 1500},
  };
  return classes;
}

std::optional<FenceDesign> designFence(const std::vector<PassRow>& crossings, double collectorX, double radiusFt,
                                       double massSlug, const FenceFactors& k) {
  std::vector<double> speed, lowest, centre, energy, translational, rotational;
  for (const PassRow& p : crossings) {
    // Compares exactly, so collectorX must be the very value the crossings carry, not a recomputed
    // one.
    if (p.collectorX != collectorX) continue;
    speed.push_back(p.speed);
    lowest.push_back(p.bounceHeight);
    centre.push_back(p.bounceHeight + radiusFt);
    energy.push_back(p.kineticEnergy);
    translational.push_back(p.translationalEnergy);
    rotational.push_back(p.rotationalEnergy);
  }
  if (speed.empty()) return std::nullopt;
  // Each quantity is sorted on its own, so the characteristic speed and height may come from
  // different rocks.
  for (auto* v : {&speed, &lowest, &centre, &energy, &translational, &rotational}) std::sort(v->begin(), v->end());
  FenceDesign d;
  d.collectorX = collectorX;
  d.passes = static_cast<int64_t>(speed.size());
  d.percentile = k.percentile;
  d.speedFps = *studydb::nearestRank(speed, k.percentile);
  d.heightLowestFt = *studydb::nearestRank(lowest, k.percentile);
  d.heightCentreFt = *studydb::nearestRank(centre, k.percentile);
  // The energies keep their fixed percentiles whatever k.percentile is.
  d.energyP95Ftlb = *studydb::nearestRank(energy, 95);
  d.energyP98Ftlb = *studydb::nearestRank(energy, 98);
  d.translationalP95Ftlb = *studydb::nearestRank(translational, 95);
  d.rotationalP95Ftlb = *studydb::nearestRank(rotational, 95);

  const double gammaF = k.gammaTr * k.gammaDp;
  d.massKg = massSlug * kgPerSlug;
  d.designSpeedMs = d.speedFps * metresPerFoot * gammaF;
  d.designMassKg = d.massKg * k.gammaVol * k.gammaGamma;
  // The speed's factor enters squared. Dividing by 1000 turns joules into kJ: 1000 kg at 20 m/s
  // gives 200 kJ.
  d.designEnergyKJ = 0.5 * d.designMassKg * d.designSpeedMs * d.designSpeedMs / 1000.0;
  d.freeBorderM = k.freeBorderM;
  d.designHeightM = d.heightCentreFt * metresPerFoot * gammaF + k.freeBorderM;
  d.requiredMelKJ = k.gammaEMel * d.designEnergyKJ;
  d.requiredSelKJ = k.gammaESel * d.designEnergyKJ;
  // The two classes are found separately and may differ: 500 kJ with factors 1.2 and 1.0 requires
  // MEL 600 (class 3) and SEL 500 (class 4).
  for (const EnergyClass& c : energyClasses()) {
    if (!d.melClass && c.melKJ >= d.requiredMelKJ) d.melClass = c.number;
    if (!d.selClass && c.selKJ && *c.selKJ >= d.requiredSelKJ) d.selClass = c.number;
  }
  if (!d.melClass) d.melClass = 8;  // above 4500 kJ: class 8, whose kit states its own MEL
  if (!d.selClass) d.selClass = 8;
  // Doubling before ceil rounds up to half metres: 3.2 gives 3.5. The 1e-9 keeps floating-point
  // noise just above 3.5 from giving 4.0.
  d.nominalHeightM = std::ceil(d.designHeightM * 2.0 - 1e-9) / 2.0;
  return d;
}

DesignValues::DesignValues(std::optional<double> toeX, std::optional<double> ditchEdgeX, double lastX,
                           std::map<double, std::string> fences, double radiusFt, double massSlug, FenceFactors factors)
    : toeX_(toeX),
      ditchEdgeX_(ditchEdgeX),
      lastX_(lastX),
      fences_(std::move(fences)),
      radiusFt_(radiusFt),
      massSlug_(massSlug),
      factors_(factors) {}

void DesignValues::addCrossings(const std::vector<PassRow>& passes) {
  if (!fences_.empty())
    for (const PassRow& p : passes) addCrossing(p);
}

void DesignValues::addOutcomes(const std::vector<StopRow>& stops) {
  if (toeX_)
    for (const StopRow& e : stops) addOutcome(RockOutcome{e.left, e.x, e.firstImpactX});
}

void DesignValues::addOutcome(const RockOutcome& rock) {
  if (toeX_) outcomes_.push_back(rock);
}

// Looks x up exactly among the fences, so crossings at other collectors take no memory.
void DesignValues::addCrossing(const PassRow& crossing) {
  if (fences_.count(crossing.collectorX)) crossings_.push_back(crossing);
}

// Changes nothing, so it can be called again after more rocks are added. The map's order puts the
// fences by x, and one without crossings is left out.
DesignSummary DesignValues::summarize() const {
  DesignSummary s;
  s.factors = factors_;
  if (toeX_) s.retention = computeRetention(outcomes_, *toeX_, ditchEdgeX_, lastX_);
  for (const auto& [x, name] : fences_)
    if (auto d = designFence(crossings_, x, radiusFt_, massSlug_, factors_)) s.fences.push_back({name, *d});
  return s;
}

}  // namespace rs::study
