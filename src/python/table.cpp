/*
 * Builds a zeroed numpy structured array from a list of columns and records each field's byte
 * offset, so that values can be copied by row and column straight into its memory.
 */
#include "python/table.h"

namespace rs::python {

Table::Table(const TableColumns& columns, size_t rows) {
  py::list layout;
  for (const auto& [name, type] : columns) layout.append(py::make_tuple(name, type));
  const py::dtype type = py::dtype::from_args(layout);
  array_ = py::array(type, std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows)});
  itemSize_ = static_cast<size_t>(type.itemsize());
  // numpy maps each field name to a tuple whose second item is the byte offset.
  const py::dict fields = type.attr("fields");
  for (const auto& [name, t] : columns) {
    (void)t;
    offsets_.push_back(py::cast<size_t>(py::tuple(fields[name])[1]));
  }
  data_ = static_cast<char*>(array_.mutable_data());
  std::memset(data_, 0, rows * itemSize_);
}

// A numpy "U" column stores four bytes per character, so "ab" fills eight; the zeros from the
// constructor pad the rest.
void Table::setText(size_t row, size_t column, std::string_view ascii) {
  char* at = data_ + row * itemSize_ + offsets_[column];
  for (size_t k = 0; k < ascii.size(); ++k) {
    const char32_t c = static_cast<unsigned char>(ascii[k]);
    std::memcpy(at + 4 * k, &c, 4);
  }
}

}  // namespace rs::python
