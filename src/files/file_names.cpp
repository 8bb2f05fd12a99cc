/*
 * Turns a typed name into a path by trimming it, refusing empty names and wildcards, converting
 * the characters to UTF-8 and walking the path one part at a time. Each part is looked up in the
 * folder resolved so far, so an early match decides where the later parts are searched. Backup
 * names take the same walk, so a backup that already exists under another case is the one found.
 */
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
// differs only in case; `part` itself when nothing matches.
std::string matchingEntry(const std::string& folder, const std::string& part) {
  if (part == "." || part == "..") return part;
  // Without a listing there is nothing to match, so the part is kept as typed.
  const auto names = fileSystem().list(folder);
  if (!names) return part;
  if (std::find(names->begin(), names->end(), part) != names->end()) return part;
  for (const std::string& entry : *names)
    if (sameIgnoringCase(entry, part)) return entry;
  return part;
}

}  // namespace

std::string trimmedFileName(std::string_view typed) {
  size_t begin = 0, end = typed.size();
  while (begin < end && isBlank(typed[begin])) ++begin;
  while (end > begin && isBlank(typed[end - 1])) --end;
  return std::string(typed.substr(begin, end - begin));
}

// With entries "data" and "THREE.DAT" on disk, "\DATA\three.dat" becomes "/data/THREE.DAT".
std::string existingPath(std::string_view name) {
  const bool fromRoot = !name.empty() && (name[0] == '/' || name[0] == '\\');
  std::string path(fromRoot ? 1 : 0, '/');
  size_t i = fromRoot ? 1 : 0;
  std::string folder = path;
  while (i < name.size()) {
    size_t end = i;
    while (end < name.size() && name[end] != '/' && name[end] != '\\') ++end;
    const std::string part(name.substr(i, end - i));
    i = end + 1;
    if (part.empty()) continue;  // "a//b" is "a/b"
    const std::string entry = matchingEntry(folder, part);
    if (!path.empty() && path.back() != '/') path += '/';
    path += entry;
    folder = path;
    if (end == name.size()) break;
  }
  return path;
}

std::string pathForPcName(std::string_view pcName) {
  const std::string name = trimmedFileName(pcName);
  if (name.empty() || name.find_first_of("*?") != std::string::npos) raise(err::BadFileName);
  // Characters below 128 are the same on both; the PC's letters above it (é, ü, ...) in UTF-8.
  std::string local;
  for (char c : name) {
    const auto code = static_cast<unsigned char>(c);
    local += code < 128 ? std::string(1, c) : utf8(cp437ToUnicode(code));
  }
  return existingPath(local);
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
