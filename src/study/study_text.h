#pragma once
// What reading a study file and a file of sections share: the error that names the file, line and key, the
// guarded read of the file's bytes, and the parse of its text into a TOML document.
#include <filesystem>
#include <stdexcept>
#include <string>

#include <toml++/toml.h>

namespace rs::study {

// A fault in the study file: its path, the line (1-based, 0 when none applies), the key (dotted, with the
// rock table's number, e.g. "rock[2].diameter"; empty for a syntax error) and what is wrong.
class StudyFileError : public std::runtime_error {
 public:
  StudyFileError(std::string file, int line, std::string key, std::string message);
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& key() const { return key_; }
  const std::string& message() const { return message_; }

 private:
  std::string file_;
  int line_;
  std::string key_;
  std::string message_;
};

// The bytes of a study or section file: a regular file, opened without blocking (a FIFO or a device is a
// StudyFileError at once, as is a file that cannot be read).
std::string readStudyText(const std::filesystem::path& file);
// A StudyFileError when the text nests deeper than a study file may (checked before a TOML parser recurses).
void checkNesting(const std::string& text, const std::filesystem::path& file);
// The TOML document of the text: checkNesting, then the parse, its syntax error a StudyFileError at its line.
toml::table parseStudyText(const std::string& text, const std::filesystem::path& file);

}  // namespace rs::study
