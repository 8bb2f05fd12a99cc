#pragma once
// numpy structured arrays filled from C++: the module's tables of cells, passes and stops.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace rs::python {

namespace py = pybind11;

// (field name, numpy type: "<i8", "<f8", "<f4", "<i2", "<U7", ...)
using TableColumns = std::vector<std::pair<const char*, const char*>>;

class Table {
 public:
  Table(const TableColumns& columns, size_t rows);

  // Row `row`, column `column`: a value of the column's type.
  template <class T>
  void set(size_t row, size_t column, T value) {
    std::memcpy(data_ + row * itemSize_ + offsets_[column], &value, sizeof value);
  }
  // A text column ("<U..."): ASCII characters, at most the column's width.
  void setText(size_t row, size_t column, std::string_view ascii);

  py::array array() const { return array_; }

 private:
  py::array array_;
  char* data_ = nullptr;
  size_t itemSize_ = 0;
  std::vector<size_t> offsets_;
};

}  // namespace rs::python
