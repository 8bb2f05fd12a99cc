#include "python/run.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "batch/batch_json.h"
#include "engine/random.h"
#include "engine/slope_extent.h"
#include "files/file_names.h"
#include "files/slope_file.h"
#include "python/arguments.h"
#include "python/errors.h"
#include "python/initialised.h"
#include "python/interrupt.h"
#include "python/rock.h"
#include "python/slope.h"
#include "python/table.h"
#include "study/case_run.h"
#include "study/section_design.h"

namespace rs::python {

// What a run gave, as rocksim.RunResult holds it.
struct RunResult {
  py::object analysis, summary, cells, profile, stopCounts, settings;
  py::object passes, stops, paths;
  long long rocks = 0;
  long long seed = 0;
  py::object storeError = py::none();
  long long analysisBelowSurface = 0;
};

}  // namespace rs::python

ROCKSIM_PYTHON_GUARDED_TYPE(rs::python::RunResult)

namespace rs::python {

namespace {

using batch::Json;

// A JSON value as Python objects: dicts, lists, ints, floats, strings and None.
py::object pythonOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return py::none();
    case Json::value_t::boolean: return py::bool_(j.get<bool>());
    case Json::value_t::number_integer: return py::int_(j.get<long long>());
    case Json::value_t::number_unsigned: return py::int_(j.get<unsigned long long>());
    case Json::value_t::number_float: return py::float_(j.get<double>());
    case Json::value_t::string: return py::str(j.get<std::string>());
    case Json::value_t::array: {
      py::list l;
      for (const Json& e : j) l.append(pythonOf(e));
      return l;
    }
    case Json::value_t::object: {
      py::dict d;
      for (const auto& [k, v] : j.items()) d[py::str(k)] = pythonOf(v);
      return d;
    }
    default: return py::none();
  }
}

const TableColumns passColumns = {{"rock", "<i8"},
                                  {"collector_x_ft", "<f8"},
                                  {"speed_fps", "<f8"},
                                  {"bounce_height_ft", "<f8"},
                                  {"spin_rad_s", "<f8"},
                                  {"kinetic_energy_ftlb", "<f8"},
                                  {"translational_energy_ftlb", "<f8"},
                                  {"rotational_energy_ftlb", "<f8"}};
const TableColumns stopColumns = {{"rock", "<i8"}, {"outcome", "<U7"}, {"x_ft", "<f8"}, {"first_impact_x_ft", "<f8"}};

py::array passesArray(const std::vector<study::PassRow>& rows) {
  Table t(passColumns, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const study::PassRow& p = rows[i];
    t.set(i, 0, p.rock);
    t.set(i, 1, p.collectorX);
    t.set(i, 2, p.speed);
    t.set(i, 3, p.bounceHeight);
    t.set(i, 4, p.spin);
    t.set(i, 5, p.kineticEnergy);
    t.set(i, 6, p.translationalEnergy);
    t.set(i, 7, p.rotationalEnergy);
  }
  return t.array();
}

py::array stopsArray(const std::vector<study::StopRow>& rows) {
  Table t(stopColumns, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    t.set(i, 0, rows[i].rock);
    t.setText(i, 1, rows[i].left ? "left" : "stopped");
    t.set(i, 2, rows[i].x);
    t.set(i, 3, rows[i].firstImpactX.value_or(std::numeric_limits<double>::quiet_NaN()));
  }
  return t.array();
}

