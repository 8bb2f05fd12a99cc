#pragma once
// rocksim.study: rocksim_study run, from Python.
#include <pybind11/pybind11.h>

namespace rs::python {

namespace py = pybind11;

void bindStudy(py::module_& m);

}  // namespace rs::python
