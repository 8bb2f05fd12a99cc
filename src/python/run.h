#pragma once
// rocksim.run and its result.
#include <pybind11/pybind11.h>

namespace rs::python {

namespace py = pybind11;

void bindRun(py::module_& m);

}  // namespace rs::python
