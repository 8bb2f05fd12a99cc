#pragma once
// A bound type whose Python object was made by T.__new__(T) without __init__ (or __setstate__) holds no C++
// value: pybind11 would hand the methods uninitialised memory. The caster of each bound type refuses such an
// object with a TypeError before any method, property or __repr__ reads it; unpickling, which calls
// __new__ and then __setstate__, still works, as __setstate__ constructs the value.
#include <pybind11/pybind11.h>

#include <string>

namespace rs::python {

// True unless `src` is an instance of the bound type `info` whose C++ value was never constructed.
inline bool constructed(pybind11::handle src, const pybind11::detail::type_info* info) {
  if (info == nullptr || !PyObject_TypeCheck(src.ptr(), info->type)) return true;
  auto* instance = reinterpret_cast<pybind11::detail::instance*>(src.ptr());
  return instance->get_value_and_holder(info, false).holder_constructed();
}

[[noreturn]] inline void throwNotConstructed(pybind11::handle src) {
  const std::string name = pybind11::str(pybind11::type::handle_of(src).attr("__name__"));
  throw pybind11::type_error("this rocksim." + name + " was made by " + name +
                             ".__new__ and never initialised: make one with its constructor or the function "
                             "that returns it");
}

}  // namespace rs::python

// Declares the guarded caster of a bound type; used in the header that declares the type, so that every
// file that binds or casts it sees the same caster.
#define ROCKSIM_PYTHON_GUARDED_TYPE(T)                                                                   \
  namespace pybind11::detail {                                                                           \
  template <>                                                                                            \
  class type_caster<T> : public type_caster_base<T> {                                                    \
   public:                                                                                               \
    bool load(handle src, bool convert) {                                                                \
      if (!rs::python::constructed(src, get_type_info(typeid(T)))) rs::python::throwNotConstructed(src); \
      return type_caster_base<T>::load(src, convert);                                                    \
    }                                                                                                    \
  };                                                                                                     \
  }
