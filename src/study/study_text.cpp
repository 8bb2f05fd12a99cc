// The shared reading of study and section files.
#include "study/study_text.h"

#include <cstring>

#include "platform/output_file.h"
#include "platform/toml_nesting.h"

namespace rs::study {

namespace fs = std::filesystem;

StudyFileError::StudyFileError(std::string file, int line, std::string key, std::string message)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) +
                         (key.empty() ? std::string() : ": " + key) + ": " + message),
      file_(std::move(file)),
      line_(line),
      key_(std::move(key)),
      message_(std::move(message)) {}

void checkNesting(const std::string& text, const fs::path& file) {
  if (tomlNestingDepth(text) > maxTomlNesting)
    throw StudyFileError(file.string(), 0, "",
                         "nested too deep: more than the limit of " + std::to_string(maxTomlNesting) +
                             " levels of brackets, braces and dotted keys");
}

std::string readStudyText(const fs::path& file) {
  try {
    return readRegularFile(file.string());
  } catch (const FileError& e) {
    if (e.errnum() == 0)
      throw StudyFileError(file.string(), 0, "", "is not a regular file (a FIFO, a device or a folder)");
    throw StudyFileError(file.string(), 0, "", std::string("cannot read it: ") + std::strerror(e.errnum()));
  }
}

toml::table parseStudyText(const std::string& text, const fs::path& file) {
  checkNesting(text, file);
  try {
    return toml::parse(text, file.string());
  } catch (const toml::parse_error& e) {
    throw StudyFileError(file.string(), static_cast<int>(e.source().begin.line), "", std::string(e.description()));
  }
}

}  // namespace rs::study
