// Expanding a study into cases and runs, and setting up a case as rocksim_batch sets up its run.
#include "study/cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/slope_extent.h"
#include "files/file_digest.h"
#include "files/slope_file.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "study/section_file.h"

namespace rs::study {

namespace {

using Target = DrawnValue::Target;

// The value a drawn dimension shows in the cases table: the centre of its distribution.
double centreOf(const Distribution& d) {
  switch (d.kind) {
    case Distribution::Kind::Fixed: return d.value;
    case Distribution::Kind::Uniform: return (d.min + d.max) / 2;
    case Distribution::Kind::Normal:
    case Distribution::Kind::Lognormal: return std::clamp(d.mean, d.min, d.max);
    case Distribution::Kind::Choice: {
      double sum = 0, total = 0;
      for (size_t i = 0; i < d.values.size(); ++i) {
        sum += d.values[i] * d.weights[i];
        total += d.weights[i];
      }
      return sum / total;
    }
  }
  return 0;
}

Single singleOf(double v) { return Single::fromFloat(static_cast<float>(v)); }
int wholeOf(double v) { return static_cast<int>(std::nearbyint(v)); }

void addDraw(std::vector<DrawnValue>& out, Target t, uint32_t item, const char* name,
             const std::optional<Distribution>& d, Sample sample, int cell = 0) {
  if (d) out.push_back(DrawnValue{t, item, name, *d, sample, cell});
}

// The values every case of the study draws (start velocity and height, the varied cells).
std::vector<DrawnValue> studyDraws(const StudySpec& study) {
  std::vector<DrawnValue> out;
  addDraw(out, Target::StartVX, 5, "start_vx_fps", study.startVXDist, study.sample);
  addDraw(out, Target::StartVY, 6, "start_vy_fps", study.startVYDist, study.sample);
  addDraw(out, Target::StartY, 7, "start_y_ft", study.startYDist, study.sample);
  std::vector<DrawnValue> cells;
  for (const VaryTable& t : study.vary)
    for (int c : t.cells) {
      const Sample sample = t.sample.value_or(study.sample);
      const uint32_t base = 1000u + 3u * static_cast<uint32_t>(c - 1);
      const std::string cell = "cell" + std::to_string(c) + ".";
      if (t.roughness) cells.push_back({Target::Roughness, base, cell + "roughness_ft", *t.roughness, sample, c});
      if (t.tangential) cells.push_back({Target::Tangential, base + 1, cell + "tangential", *t.tangential, sample, c});
      if (t.normal) cells.push_back({Target::Normal, base + 2, cell + "normal", *t.normal, sample, c});
    }
  std::sort(cells.begin(), cells.end(), [](const DrawnValue& a, const DrawnValue& b) { return a.item < b.item; });
  out.insert(out.end(), cells.begin(), cells.end());
  return out;
}

}  // namespace

bool Case::perRock() const {
  for (const DrawnValue& d : draws)
    if (d.sample == Sample::Rock || d.target == Target::StartY) return true;
  return false;
}

std::string Case::spreadText() const {
  std::string s;
  for (const DrawnValue& d : draws)
    s += (s.empty() ? "" : "; ") + d.name + ": " + d.dist.describe() +
         (d.sample == Sample::Rock ? " per rock" : " per run");
  return s;
}

SlopeData slopeDataOf(const Simulation& sim) {
  SlopeData d;
  d.analysisX = sim.slope.analysisX;
  d.startYLow = sim.slope.startYLow;
  d.startYHigh = sim.slope.startYHigh;
  for (int i = 1; i <= static_cast<int>(sim.slope.cellCount); ++i) {
    SlopeCell c = sim.slope.cell(i);
    c.roughnessAngle = Single();
    d.cells.push_back(c);
  }
  d.location = sim.slope.location;
  return d;
}

void SlopeDataSource::readHeader(Simulation& sim) {
  sim.slope.cellCount = static_cast<int>(data_.cells.size());
  sim.slope.analysisX = data_.analysisX;
  sim.slope.startYLow = data_.startYLow;
  sim.slope.startYHigh = data_.startYHigh;
  createCellArrays(sim);
}

void SlopeDataSource::readCells(Simulation& sim) {
  for (size_t i = 0; i < data_.cells.size(); ++i) cellLoaded(sim, static_cast<int>(i) + 1, data_.cells[i]);
  sim.slope.location = data_.location;
}

std::vector<Case> expandCases(const StudySpec& study) {
  std::vector<Case> cases;
  const std::vector<DrawnValue> common = studyDraws(study);
  std::vector<std::pair<std::string, std::optional<size_t>>> slopes;
  for (const std::string& slope : study.slopes) slopes.push_back({slope, std::nullopt});
  for (size_t i = 0; i < study.sections.size(); ++i) slopes.push_back({study.sections[i].name, i});
  for (const auto& [slope, section] : slopes) {
    const std::filesystem::path p(slope);
    const std::filesystem::path where = section ? std::filesystem::path() : p.is_absolute() ? p : study.folder / p;
    for (const RockTable& t : study.rockTables) {
      const Sample sample = t.sample.value_or(study.sample);
      // A dimension that the shape has not: one pass with 0.
      const std::vector<Spread<Single>> thicknesses = t.shape == 1 ? t.thicknesses : std::vector<Spread<Single>>{{}};
      const std::vector<Spread<int>> lengths = t.shape == 2 ? t.lengths : std::vector<Spread<int>>{{}};
      for (const Spread<Single>& d : t.diameters)
        for (const Spread<Single>& th : thicknesses)
          for (const Spread<int>& len : lengths)
            for (const Spread<int>& density : t.densities) {
              Case c;
              c.caseId = static_cast<int64_t>(cases.size()) + 1;
              c.slope = slope;
              c.slopePath = where;
              c.section = section;
              c.rock.shape = t.shape;
              c.rock.density = Int16(density.drawn() ? wholeOf(centreOf(*density.dist)) : density.fixed);
              c.rock.diameter = d.drawn() ? singleOf(centreOf(*d.dist)) : d.fixed;
              c.rock.thickness = th.drawn() ? singleOf(centreOf(*th.dist)) : th.fixed;
              c.rock.cylinderLength = len.drawn() ? wholeOf(centreOf(*len.dist)) : len.fixed;
              addDraw(c.draws, Target::Diameter, 1, "diameter_ft", d.dist, sample);
              addDraw(c.draws, Target::Thickness, 2, "thickness_ft", th.dist, sample);
              addDraw(c.draws, Target::Length, 3, "length_ft", len.dist, sample);
              addDraw(c.draws, Target::Density, 4, "density_pcf", density.dist, sample);
              c.draws.insert(c.draws.end(), common.begin(), common.end());
              // The design positions: a generated section's own, or the slope's [[slope]] table.
              if (section)
                c.design = study.sections[*section].design;
              else if (const auto found = study.designs.find(slope); found != study.designs.end())
                c.design = found->second;
              cases.push_back(std::move(c));
            }
    }
  }
  return cases;
}

Ext surfaceElevationAt(const Simulation& sim, double x) {
  if (sim.slope.cellCount >= 1 && x == static_cast<int>(sim.slope.cells[1].beginX))
    return Ext(static_cast<int>(sim.slope.cells[1].beginY));
  Ext y = 0;
  for (int i = 1; i <= static_cast<int>(sim.slope.cellCount); ++i) {
    const SlopeCell& c = sim.slope.cells[static_cast<size_t>(i)];
    const int bx = c.beginX, ex = c.endX;
    if (!(bx < x && x <= ex)) continue;
    // The surface line of the cell as the run follows it: beginY - (x - beginX) × cellGradient.
    const Single gradient = Ext(c.beginY - c.endY) / Ext(ex - bx);
    y = Ext(static_cast<int>(c.beginY)) - (Ext(x) - bx) * Ext(gradient);
  }
  return y;
}

namespace {

void placeCollectors(CaseSetup& s, const StudySpec& study) {
  const Simulation& sim = s.sim;
  const SlopeExtent extent = slopeExtent(sim.slope);
  const double first = extent.firstX;
  const double last = extent.lastX;
  std::vector<double> xs(study.collectors);
  for (const DesignCollector& c : s.source.design.collectors) xs.push_back(c.x);
  // Counted before any is made: a spacing typed far too small would take every byte and never end.
  if (study.collectorSpacing > 0 &&
      (last - first) / study.collectorSpacing > static_cast<double>(maxCollectorsPerSlope)) {
    char count[64];
    std::snprintf(count, sizeof count, "%.4g", (last - first) / study.collectorSpacing);
    throw StudyFileError(study.file.string(), 0, "collector_spacing",
                         std::string("gives ") + count + " collectors on " + s.source.slope +
                             ", more than the limit of " + std::to_string(maxCollectorsPerSlope) + " a slope may have");
  }
  if (study.collectorSpacing > 0)
    for (int64_t k = 1;; ++k) {
      const double x = first + static_cast<double>(k) * study.collectorSpacing;
      if (x > last) break;
      xs.push_back(x);
    }
  const double analysisX = static_cast<int>(sim.slope.analysisX);
  xs.push_back(analysisX);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  const auto named = [&](double x) {
    for (const DesignCollector& c : s.source.design.collectors)
      if (c.x == x) return true;
    return std::find(study.collectors.begin(), study.collectors.end(), x) != study.collectors.end();
  };
  for (double x : xs) {
    const bool on = extent.contains(x) || x == analysisX;
    Collector k{x, on ? surfaceElevationAt(sim, x) : Ext(0), x == analysisX, named(x), {}, CollectorRole::Plain};
    for (const DesignCollector& c : s.source.design.collectors)
      if (c.x == x) {
        if (k.name.empty()) k.name = c.name;
        if (k.role == CollectorRole::Plain) k.role = c.role;
      }
    (on ? s.collectors : s.offSlope).push_back(std::move(k));
  }
  // Every rock's crossing of every collector is a row a run holds until it is written.
  const auto rows = static_cast<int64_t>(s.collectors.size()) * study.rocks;
  if (rows > maxRowsPerRun)
    throw StudyFileError(study.file.string(), 0, study.collectorSpacing > 0 ? "collector_spacing" : "collectors",
                         std::to_string(s.collectors.size()) + " collectors on " + s.source.slope + " for " +
                             std::to_string(study.rocks) + " rocks make " + std::to_string(rows) +
                             " crossings a run holds, more than the limit of " + std::to_string(maxRowsPerRun));
}

}  // namespace

CaseSetup setUpCase(const Case& c, const StudySpec& study) {
  CaseSetup s;
  s.source = c;
  s.rocks = study.rocks;
  s.trajectories = std::min(study.trajectories.value_or(defaultTrajectoryRocks), study.rocks);
  s.trajectoryRuns = study.trajectories ? 1 : defaultTrajectoryRuns;
  s.fence = study.fence;
  s.studySeed = study.seed;
  s.everyPath = study.record == RecordLevel::All;
  Simulation& sim = s.sim;
  std::string bytes;
  if (c.section) {
    s.design = study.sections[*c.section].design;
    s.designNotes = study.sections[*c.section].notes;
  }
  try {
    bytes = c.section ? sectionSlopeBytes(study.sections[*c.section]) : readFile(c.slopePath.string());
    s.slopeDigest = fileDigest(bytes);
  } catch (const RunError&) {
  }
  try {
    RunChoice& choice = s.choice;
    choice.rock = c.rock;
    choice.rockCount = Int16(study.rocks);
    choice.startVX = study.startVX;
    choice.startVY = study.startVY;
    SlopeFileReader reader = c.section ? SlopeFileReader::fromBytes(bytes) : SlopeFileReader(c.slopePath.string());
    SlopeFileSource source(reader);
    setUpRun(sim, source, choice);
    placeCollectors(s, study);
    if (!c.draws.empty()) {
      s.slopeData = slopeDataOf(sim);
      const SlopeData& d = s.slopeData;
      for (const DrawnValue& v : c.draws)
        if (v.cell > static_cast<int>(d.cells.size()))
          throw StudyFileError(study.file.string(), 0, "vary",
                               "cell " + std::to_string(v.cell) + " is beyond the " + std::to_string(d.cells.size()) +
                                   " cells of " + c.slope);
    }
  } catch (const RunError& e) {
    s.setupError = e.code();
  }
  return s;
}

namespace {

bool sameRock(const RockChoice& a, const RockChoice& b) {
  return a.shape == b.shape && a.density.has_value() == b.density.has_value() &&
         (!a.density || *a.density == *b.density) && a.diameter.value() == b.diameter.value() &&
         a.thickness.value() == b.thickness.value() && a.cylinderLength == b.cylinderLength;
}

}  // namespace

const Simulation* RockSetUps::find(const RockChoice& rock) const {
  for (const auto& [r, sim] : made_)
    if (sameRock(r, rock)) return &sim;
  return nullptr;
}

void RockSetUps::keep(const RockChoice& rock, const Simulation& sim) {
  if (made_.size() < limit) made_.emplace_back(rock, sim);
}

uint32_t setUpDrawn(const CaseSetup& setup, const RunTask& task, int64_t rock, Simulation& sim,
                    std::vector<DrawRow>& draws, RockSetUps* made) {
  const Case& c = setup.source;
  const DrawStream runStream(setup.studySeed, c.caseId, task.runIndex, 0);
  const DrawStream rockStream(setup.studySeed, c.caseId, task.runIndex, rock);
  RunChoice choice = setup.choice;
  // The slope is copied only when a coefficient is drawn.
  std::optional<SlopeData> drawnSlope;
  auto cellOf = [&](int cell) -> SlopeCell& {
    if (!drawnSlope) drawnSlope = setup.slopeData;
    return drawnSlope->cells[static_cast<size_t>(cell - 1)];
  };
  std::optional<Single> startY;
  bool cellsPerRock = false;
  for (const DrawnValue& v : c.draws) {
    const bool perRock = v.sample == Sample::Rock;
    const double x = sample(v.dist, perRock ? rockStream : runStream, v.item);
    double stored = x;
    auto single = [&] {
      const Single f = singleOf(x);
      stored = static_cast<double>(f.value());
      return f;
    };
    auto whole = [&] {
      const int n = wholeOf(x);
      stored = n;
      return n;
    };
    switch (v.target) {
      case Target::Diameter: choice.rock.diameter = single(); break;
      case Target::Thickness: choice.rock.thickness = single(); break;
      case Target::Length: choice.rock.cylinderLength = whole(); break;
      case Target::Density: choice.rock.density = Int16(whole()); break;
      case Target::StartVX: choice.startVX = single(); break;
      case Target::StartVY: choice.startVY = single(); break;
      case Target::StartY: startY = single(); break;
      case Target::Roughness: cellOf(v.cell).roughness = single(); break;
      case Target::Tangential: cellOf(v.cell).tangentialCoeff = single(); break;
      case Target::Normal: cellOf(v.cell).normalCoeff = single(); break;
    }
    if (v.cell > 0 && perRock) cellsPerRock = true;
    // A run's own values (rock 0) are kept with its first rock.
    if (perRock == (rock > 0) || (rock == 1 && !perRock))
      draws.push_back(DrawRow{perRock ? rock : 0, v.target, v.cell, false, stored});
  }
  if (rock > 0) choice.rockCount = Int16(1);
  const SlopeData& slope = drawnSlope ? *drawnSlope : setup.slopeData;
  const Simulation* kept = made && !cellsPerRock ? made->find(choice.rock) : nullptr;
  if (kept) {
    // The same set-up but for the start velocity, which the set-up only stores (startYStep is set below).
    sim = *kept;
    if (choice.startVX) sim.settings.startVX = *choice.startVX;
    if (choice.startVY) sim.settings.startVY = *choice.startVY;
  } else {
    SlopeDataSource source(slope);
    sim = Simulation{};  // a simulation that has run keeps its stores
    setUpRun(sim, source, choice);
    if (made && !cellsPerRock) made->keep(choice.rock, sim);
  }
  if (rock == 0) return task.seed;
  // A rock alone starts where it would in the run (rock K of N at startYLow + K (startYHigh - startYLow) / N),
  // or at its drawn height: the release height of a one-rock run is startYLow + startYStep.
  const Ext low = static_cast<int>(slope.startYLow);
  Ext y;
  if (startY) {
    y = Ext(*startY);
  } else {
    const Single step = dv(static_cast<int>(slope.startYHigh) - static_cast<int>(slope.startYLow), setup.rocks);
    y = low + Ext(static_cast<int>(rock)) * Ext(step);
  }
  sim.settings.startYStep = Single(y - low);
  const uint32_t seed = rockStream.engineSeed(seedItem);
  draws.push_back(DrawRow{rock, Target::Diameter, 0, true, static_cast<double>(seed)});
  return seed;
}

std::vector<RunTask> planRuns(int64_t caseCount, const StudySpec& study, Shard shard) {
  std::vector<RunTask> tasks;
  const int64_t total = caseCount * study.runs;
  const bool byCase = study.record == RecordLevel::Summary;
  for (int64_t i = 0; i < total; ++i) {
    if ((byCase ? i / study.runs : i) % shard.n != shard.k - 1) continue;
    const int64_t r = i % study.runs;
    tasks.push_back(RunTask{i + 1, i / study.runs, r, runSeed(study.seed, r)});
  }
  return tasks;
}

}  // namespace rs::study
