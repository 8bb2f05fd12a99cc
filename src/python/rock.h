#pragma once
// rocksim.Rock: the rock of a run, its shape and dimensions, and the properties the engine derives.
#include <pybind11/pybind11.h>

#include "engine/model.h"
#include "engine/run_setup.h"
#include "python/initialised.h"

namespace rs::python {

namespace py = pybind11;

struct RockData {
  RockChoice choice;    // as setUpRun takes it; the density always given
  RockSpec properties;  // radius, mass and inertia as the run's set-up computes them
};

void bindRock(py::module_& m);

}  // namespace rs::python

ROCKSIM_PYTHON_GUARDED_TYPE(rs::python::RockData)
