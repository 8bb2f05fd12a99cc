#pragma once
// rocksim.Slope: a slope as a slope data file holds it, read from a file or made in Python.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "engine/run_setup.h"
#include "engine/simulation.h"
#include "python/initialised.h"
#include "study/cases.h"

namespace rs::python {

namespace py = pybind11;

// A slope and its source for setUpRun are the study's: the module reads and runs them the same way.
using SlopeData = study::SlopeData;
using SlopeDataSource = study::SlopeDataSource;

// Reads a slope data file, its name matched without regard to case. Throws RunError with the code the
// programs give (53, 62, 6, 9, ...).
SlopeData readSlopeFile(const std::string& name);

void bindSlope(py::module_& m);

}  // namespace rs::python

ROCKSIM_PYTHON_GUARDED_TYPE(rs::python::SlopeData)
