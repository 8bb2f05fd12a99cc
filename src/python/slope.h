#pragma once
// rocksim.Slope: a slope as a slope data file holds it, read from a file or made in Python.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "engine/run_setup.h"
#include "engine/simulation.h"
#include "python/initialised.h"

namespace rs::python {

namespace py = pybind11;

struct SlopeData {
  Int16 analysisX;               // ft
  Int16 startYLow;               // ft, the first rock's release height
  Int16 startYHigh;              // ft, the last rock's
  std::vector<SlopeCell> cells;  // cells 1..N as read (roughnessAngle not derived: it depends on the rock)
  std::string location;          // PC character codes
};

// Reads a slope data file, its name matched without regard to case. Throws RunError with the code the
// programs give (53, 62, 6, 9, ...).
SlopeData readSlopeFile(const std::string& name);

// A slope held in memory as the slope of setUpRun: the header, then each cell loaded in order with the
// run's rock, then the location, exactly as the reader of the file gives them.
class SlopeDataSource final : public SlopeSource {
 public:
  explicit SlopeDataSource(const SlopeData& data) : data_(data) {}
  void readHeader(Simulation& sim) override;
  void readCells(Simulation& sim) override;

 private:
  const SlopeData& data_;
};

void bindSlope(py::module_& m);

}  // namespace rs::python

ROCKSIM_PYTHON_GUARDED_TYPE(rs::python::SlopeData)
