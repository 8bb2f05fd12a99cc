#include "python/arguments.h"

#include <cmath>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/number_text.h"

namespace rs::python {

void throwValueError(const std::string& message) { throw py::value_error(message); }
void throwTypeError(const std::string& message) { throw py::type_error(message); }

namespace {

std::string typeName(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

bool isInteger(py::handle value) { return !PyBool_Check(value.ptr()) && PyIndex_Check(value.ptr()); }

bool isDecimal(py::handle value) {
  // Kept for the life of the process (never released while the interpreter may be finalising).
  static const py::handle decimalType = py::object(py::module_::import("decimal").attr("Decimal")).release();
  return py::isinstance(value, decimalType);
}

// The decimal text of a real argument: an integer's digits, a decimal.Decimal as written (so that
// Decimal("164.50000000000001") is the decimal typed, as on rocksim_batch's command line), or the
// shortest repr of a float (the decimal the float was most likely typed as).
std::string decimalOf(py::handle value, const std::string& name) {
  if (PyBool_Check(value.ptr())) throwTypeError(name + " must be a number, not bool");
  if (isInteger(value)) return py::str(py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr())));
  if (isDecimal(value)) {
    const std::string text = py::str(value);
    const TypedNumber n = readTypedNumber(text);
    if (!n.isNumber || n.overflow) throwValueError(name + " must be a finite number, not " + text);
    return text;
  }
  if (PyFloat_Check(value.ptr()) || PyObject_HasAttrString(value.ptr(), "__float__")) {
    const double d = py::cast<double>(py::float_(py::reinterpret_borrow<py::object>(value)));
    if (!std::isfinite(d))
      throwValueError(name + " must be a finite number, not " + std::string(py::repr(py::float_(d))));
    return py::repr(py::float_(d));
  }
  throwTypeError(name + " must be a number, not " + typeName(value));
}

}  // namespace

Single singleArg(py::handle value, const std::string& name, bool positive) {
  const std::string text = decimalOf(value, name);
  const float f = readTypedNumber(text).single;
  if (!std::isfinite(f)) throwValueError(name + " is too large for a single: " + text);
  if (positive && !(f > 0)) throwValueError(name + " must be greater than 0, not " + text);
  return Single::fromFloat(f);
}

int cintArg(py::handle value, const std::string& name, int low) {
  const std::string text = decimalOf(value, name);
  const long double r = readTypedNumber(text).rounded;
  if (!(r >= low && r <= 32767.0L))
    throwValueError(name + " must be from " + std::to_string(low) + " to 32767 when rounded to a whole number, not " +
                    text);
  return static_cast<int>(r);
}

double realArg(py::handle value, const std::string& name) {
  const std::string text = decimalOf(value, name);
  const double d = readTypedNumber(text).real64;
  if (!std::isfinite(d)) throwValueError(name + " must be a finite number, not " + text);
  return d;
}

long long wholeArg(py::handle value, const std::string& name, long long low, long long high) {
  if (!isInteger(value)) throwTypeError(name + " must be an integer, not " + typeName(value));
  const py::object i = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(i.ptr(), &overflow);
  if (overflow != 0 || v < low || v > high)
    throwValueError(name + " must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
                    std::string(py::str(i)));
  return v;
}

long long wholeModulo(py::handle value, const std::string& name, long long modulus) {
  if (!isInteger(value)) throwTypeError(name + " must be an integer, not " + typeName(value));
  const py::object i = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  // Python's remainder takes the sign of the divisor: 0..modulus - 1 for any integer, however large.
  const py::object r = py::reinterpret_steal<py::object>(PyNumber_Remainder(i.ptr(), py::int_(modulus).ptr()));
  if (!r) throw py::error_already_set();
  return py::cast<long long>(r);
}

std::string pathArg(py::handle value, const std::string& name) {
  if (!py::isinstance<py::str>(value) && !PyObject_HasAttrString(value.ptr(), "__fspath__"))
    throwTypeError(name + " must be a file name (str or os.PathLike), not " + typeName(value));
  const py::object p = py::module_::import("os").attr("fspath")(value);
  if (!py::isinstance<py::str>(p)) throwTypeError(name + " must be a file name given as text, not bytes");
  return py::cast<std::string>(p);
}

std::string pcTextArg(py::handle value, const std::string& name) {
  if (!py::isinstance<py::str>(value)) throwTypeError(name + " must be a str, not " + typeName(value));
  Py_UCS4* codes = PyUnicode_AsUCS4Copy(value.ptr());
  if (!codes) throw py::error_already_set();
  const Py_ssize_t n = PyUnicode_GetLength(value.ptr());
  std::string out;
  for (Py_ssize_t k = 0; k < n; ++k) {
    const char32_t cp = codes[k];
    const int code = cp == '\r' || cp == '\n' || cp == 0 ? -1 : unicodeToCp437(cp);
    if (code < 0) {
      PyMem_Free(codes);
      throwValueError(name + ": the character at " + std::to_string(k) + " has no PC character");
    }
    out += static_cast<char>(code);
  }
  PyMem_Free(codes);
  return out;
}

}  // namespace rs::python
