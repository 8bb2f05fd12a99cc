// The Python module rocksim.
#include <pybind11/pybind11.h>

#include "platform/version.h"
#include "python/design.h"
#include "python/errors.h"
#include "python/rock.h"
#include "python/run.h"
#include "python/slope.h"
#include "python/study.h"

// The extension module of the package rocksim (rocksim/__init__.py gives its names, with the functions
// written in Python around _run and _study). Its classes and functions are named as the package's own
// (rocksim.Rock, not rocksim._rocksim.Rock): that is where users, pickle and help() find them.
PYBIND11_MODULE(_rocksim, m) {
  namespace py = pybind11;
  // Every docstring starts with the signature as the stubs (__init__.pyi) give it, with real types; the
  // ones pybind11 writes would show each parameter as "object".
  py::options options;
  options.disable_function_signatures();
  m.attr("__name__") = "rocksim";
  m.doc() = "The compiled part of the package rocksim: see help(rocksim).";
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
  m.attr("__name__") = "rocksim._rocksim";
}
