// Expanding a study into cases and runs, and setting up a case as rocksim_batch sets up its run.
#include "study/cases.h"

#include <algorithm>
#include <cstdio>

#include "engine/slope_extent.h"
#include "files/file_digest.h"
#include "files/slope_file.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace rs::study {

std::vector<Case> expandCases(const StudySpec& study) {
  std::vector<Case> cases;
  for (const std::string& slope : study.slopes) {
    const std::filesystem::path p(slope);
    const std::filesystem::path where = p.is_absolute() ? p : study.folder / p;
    for (const RockTable& t : study.rockTables) {
      // A dimension that the shape has not: one pass with 0.
      const std::vector<Single> thicknesses = t.shape == 1 ? t.thicknesses : std::vector<Single>{Single()};
      const std::vector<int> lengths = t.shape == 2 ? t.lengths : std::vector<int>{0};
      for (Single d : t.diameters)
        for (Single th : thicknesses)
          for (int len : lengths)
            for (int density : t.densities) {
              Case c;
              c.caseId = static_cast<int64_t>(cases.size()) + 1;
              c.slope = slope;
              c.slopePath = where;
              c.rock.shape = t.shape;
              c.rock.density = Int16(density);
              c.rock.diameter = d;
              c.rock.thickness = th;
              c.rock.cylinderLength = len;
              if (const auto found = study.designs.find(slope); found != study.designs.end()) c.design = found->second;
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
    if (!extent.contains(x) && x != analysisX) {
      s.offSlope.push_back(x);
      continue;
    }
    Collector k{x, surfaceElevationAt(sim, x), x == analysisX, named(x), {}, CollectorRole::Plain};
    for (const DesignCollector& c : s.source.design.collectors)
      if (c.x == x) {
        if (k.name.empty()) k.name = c.name;
        if (k.role == CollectorRole::Plain) k.role = c.role;
      }
    s.collectors.push_back(std::move(k));
  }
}

}  // namespace

CaseSetup setUpCase(const Case& c, const StudySpec& study) {
  CaseSetup s;
  s.source = c;
  s.rocks = study.rocks;
  s.trajectories = study.trajectories;
  s.fence = study.fence;
  s.everyPath = study.record == RecordLevel::All;
  Simulation& sim = s.sim;
  try {
    s.slopeDigest = fileDigest(readFile(c.slopePath.string()));
  } catch (const RunError&) {
  }
  try {
    RunChoice choice;
    choice.rock = c.rock;
    choice.rockCount = Int16(study.rocks);
    choice.startVX = study.startVX;
    choice.startVY = study.startVY;
    SlopeFileReader reader(c.slopePath.string());
    SlopeFileSource source(reader);
    setUpRun(sim, source, choice);
    placeCollectors(s, study);
  } catch (const RunError& e) {
    s.setupError = e.code();
  }
  return s;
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
