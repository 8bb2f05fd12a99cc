#pragma once
// A locale whose decimal point is a comma (de_DE.UTF-8), made for the test in a private folder with
// localedef (from Debian's `locales`, which scripts/install-deps installs), so that no locale needs to be
// generated on the machine. While a CommaLocale lives, the C and C++ locales are the German one.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace rs::test {

class CommaLocale {
 public:
  CommaLocale() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rocksim-locale-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder from " + pattern);
    folder_ = pattern;
    const std::string dir = pattern;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(dir + "/de_DE.UTF-8"))
      throw std::runtime_error("localedef cannot make de_DE.UTF-8 (scripts/install-deps installs locales)");
    const char* old = std::getenv("LOCPATH");
    if (old) oldLocpath_ = old;
    hadLocpath_ = old != nullptr;
    setenv("LOCPATH", dir.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) throw std::runtime_error("setlocale(de_DE.UTF-8) failed");
    if (std::localeconv()->decimal_point[0] != ',') throw std::runtime_error("de_DE.UTF-8 has no decimal comma");
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, "C");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    if (hadLocpath_)
      setenv("LOCPATH", oldLocpath_.c_str(), 1);
    else
      unsetenv("LOCPATH");
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

 private:
  std::filesystem::path folder_;
  std::string oldLocpath_;
  bool hadLocpath_ = false;
};

}  // namespace rs::test
