#pragma once
// The arguments of the module's functions, checked as they are taken: a value of the wrong kind is a
// TypeError and a value out of range a ValueError, each naming the argument. Numbers the engine stores as
// singles are taken as rocksim_batch takes them from its command line: the decimal (here the shortest one
// that gives the Python number back) rounded once to the nearest single.
#include <pybind11/pybind11.h>

#include <string>

#include "platform/numbers.h"

namespace rs::python {

namespace py = pybind11;

[[noreturn]] void throwValueError(const std::string& message);
[[noreturn]] void throwTypeError(const std::string& message);

// A real number (int, float or a numpy number; not a bool) rounded to a single. ValueError when it is not
// finite or too large for a single, or (positive) not greater than 0.
Single singleArg(py::handle value, const std::string& name, bool positive = false);

// A real number rounded to a whole number with halves to the even neighbour, as the PC rounds an entered
// value (CINT), within low..32767.
int cintArg(py::handle value, const std::string& name, int low);

// A real number as a double (collector positions), finite.
double realArg(py::handle value, const std::string& name);

// An integer (int or numpy integer; not a bool, not a float) within low..high.
long long wholeArg(py::handle value, const std::string& name, long long low, long long high);

// Any integer, taken modulo `modulus` (the result in 0..modulus - 1, negative values included).
long long wholeModulo(py::handle value, const std::string& name, long long modulus);

// A file name: str or os.PathLike.
std::string pathArg(py::handle value, const std::string& name);

// A text without the line ends it may not hold, in PC character codes; ValueError for a character the PC
// has not.
std::string pcTextArg(py::handle value, const std::string& name);

}  // namespace rs::python