// One (x, y) pair of arrays per kept rock, rocks 1 .. kept in order (a rock with no trace point has empty
// arrays).
py::list pathsList(const std::vector<study::PathPoint>& points, long long kept) {
  std::vector<std::vector<std::pair<double, double>>> byRock(static_cast<size_t>(kept));
  for (const study::PathPoint& p : points)
    if (p.rock >= 1 && p.rock <= kept) byRock[static_cast<size_t>(p.rock - 1)].emplace_back(p.x, p.y);
  py::list out;
  for (const auto& pts : byRock) {
    py::array_t<double> x(static_cast<py::ssize_t>(pts.size())), y(static_cast<py::ssize_t>(pts.size()));
    auto xs = x.mutable_unchecked<1>();
    auto ys = y.mutable_unchecked<1>();
    for (size_t k = 0; k < pts.size(); ++k) {
      xs(static_cast<py::ssize_t>(k)) = pts[k].first;
      ys(static_cast<py::ssize_t>(k)) = pts[k].second;
    }
    out.append(py::make_tuple(x, y));
  }
  return out;
}

// The collectors: X positions in ft, or mappings {"x": ft, "name": ..., "role": ...} as a [[slope]] table of a
// study file gives them.
std::vector<study::DesignCollector> collectorsArg(py::handle collectors) {
  std::vector<study::DesignCollector> out;
  if (collectors.is_none()) return out;
  if (py::isinstance<py::str>(collectors) || !py::hasattr(collectors, "__iter__"))
    throwTypeError("collectors must be a sequence of X positions in ft or of {x, name, role} mappings");
  int i = 0;
  for (py::handle c : collectors) {
    const std::string item = "collectors[" + std::to_string(i++) + "]";
    study::DesignCollector d;
    if (py::isinstance<py::dict>(c)) {
      bool haveX = false;
      for (auto [k, v] : py::reinterpret_borrow<py::dict>(c)) {
        const std::string key = py::str(k).cast<std::string>();
        if (key == "x") {
          d.x = realArg(v, item + "[\"x\"]");
          haveX = true;
        } else if (key == "name") {
          if (!py::isinstance<py::str>(v)) throwTypeError(item + "[\"name\"] must be a str");
          d.name = v.cast<std::string>();
        } else if (key == "role") {
          if (!py::isinstance<py::str>(v)) throwTypeError(item + "[\"role\"] must be a str");
          const std::string role = v.cast<std::string>();
          const auto r = study::collectorRoleNamed(role);
          if (!r)
            throwValueError(item + "[\"role\"] must be fence, ditch_edge, road_edge or plain, not \"" + role + "\"");
          d.role = *r;
        } else {
          throwValueError(item + ": unknown key \"" + key + "\" (a collector has x, name and role)");
        }
      }
      if (!haveX) throwValueError(item + ": missing x, the collector's X in ft");
    } else {
      d.x = realArg(c, item);
    }
    out.push_back(std::move(d));
  }
  return out;
}

// The arguments of run(), all checked before anything is read or run.
struct RunArguments {
  std::string slopeFile;                 // the slope file's name, when the slope is one
  const SlopeData* slopeData = nullptr;  // else the Slope
  const RockData* rock = nullptr;
  int rocks = 0;
  long long seed = 0;
  Single vx, vy;
  study::SectionDesign design;  // the collectors (sorted by x, each once), the toe and the ditch edge
  long long trajectories = 0;
  bool keepRolling = true;
};

