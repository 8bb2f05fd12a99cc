/*
 * Gives the module its Python exception classes and turns C++ exceptions into them. bindErrors
 * runs the class source inside the module, keeps a reference to each class, and registers a
 * translator that pybind11 calls when a C++ exception leaves a bound function. The translator
 * builds an instance from the exception's fields and sets it as the current Python error.
 */
#include "python/errors.h"

#include <pybind11/eval.h>

#include "platform/errors.h"

namespace rs::python {

namespace {

// Each __init__ passes all its arguments to super().__init__, which keeps them in args; pickle and
// copy rebuild the exception from there, so the two lists must stay in step.
constexpr const char* errorClasses = R"py(
class RunError(Exception):
    """A run-time error of the engine, or of reading a slope file, numbered as the programs number it.

    code     the error's number: for example 6 Overflow, 9 Subscript out of range, 11 Division by zero,
             53 File not found, 62 Input past end of file, 64 Bad file name, 76 Path not found
    message  its message, as the programs show it ("Division by zero")
    rock     the number (from 1) of the rock in motion when the run stopped, or None when the error arose
             before a rock was released (reading the slope, setting up the run)
    file     the slope file the error concerns, or None
    """

    def __init__(self, code, message, rock=None, file=None):
        super().__init__(code, message, rock, file)
        self.code = code
        self.message = message
        self.rock = rock
        self.file = file

    def __str__(self):
        text = f"error {self.code}: {self.message}"
        if self.file is not None:
            text += f": {self.file}"
        if self.rock is not None:
            text += f" (rock {self.rock})"
        return text


class StudyError(Exception):
    """A study that could not be run or finished, with what rocksim_study would have said.

    status   rocksim_study's exit status: 2 for a fault of the study file or of the arguments (nothing was
             written), 1 for any other failure (a database that cannot be written, for one)
    message  the message
    """

    def __init__(self, status, message):
        super().__init__(status, message)
        self.status = status
        self.message = message

    def __str__(self):
        return self.message
)py";

}  // namespace

void bindErrors(py::module_& m) {
  // Running in the module's own dictionary makes the classes attributes of the module, where the
  // next lines fetch them.
  py::exec(errorClasses, m.attr("__dict__"));
  // release() gives up ownership without dropping the reference, so the classes stay alive and no
  // destructor touches Python at exit. Being static, the handles can be used by the lambda without
  // a capture.
  static py::handle runError = py::object(m.attr("RunError")).release();
  static py::handle studyError = py::object(m.attr("StudyError")).release();
  // An exception that matches no handler leaves the lambda, and pybind11 offers it to the next
  // translator.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const ModuleRunError& e) {
      const py::object rock = e.rock ? py::object(py::int_(*e.rock)) : py::object(py::none());
      const py::object file = e.file.empty() ? py::object(py::none()) : py::object(py::str(e.file));
      PyErr_SetObject(runError.ptr(), runError(e.code, errorMessage(e.code), rock, file).ptr());
    } catch (const RunError& e) {
      // A plain RunError carries neither rock nor file here, so both are None.
      PyErr_SetObject(runError.ptr(), runError(e.code(), errorMessage(e.code()), py::none(), py::none()).ptr());
    } catch (const ModuleStudyError& e) {
      PyErr_SetObject(studyError.ptr(), studyError(e.status, e.message).ptr());
    }
  });
}

}  // namespace rs::python
