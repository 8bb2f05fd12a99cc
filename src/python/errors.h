#pragma once
// rocksim.RunError and rocksim.StudyError, and the C++ exceptions that become them.
#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace rs::python {

namespace py = pybind11;

// Becomes rocksim.RunError: a run-time error of the engine (with the rock in motion) or of reading a slope
// file (with its name). A bare rs::RunError becomes one with neither.
struct ModuleRunError {
  int code = 0;
  std::optional<long long> rock;
  std::string file;
};

// Becomes rocksim.StudyError: what rocksim_study would have printed, and its exit status.
struct ModuleStudyError {
  int status = 1;
  std::string message;
};

// Defines the exception classes in `m` and translates the C++ exceptions to them.
void bindErrors(py::module_& m);

}  // namespace rs::python
