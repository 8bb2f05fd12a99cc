#pragma once
// The folder and the last part of a file name, as the name is written ('/' between folders), without
// asking the file system.
#include <string>

namespace rs {

// The folder part of `name`: empty when it has none, "/" for a file in the root.
inline std::string folderOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : name.substr(0, slash);
}

// What follows the last '/' of `name` (all of it when it has none).
inline std::string baseOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace rs
