#pragma once
// rocksim.retention and rocksim.fence_design.
#include <pybind11/pybind11.h>

namespace rs::python {

void bindDesign(pybind11::module_& m);

}  // namespace rs::python
