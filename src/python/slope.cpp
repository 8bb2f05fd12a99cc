#include "python/slope.h"

#include <pybind11/numpy.h>

#include <cstring>

#include "files/file_names.h"
#include "files/slope_file.h"
#include "platform/cp437.h"
#include "python/arguments.h"
#include "python/errors.h"
#include "python/table.h"

namespace rs::python {

SlopeData readSlopeFile(const std::string& name) {
  SlopeFileReader reader(existingPath(name));
  Simulation sim;
  reader.readHeader(sim);
  // Loading a cell derives its roughness angle from the rock's radius, which is not known yet: any radius
  // but 0 reads the cells as they are.
  sim.rock.radius = 1;
  reader.readCells(sim);
  return study::slopeDataOf(sim);
}

namespace {

const TableColumns cellColumns = {{"roughness_ft", "<f4"}, {"tangential", "<f4"}, {"restitution", "<f4"},
                                  {"begin_x_ft", "<i2"},   {"begin_y_ft", "<i2"}, {"end_x_ft", "<i2"},
                                  {"end_y_ft", "<i2"}};

py::array cellsArray(const SlopeData& d) {
  Table t(cellColumns, d.cells.size());
  for (size_t i = 0; i < d.cells.size(); ++i) {
    const SlopeCell& c = d.cells[i];
    t.set(i, 0, c.roughness.value());
    t.set(i, 1, c.tangentialCoeff.value());
    t.set(i, 2, c.normalCoeff.value());
    t.set(i, 3, c.beginX.value());
    t.set(i, 4, c.beginY.value());
    t.set(i, 5, c.endX.value());
    t.set(i, 6, c.endY.value());
  }
  return t.array();
}

// One cell from a row of a structured array with the fields of Slope.cells, or from a sequence of its seven
// values in that order.
SlopeCell cellOf(py::handle row, size_t i) {
  const std::string at = "cells[" + std::to_string(i) + "]";
  std::vector<py::object> v;
  py::object names = py::none();
  if (py::hasattr(row, "dtype")) names = py::getattr(row, "dtype").attr("names");
  if (!names.is_none()) {
    for (const auto& [name, type] : cellColumns) {
      (void)type;
      if (!py::cast<bool>(names.attr("__contains__")(name))) throwValueError(at + " has no field " + name);
      v.push_back(row[py::str(name)]);
    }
  } else {
    if (!py::isinstance<py::sequence>(row) || py::isinstance<py::str>(row))
      throwTypeError(at +
                     " must be a sequence of 7 numbers (roughness_ft, tangential, restitution, begin_x_ft, "
                     "begin_y_ft, end_x_ft, end_y_ft)");
    const py::sequence s = py::reinterpret_borrow<py::sequence>(row);
    if (s.size() != 7)
      throwValueError(at +
                      " must have 7 values (roughness_ft, tangential, restitution, begin_x_ft, begin_y_ft, "
                      "end_x_ft, end_y_ft), not " +
                      std::to_string(s.size()));
    for (size_t k = 0; k < 7; ++k) v.push_back(s[k]);
  }
  SlopeCell c;
  c.roughness = singleArg(v[0], at + ".roughness_ft");
  c.tangentialCoeff = singleArg(v[1], at + ".tangential");
  c.normalCoeff = singleArg(v[2], at + ".restitution");
  c.beginX = cintArg(v[3], at + ".begin_x_ft", -32768);
  c.beginY = cintArg(v[4], at + ".begin_y_ft", -32768);
  c.endX = cintArg(v[5], at + ".end_x_ft", -32768);
  c.endY = cintArg(v[6], at + ".end_y_ft", -32768);
  return c;
}

SlopeData slopeOf(py::handle cells, py::handle analysisX, py::handle startYLow, py::handle startYHigh,
                  py::handle location) {
  SlopeData d;
  d.analysisX = cintArg(analysisX, "analysis_x_ft", -32768);
  d.startYLow = cintArg(startYLow, "start_y_low_ft", -32768);
  d.startYHigh = cintArg(startYHigh, "start_y_high_ft", -32768);
  d.location = pcTextArg(location, "location");
  if (!py::hasattr(cells, "__iter__") || py::isinstance<py::str>(cells))
    throwTypeError("cells must be a sequence of cells or a structured array like Slope.cells");
  size_t i = 0;
  for (py::handle row : cells) {
    if (i == 32767) throwValueError("cells: a slope has at most 32767 cells");
    d.cells.push_back(cellOf(row, i++));
  }
  return d;
}

constexpr const char* slopeDoc =
    R"(A slope: straight cells from the top of the slope down, as a slope data file holds them.

Slope(cells: CellRows, *, analysis_x_ft: float, start_y_low_ft: float, start_y_high_ft: float,
      location: str = "")

cells            the cells in order: a structured array with the fields of Slope.cells, or a sequence
                 of rows (roughness_ft, tangential, restitution, begin_x_ft, begin_y_ft, end_x_ft,
                 end_y_ft); each cell's end is normally the next one's beginning
analysis_x_ft    ft, the X at which every passing rock is measured for the run's analysis figures
start_y_low_ft   ft, the release height of the first rock (rocks are released at the first cell's
start_y_high_ft  ft, the release height of the last rock   beginning X, heights spread evenly between)
location         the slope's location text (characters of the PC character set)

The numbers are stored as the programs store them: roughness, tangential and restitution as singles
(float32, the value rounded once as rocksim_batch rounds a typed decimal), the X and Y of the cells and the
header as 16-bit integers (rounded to whole feet, halves to even). read_slope() reads a slope data file.
A Slope cannot be changed; make a new one from changed cells:

