#include "python/rock.h"

#include "engine/shapes.h"
#include "engine/simulation.h"
#include "python/arguments.h"
#include "python/errors.h"

namespace rs::python {

namespace {

RockData rockOf(py::handle shapeArg, py::handle diameter, py::handle length, py::handle thickness, py::handle density) {
  if (!py::isinstance<py::str>(shapeArg)) throwTypeError("shape must be a str: \"sphere\", \"cylinder\" or \"disk\"");
  const std::string shape = py::cast<std::string>(shapeArg);
  RockData r;
  if (const std::optional<int> number = shapeOf(shape))
    r.choice.shape = *number;
  else
    throwValueError("shape must be \"sphere\", \"cylinder\" or \"disk\", not " + std::string(py::repr(shapeArg)));
  r.choice.diameter = singleArg(diameter, "diameter", true);
  if (r.choice.shape == shapeCylinder) {
    if (length.is_none()) throwValueError("length is needed for a cylinder");
    r.choice.cylinderLength = cintArg(length, "length", 1);
  } else if (!length.is_none()) {
    throwValueError("length is only for a cylinder");
  }
  if (r.choice.shape == shapeDisk) {
    if (thickness.is_none()) throwValueError("thickness is needed for a disk");
    r.choice.thickness = singleArg(thickness, "thickness", true);
  } else if (!thickness.is_none()) {
    throwValueError("thickness is only for a disk");
  }
  r.choice.density = Int16(cintArg(density, "density", -32768));
  r.properties.shape = r.choice.shape;
  r.properties.density = *r.choice.density;
  try {
    computeRockProperties(r.properties, r.choice.diameter, r.choice.thickness, r.choice.cylinderLength);
  } catch (const RunError& e) {
    throw ModuleRunError{e.code(), std::nullopt, {}};  // a rock too heavy for a single: 6, as in the programs
  }
  return r;
}

const char* shapeText(int shape) { return shapeName(shape); }

constexpr const char* rockDoc = R"(A rock: its shape, dimensions and density.

Rock(shape, diameter, *, length=None, thickness=None, density=165)

shape      "sphere", "cylinder" or "disk"
diameter   ft, greater than 0 (the cylinder's and the disk's diameter too)
length     ft, cylinders only (and needed there): rounded to whole feet, at least 1
thickness  ft, disks only (and needed there), greater than 0
density    lb/ft³, rounded to a whole number (default 165)

The values are rounded as rocksim_batch rounds its options (the diameter and thickness once to a single).
The properties the run uses follow from them: radius_ft, mass_slug, inertia_slugft2, weight_lb.
RunError 6 (Overflow) when the rock's mass is too large for a single.)";

}  // namespace

void bindRock(py::module_& m) {
  py::class_<RockData>(m, "Rock", rockDoc)
      .def(py::init([](py::object shape, py::object diameter, py::object length, py::object thickness,
                       py::object density) { return rockOf(shape, diameter, length, thickness, density); }),
           py::arg("shape"), py::arg("diameter"), py::kw_only(), py::arg("length") = py::none(),
           py::arg("thickness") = py::none(), py::arg("density") = 165)
      .def_property_readonly(
          "shape", [](const RockData& r) { return shapeText(r.choice.shape); }, "\"sphere\", \"cylinder\" or \"disk\".")
      .def_property_readonly(
          "diameter_ft", [](const RockData& r) { return static_cast<double>(r.choice.diameter.value()); },
          "ft, the diameter as stored (a single).")
      .def_property_readonly(
          "length_ft",
          [](const RockData& r) -> py::object {
            if (r.choice.shape != shapeCylinder) return py::none();
            return py::int_(r.choice.cylinderLength);
          },
          "ft, whole feet: the cylinder's length (None for other shapes).")
      .def_property_readonly(
          "thickness_ft",
          [](const RockData& r) -> py::object {
            if (r.choice.shape != shapeDisk) return py::none();
            return py::float_(static_cast<double>(r.choice.thickness.value()));
          },
          "ft: the disk's thickness as stored (None for other shapes).")
      .def_property_readonly(
          "density_lbft3", [](const RockData& r) { return static_cast<int>(*r.choice.density); }, "lb/ft³.")
      .def_property_readonly(
          "radius_ft", [](const RockData& r) { return static_cast<double>(r.properties.radius.value()); },
          "ft, the rolling radius every formula of the run uses (half the diameter).")
      .def_property_readonly(
          "mass_slug", [](const RockData& r) { return static_cast<double>(r.properties.mass.value()); },
          "slug: the weight in pounds divided by 32.")
      .def_property_readonly(
          "inertia_slugft2", [](const RockData& r) { return static_cast<double>(r.properties.inertia.value()); },
          "slug ft², the moment of inertia about the rolling axis.")
      .def_property_readonly(
          "weight_lb",
          [](const RockData& r) -> py::object {
            const Ext w = rockWeight(r.properties);
            if (std::fabs(w) < 0x1p63L) return py::int_(static_cast<long long>(w));
            return py::float_(static_cast<double>(w));
          },
          "lb, whole pounds: INT(mass × 32), as the programs show the weight.")
      .def(py::pickle(
          [](const RockData& r) {
            const auto real = [](Single v) { return py::float_(static_cast<double>(v.value())); };
            return py::make_tuple(
                shapeText(r.choice.shape), real(r.choice.diameter),
                r.choice.shape == shapeCylinder ? py::object(py::int_(r.choice.cylinderLength))
                                                : py::object(py::none()),
                r.choice.shape == shapeDisk ? py::object(real(r.choice.thickness)) : py::object(py::none()),
                static_cast<int>(*r.choice.density));
          },
          [](const py::tuple& t) {
            if (t.size() != 5) throwValueError("a pickled rocksim.Rock holds 5 values");
            return rockOf(t[0], t[1], t[2], t[3], t[4]);
          }))
      .def("__repr__", [](const RockData& r) {
        std::string s = std::string("rocksim.Rock(\"") + shapeText(r.choice.shape) + "\", diameter=" +
                        std::string(py::repr(py::float_(static_cast<double>(r.choice.diameter.value()))));
        if (r.choice.shape == shapeCylinder) s += ", length=" + std::to_string(r.choice.cylinderLength);
        if (r.choice.shape == shapeDisk)
          s += ", thickness=" + std::string(py::repr(py::float_(static_cast<double>(r.choice.thickness.value()))));
        return s + ", density=" + std::to_string(static_cast<int>(*r.choice.density)) + ")";
      });
}

}  // namespace rs::python