RunArguments runArguments(py::object slopeArg, py::object rockArg, py::object rocksArg, py::object seedArg,
                          py::object startVelocity, py::object collectorsObj, py::object trajectoriesArg,
                          bool keepRolling, py::object toe, py::object ditchEdge) {
  RunArguments a;
  if (!py::isinstance<SlopeData>(slopeArg)) {
    if (!py::isinstance<py::str>(slopeArg) && !py::hasattr(slopeArg, "__fspath__"))
      throwTypeError("slope must be a rocksim.Slope or a slope file's name");
    a.slopeFile = pathArg(slopeArg, "slope");
  } else {
    a.slopeData = &py::cast<const SlopeData&>(slopeArg);
  }
  if (!py::isinstance<RockData>(rockArg)) throwTypeError("rock must be a rocksim.Rock");
  a.rock = &py::cast<const RockData&>(rockArg);
  // A count of rocks is rounded to a whole number, halves to even, as rocksim_batch --rocks and the study
  // file's rocks take it.
  a.rocks = cintArg(rocksArg, "rocks", 0);
  a.seed = wholeModulo(seedArg, "seed", RandomGenerator::modulus);
  if (!py::isinstance<py::sequence>(startVelocity) || py::isinstance<py::str>(startVelocity) ||
      py::len(startVelocity) != 2)
    throwTypeError("start_velocity must be a pair (vx, vy) of velocities in ft/s");
  const py::sequence velocity = py::reinterpret_borrow<py::sequence>(startVelocity);
  a.vx = singleArg(velocity[0], "start_velocity[0]");
  a.vy = singleArg(velocity[1], "start_velocity[1]");
  std::vector<study::DesignCollector> collectors = collectorsArg(collectorsObj);
  std::stable_sort(collectors.begin(), collectors.end(), [](const auto& p, const auto& q) { return p.x < q.x; });
  for (study::DesignCollector& c : collectors)
    if (a.design.collectors.empty() || a.design.collectors.back().x != c.x) a.design.collectors.push_back(std::move(c));
  // As a [[slope]] table: a ditch_edge collector gives the edge when none is given.
  if (!toe.is_none()) a.design.toeX = realArg(toe, "toe");
  if (!ditchEdge.is_none()) a.design.ditchEdgeX = realArg(ditchEdge, "ditch_edge");
  if (!a.design.ditchEdgeX)
    for (const study::DesignCollector& c : a.design.collectors)
      if (c.role == study::CollectorRole::DitchEdge) a.design.ditchEdgeX = c.x;
  if (a.design.toeX && a.design.ditchEdgeX && *a.design.ditchEdgeX < *a.design.toeX)
    throwValueError("ditch_edge lies before the toe");
  a.trajectories = wholeArg(trajectoriesArg, "trajectories", 0, std::numeric_limits<long long>::max());
  a.keepRolling = keepRolling;
  return a;
}

// The set-up of rocksim_batch (without the GIL), then the collectors on the slope it set up.
study::CaseSetup caseSetupOf(const RunArguments& a) {
  study::CaseSetup setup;
  setup.source.caseId = 1;
  setup.source.design = a.design;
  setup.rocks = a.rocks;
  setup.trajectories = static_cast<int>(std::min<long long>(a.trajectories, a.rocks));
  setup.storeFailure = a.keepRolling ? StoreFailure::KeepRolling : StoreFailure::EndRun;
  {
    py::gil_scoped_release released;
    RunChoice choice;
    choice.rock = a.rock->choice;
    choice.rockCount = Int16(a.rocks);
    choice.startVX = a.vx;
    choice.startVY = a.vy;
    try {
      if (!a.slopeData) {
        SlopeFileReader reader(existingPath(a.slopeFile));
        SlopeFileSource source(reader);
        setUpRun(setup.sim, source, choice);
      } else {
        SlopeDataSource source(*a.slopeData);
        setUpRun(setup.sim, source, choice);
      }
    } catch (const RunError& e) {
      throw ModuleRunError{e.code(), std::nullopt, a.slopeFile};
    }
  }
  const Simulation& sim = setup.sim;
  const SlopeExtent extent = slopeExtent(sim.slope);
  const double analysisX = static_cast<int>(sim.slope.analysisX);
  for (const study::DesignCollector& c : a.design.collectors)
    if (!extent.contains(c.x) && c.x != analysisX) throwValueError("collectors: " + offSlopeText(c.x, extent));
  // The analysis position is always a collector, as in a study, wherever it lies.
  std::vector<double> all;
  for (const study::DesignCollector& c : a.design.collectors) all.push_back(c.x);
  all.push_back(analysisX);
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  for (double x : all) {
    const auto named = std::find_if(a.design.collectors.begin(), a.design.collectors.end(),
                                    [&](const study::DesignCollector& c) { return c.x == x; });
    const bool isNamed = named != a.design.collectors.end();
    setup.collectors.push_back(study::Collector{x, study::surfaceElevationAt(sim, x), x == analysisX, isNamed,
                                                isNamed ? named->name : std::string(),
                                                isNamed ? named->role : study::CollectorRole::Plain});
  }
  return setup;
}

