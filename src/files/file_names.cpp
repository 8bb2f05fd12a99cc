#include "files/file_names.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace rs {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The entry of `folder` that `part` names: the exact spelling first, else the first in name order that
// differs only in case; `part` itself when nothing matches. `raw` is the same part in the PC's own bytes
// (the name as an earlier version made it, or as it came from a DOS disk), tried after `part` each time.
std::string matchingEntry(const std::string& folder, const std::string& part, const std::string& raw) {
  if (part == "." || part == "..") return part;
  const auto names = fileSystem().list(folder);
  if (!names) return part;
  for (const std::string* wanted : {&part, &raw})
    if (std::find(names->begin(), names->end(), *wanted) != names->end()) return *wanted;
  for (const std::string* wanted : {&part, &raw})
    for (const std::string& entry : *names)
      if (sameIgnoringCase(entry, *wanted)) return entry;
  return part;
}

// The parts of a name between its slashes (either kind), empty parts left out.
std::vector<std::string> partsOf(std::string_view name) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < name.size()) {
    size_t end = i;
    while (end < name.size() && name[end] != '/' && name[end] != '\\') ++end;
    if (end > i) parts.emplace_back(name.substr(i, end - i));  // "a//b" is "a/b"
    i = end + 1;
  }
  return parts;
}

// The lookup of existingPath, with each part also tried in the spelling of `raw` (the same name, its
// parts in the same places).
std::string lookUp(std::string_view name, std::string_view raw) {
  const bool fromRoot = !name.empty() && (name[0] == '/' || name[0] == '\\');
  const std::vector<std::string> parts = partsOf(name);
  std::vector<std::string> rawParts = partsOf(raw);
  if (rawParts.size() != parts.size()) rawParts = parts;
  std::string path(fromRoot ? 1 : 0, '/');
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string entry = matchingEntry(path, parts[k], rawParts[k]);
    if (!path.empty() && path.back() != '/') path += '/';
    path += entry;
  }
  return path;
}

}  // namespace

std::string trimmedFileName(std::string_view typed) {
  size_t begin = 0, end = typed.size();
  while (begin < end && isBlank(typed[begin])) ++begin;
  while (end > begin && isBlank(typed[end - 1])) --end;
  return std::string(typed.substr(begin, end - begin));
}

std::string existingPath(std::string_view name) { return lookUp(name, name); }

std::string pathForPcName(std::string_view pcName) {
  const std::string name = trimmedFileName(pcName);
  if (name.empty() || name.find_first_of("*?") != std::string::npos) raise(err::BadFileName);
  // Characters below 128 are the same on both; the PC's letters above it (é, ü, ...) in UTF-8. A file or
  // folder whose name holds the PC's bytes themselves is found too, when none is spelled in UTF-8.
  std::string local;
  for (char c : name) {
    const auto code = static_cast<unsigned char>(c);
    local += code < 128 ? std::string(1, c) : utf8(cp437ToUnicode(code));
  }
  return lookUp(local, name);
}

std::string backupNameFor(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot counts only inside the last part and not as its first character: "a.b/three" and ".dat"
  // have no extension to replace, so the suffix is added to the whole path.
  const std::string stem = (dot == std::string::npos || dot < start || dot == start) ? path : path.substr(0, dot);
  const std::string base = path.substr(start);
  // Needs at least one small letter and no capital, extension included: "three.dat" gets .bak,
  // while "Three.dat" and "123" get .BAK.
  const bool small = std::any_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                     std::none_of(base.begin(), base.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  return existingPath(stem + (small ? ".bak" : ".BAK"));
}

}  // namespace rs
