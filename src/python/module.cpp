// The Python module rocksim.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "platform/version.h"
#include "python/design.h"
#include "python/errors.h"
#include "python/rock.h"
#include "python/run.h"
#include "python/slope.h"
#include "python/study.h"

PYBIND11_MODULE(rocksim, m) {
  namespace py = pybind11;
  py::module_::import("numpy");  // the tables are numpy arrays
  m.doc() = R"(rocksim: the rockfall simulation of rocksim_batch, for scripts and notebooks.

    import rocksim
    slope = rocksim.read_slope("DITCH.DAT")
    rock = rocksim.Rock("sphere", diameter=2)
    r = rocksim.run(slope, rock, rocks=1000, seed=327680, start_velocity=(1, -1),
                    collectors=[150, 172.5], keep_paths=10)
    r.analysis        # the figures at the analysis position, as rocksim_batch --json gives them
    r.passes          # numpy structured array: each rock's crossing of each collector
    r.stops           # numpy structured array: where each rock stopped or left the slope
    r.paths           # (x, y) arrays of the kept rocks' paths
    r.to_pandas()     # the tables as pandas DataFrames
    rocksim.study("STUDY.toml", db="OUT.sqlite", jobs=8)

Distances are in feet, velocities in ft/s, spins in rad/s, energies in ft lb. A run gives the same rocks
on the same paths, and the same figures, as rocksim_batch with the same slope, rock and settings.)";
  // "1.0.0"; the build's whole version text, with its git description, in build_version.
  const std::string_view version = rs::versionText();
  m.attr("__version__") = py::str(std::string(version.substr(0, version.find(' '))));
  m.attr("build_version") = py::str(std::string(version));
  rs::python::bindErrors(m);
  rs::python::bindSlope(m);
  rs::python::bindRock(m);
  rs::python::bindRun(m);
  rs::python::bindStudy(m);
  rs::python::bindDesign(m);
}