// What run() returns: the figures of rocksim_batch --json (none when a store failed), and the records.
RunResult resultOf(const RunArguments& a, const study::CaseSetup& setup, const study::RunRecord& rec,
                   const Simulation& end) {
  RunResult r;
  r.rocks = a.rocks;
  r.seed = a.seed;
  r.settings = pythonOf(batch::settingsJson(setup.sim));
  if (rec.captureError) {
    r.storeError = py::int_(*rec.captureError);
    r.analysis = r.summary = r.cells = r.profile = r.stopCounts = py::none();
  } else {
    Json run;
    try {
      run = batch::runJson(end);
    } catch (const RunError& e) {
      throw ModuleRunError{e.code(), std::nullopt, {}};  // a figure of the pages beyond its type, as in rocksim_batch
    }
    r.analysis = pythonOf(run["analysis"]);
    r.summary = pythonOf(run["summary"]);
    r.cells = pythonOf(run["cells"]);
    r.profile = pythonOf(run["path"]);
    r.stopCounts = pythonOf(run["stops"]);
  }
  r.analysisBelowSurface = rec.analysisBelowSurface;
  r.passes = passesArray(rec.passes);
  r.stops = stopsArray(rec.stops);
  r.paths = pathsList(rec.paths, setup.trajectories);
  return r;
}

RunResult runOne(py::object slopeArg, py::object rockArg, py::object rocksArg, py::object seedArg,
                 py::object startVelocity, py::object collectorsObj, py::object trajectoriesArg, bool keepRolling,
                 py::object toe, py::object ditchEdge) {
  const RunArguments a = runArguments(slopeArg, rockArg, rocksArg, seedArg, startVelocity, collectorsObj,
                                      trajectoriesArg, keepRolling, toe, ditchEdge);
  const study::CaseSetup setup = caseSetupOf(a);
  const study::RunTask task{1, 0, 0, static_cast<uint32_t>(a.seed)};
  study::RunRecord rec;
  Simulation end;
  runWithoutGil([&](std::atomic<bool>& stop) { rec = study::runCase(setup, task, &stop, &end); });
  if (rec.error) throw ModuleRunError{rec.errorCode, rec.errorRock, {}};
  return resultOf(a, setup, rec, end);
}

py::dict toPandas(const RunResult& r) {
  py::module_ pd;
  try {
    pd = py::module_::import("pandas");
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
    throw py::import_error("RunResult.to_pandas needs pandas (Debian's python3-pandas)");
  }
  py::dict out;
  out["passes"] = pd.attr("DataFrame")(r.passes);
  out["stops"] = pd.attr("DataFrame")(r.stops);
  py::list rock, seq, x, y;
  const py::list paths = r.paths;
  for (size_t k = 0; k < paths.size(); ++k) {
    const py::tuple xy = paths[k];
    const auto px = py::cast<py::array_t<double>>(xy[0]);
    const auto py_ = py::cast<py::array_t<double>>(xy[1]);
    for (py::ssize_t i = 0; i < px.size(); ++i) {
      rock.append(k + 1);
      seq.append(i);
      x.append(px.at(i));
      y.append(py_.at(i));
    }
  }
  py::dict columns;
  const py::module_ np = py::module_::import("numpy");
  columns["rock"] = np.attr("array")(rock, "int64");
  columns["seq"] = np.attr("array")(seq, "int64");
  columns["x_ft"] = np.attr("array")(x, "float64");
  columns["y_ft"] = np.attr("array")(y, "float64");
  out["paths"] = pd.attr("DataFrame")(columns);
  return out;
}

