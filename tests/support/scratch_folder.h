#pragma once
// A folder of a test's own: made fresh (mode 700, a name no other test or run can share), removed with
// everything in it when the scope ends, also when a test left a file in it unreadable. With Enter::Yes it
// is the current directory for the length of the scope.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace rs::test {

class ScratchFolder {
 public:
  enum class Enter { No, Yes };

  explicit ScratchFolder(const std::string& name = "rocksim-test", Enter enter = Enter::No) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder from " + pattern);
    dir_ = pattern;
    if (enter == Enter::Yes) {
      home_ = std::filesystem::current_path();
      std::filesystem::current_path(dir_);
    }
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!home_.empty()) std::filesystem::current_path(home_, ec);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  // The path of a file in the folder.
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path home_;
};

}  // namespace rs::test