    cells = slope.cells
    cells["restitution"] *= 0.9
    softer = rocksim.Slope(cells, analysis_x_ft=slope.analysis_x_ft, start_y_low_ft=slope.start_y_low_ft,
                           start_y_high_ft=slope.start_y_high_ft, location=slope.location))";

constexpr const char* cellsDoc = R"(The cells, a new numpy structured array each time, one row per cell:

roughness_ft   float32, ft, the surface roughness
tangential     float32, the tangential (friction) coefficient, a fraction 0..1
restitution    float32, the normal coefficient of restitution
begin_x_ft     int16, ft, X of the cell's beginning (upper end)
begin_y_ft     int16, ft, Y of its beginning
end_x_ft       int16, ft, X of its end
end_y_ft       int16, ft, Y of its end)";

}  // namespace

void bindSlope(py::module_& m) {
  py::class_<SlopeData>(m, "Slope", slopeDoc)
      .def(py::init([](py::object cells, py::object analysisX, py::object startYLow, py::object startYHigh,
                       py::object location) { return slopeOf(cells, analysisX, startYLow, startYHigh, location); }),
           py::arg("cells"), py::kw_only(), py::arg("analysis_x_ft"), py::arg("start_y_low_ft"),
           py::arg("start_y_high_ft"), py::arg("location") = "",
           "__init__(self, cells: CellRows, *, analysis_x_ft: float, start_y_low_ft: float, start_y_high_ft: float, "
           "location: str = \"\") -> None\n\nA slope of those cells: see help(rocksim.Slope).")
      .def_property_readonly("cells", &cellsArray, cellsDoc)
      .def_property_readonly(
          "cell_count", [](const SlopeData& d) { return d.cells.size(); }, "The number of cells.")
      .def_property_readonly(
          "analysis_x_ft", [](const SlopeData& d) { return static_cast<int>(d.analysisX); },
          "ft, the X at which every passing rock is measured for the run's analysis figures.")
      .def_property_readonly(
          "start_y_low_ft", [](const SlopeData& d) { return static_cast<int>(d.startYLow); },
          "ft, the release height of the first rock (the first value of the start zone in the file).")
      .def_property_readonly(
          "start_y_high_ft", [](const SlopeData& d) { return static_cast<int>(d.startYHigh); },
          "ft, the release height of the last rock (the second value of the start zone in the file).")
      .def_property_readonly(
          "location", [](const SlopeData& d) { return cp437ToUtf8(d.location); },
          "The location text (\"UNKNOWN\" and 12 blanks when the file has no location line).")
      .def(py::pickle(
          [](const SlopeData& d) {
            return py::make_tuple(cellsArray(d), static_cast<int>(d.analysisX), static_cast<int>(d.startYLow),
                                  static_cast<int>(d.startYHigh), cp437ToUtf8(d.location));
          },
          [](const py::tuple& t) {
            if (t.size() != 5) throwValueError("a pickled rocksim.Slope holds 5 values");
            return slopeOf(t[0], t[1], t[2], t[3], t[4]);
          }))
      .def("__repr__", [](const SlopeData& d) {
        return "rocksim.Slope(" + std::to_string(d.cells.size()) +
               " cells, analysis_x_ft=" + std::to_string(static_cast<int>(d.analysisX)) +
               ", location=" + std::string(py::repr(py::str(cp437ToUtf8(d.location)))) + ")";
      });

  m.def(
      "read_slope",
      [](py::object file) {
        const std::string name = pathArg(file, "file");
        py::gil_scoped_release released;
        try {
          return readSlopeFile(name);
        } catch (const RunError& e) {
          throw ModuleRunError{e.code(), std::nullopt, name};
        }
      },
      py::arg("file"),
      R"(read_slope(file: str | os.PathLike[str]) -> Slope

Reads a slope data file into a Slope.

file   the file's name (str or os.PathLike); its letters are matched without regard to case, and "\" or
       "/" separate folders, as the programs find it

Raises RunError with the code the programs give: 53 File not found, 76 Path not found, 64 Bad file
name, 70 Permission denied, 75 Path/File access error (a folder), 62 Input past end of file (the file
ends before its last cell), 6 Overflow (a number beyond its stored type), 9 Subscript out of range (a
negative number of cells). The error's .file is the name given.)");
}

}  // namespace rs::python