constexpr const char* runDoc =
    R"(_run(slope, rock, *, rocks, seed, start_velocity, collectors, trajectories, keep_rolling, toe, ditch_edge)

One run, as rocksim.run() makes each of its runs (see help(rocksim.run)).)";

constexpr const char* resultDoc = R"(What a run gave.

analysis     dict, or None (see capture_error): the figures at the slope's analysis position exactly
             as rocksim_batch --json gives them in runs[0].analysis: passCount (rocks measured),
             heightMax (ft), speedMax, speedMin
             (ft/s; speedMin 1000 when no rock passed), spinAtSpeedMax (rad/s), speedSum (ft/s),
             speedSqSum (ft²/s²), heightSum (ft), heightHistogram (rocks per whole ft of bounce height,
             0..100), speedHistogram (rocks per whole ft/s, 0..150)
summary      dict or None (no rock passed): averageSpeed (ft/s), averageHeight (ft), speedDeviation
             (ft/s), kineticEnergyMax (ft lb), as the summary page shows them
cells        list of dicts, one per cell: the exit figures at each cell's end (exitSpeedMax ft/s,
             exitHeightMax ft, sums, exitCount) and "shown", the cell data page's row (None when no rock
             passed the cell's end)
profile      dict: heightMax (ft) and speedMax (ft/s) along the slope, 63 columns of its length
stop_counts  list: rocks stopped per 10 ft interval, entry k for X from 10k to 10k + 10 ft
settings     dict: rockCount, startVX, startVY (ft/s) and startYStep (ft) as the run was set up
passes       numpy structured array, one row per rock and collector crossed, by rock then collector
             (the analysis position is always a collector), where the rock really is at x (on its
             path after any contact short of x; never below the
             surface line; a rolling rock is on it):
               rock                       the rock's number, from 1
               collector_x_ft             ft, the collector's X
               speed_fps                  ft/s, the rock's speed there
               bounce_height_ft           ft, its lowest point above the slope's surface line there (its
                                          centre is one radius higher)
               spin_rad_s                 rad/s, its angular velocity
               kinetic_energy_ftlb        ft lb, translational and rotational
               translational_energy_ftlb  ft lb, ½ m v²
               rotational_energy_ftlb     ft lb, ½ I ω²
analysis_below_surface
             the measurements of `analysis` (made at the first flight step past the analysis position, on
             that step's parabola) that lay below the surface line: a step that met the ground first
stops        numpy structured array, one row per rock:
               rock                 the rock's number
               outcome              "stopped" (came to rest) or "left" (left the slope past its last cell)
               x_ft                 ft, where it stopped, or the last cell's end where it left
               first_impact_x_ft    ft, its first contact at or beyond the toe (NaN without toe, or when it
                                    had none), as a study's stops table has it
paths        list of (x, y) pairs of numpy arrays (ft), one per kept rock (rock 1 first, as many as
             trajectories asked for): the points the run screen plots
rocks        the rocks rolled
seed         the generator state the run started from (0 .. 2**24 - 1)
capture_error  None, or the code (6 Overflow or 9 Subscript out of range) of the 16-bit store of the
             figures that failed: the run went on (keep_rolling=True), analysis, summary, cells, profile
             and stop_counts are None, passes, stops and paths are complete (the study database's
             analysis.capture_error)

to_pandas() gives the tables as pandas DataFrames.)";

}  // namespace

