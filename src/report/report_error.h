#pragma once
// The one failure of the report layer: an input that cannot be made into a report, or an output that
// cannot be written. The message names the file and says what is wrong with it.
#include <stdexcept>
#include <string>

namespace rs {

class ReportError : public std::runtime_error {
 public:
  explicit ReportError(const std::string& message) : std::runtime_error(message) {}
};

// A request the input cannot answer: a case the study does not hold.
class ReportUsageError : public ReportError {
 public:
  using ReportError::ReportError;
};

}  // namespace rs