void bindRun(py::module_& m) {
  py::class_<RunResult>(m, "RunResult", resultDoc)
      .def_readonly("analysis", &RunResult::analysis,
                    "dict: the figures at the analysis position, as rocksim_batch --json's runs[0].analysis.")
      .def_readonly("summary", &RunResult::summary,
                    "dict or None: averageSpeed (ft/s), averageHeight (ft), speedDeviation (ft/s), "
                    "kineticEnergyMax (ft lb).")
      .def_readonly("cells", &RunResult::cells, "list of dicts: the exit figures at each cell's end (ft, ft/s).")
      .def_readonly("profile", &RunResult::profile,
                    "dict: heightMax (ft) and speedMax (ft/s) in 63 columns along the slope.")
      .def_readonly("stop_counts", &RunResult::stopCounts, "list: rocks stopped per 10 ft interval.")
      .def_readonly("settings", &RunResult::settings,
                    "dict: rockCount, startVX, startVY (ft/s), startYStep (ft) as set up.")
      .def_readonly("passes", &RunResult::passes,
                    "numpy structured array: rock, collector_x_ft, speed_fps, bounce_height_ft, spin_rad_s, "
                    "kinetic_energy_ftlb, translational_energy_ftlb, rotational_energy_ftlb.")
      .def_readonly("analysis_below_surface", &RunResult::analysisBelowSurface,
                    "The analysis measurements that lay below the surface line.")
      .def_readonly("stops", &RunResult::stops, "numpy structured array: rock, outcome, x_ft, first_impact_x_ft.")
      .def_readonly("paths", &RunResult::paths, "list of (x, y) numpy arrays in ft, one per kept rock.")
      .def_readonly("rocks", &RunResult::rocks, "The rocks rolled.")
      .def_readonly("seed", &RunResult::seed, "The generator state the run started from (0 .. 2**24 - 1).")
      .def_readonly("capture_error", &RunResult::storeError,
                    "None, or the code (6 or 9) of the 16-bit store of the figures that failed (keep_rolling=True).")
      .def_property_readonly(
          "store_error",
          [](const RunResult& r) {
            if (PyErr_WarnEx(PyExc_DeprecationWarning,
                             "RunResult.store_error is now capture_error, as in the study database", 1) < 0)
              throw py::error_already_set();
            return r.storeError;
          },
          "Former name of capture_error.")
      .def("to_pandas", &toPandas,
           R"(to_pandas(self) -> dict[str, pandas.DataFrame]

The tables as pandas DataFrames, in a dict: "passes" and "stops" (the columns of the arrays),
"paths" (one row per point: rock, seq from 0 along the path, x_ft, y_ft). ImportError without pandas.)")
      .def(py::pickle(
          [](const RunResult& r) {
            return py::make_tuple(r.analysis, r.summary, r.cells, r.profile, r.stopCounts, r.settings, r.passes,
                                  r.stops, r.paths, r.rocks, r.seed, r.storeError, r.analysisBelowSurface);
          },
          [](const py::tuple& t) {
            if (t.size() != 13) throwValueError("a pickled rocksim.RunResult holds 13 values");
            RunResult r;
            r.analysis = t[0];
            r.summary = t[1];
            r.cells = t[2];
            r.profile = t[3];
            r.stopCounts = t[4];
            r.settings = t[5];
            r.passes = t[6];
            r.stops = t[7];
            r.paths = t[8];
            r.rocks = py::cast<long long>(t[9]);
            r.seed = py::cast<long long>(t[10]);
            r.storeError = t[11];
            r.analysisBelowSurface = py::cast<long long>(t[12]);
            return r;
          }))
      .def("__repr__", [](const RunResult& r) {
        return "<rocksim.RunResult: " + std::to_string(r.rocks) + " rocks, " + std::to_string(py::len(r.passes)) +
               " passes, " + std::to_string(py::len(r.paths)) + " paths>";
      });

  m.def("_run", &runOne, py::arg("slope"), py::arg("rock"), py::kw_only(), py::arg("rocks") = 100,
        py::arg("seed") = RandomGenerator::startSeed, py::arg("start_velocity") = py::make_tuple(1, -1),
        py::arg("collectors") = py::tuple(), py::arg("trajectories") = 0, py::arg("keep_rolling") = true,
        py::arg("toe") = py::none(), py::arg("ditch_edge") = py::none(), runDoc);
}

}  // namespace rs::python
