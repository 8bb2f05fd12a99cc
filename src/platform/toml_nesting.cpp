#include "platform/toml_nesting.h"

#include <algorithm>

namespace rs {

int tomlNestingDepth(std::string_view text) {
  int brackets = 0;
  int dots = 0;  // of the key or value being read: reset by what separates keys and values
  int deepest = 0;
  size_t i = 0;
  const size_t n = text.size();
  auto startsWith = [&](size_t at, std::string_view s) { return text.substr(at, s.size()) == s; };
  while (i < n) {
    const char c = text[i];
    if (c == '#') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      const bool basic = c == '"';
      const std::string_view triple = basic ? "\"\"\"" : "'''";
      const bool multiLine = startsWith(i, triple);
      i += multiLine ? 3 : 1;
      while (i < n) {
        if (basic && text[i] == '\\') {
          i += 2;
          continue;
        }
        if (multiLine ? startsWith(i, triple) : text[i] == c) break;
        if (!multiLine && text[i] == '\n') break;
        ++i;
      }
      i += multiLine ? 3 : 1;
      continue;
    }
    switch (c) {
      case '[':
      case '{': ++brackets; break;  // the key's parts before it stay counted: a.b = [ is three deep
      case ']':
      case '}':
        brackets = std::max(0, brackets - 1);
        dots = 0;
        break;
      case '.': ++dots; break;
      case ',':
      case '\n': dots = 0; break;
      default: break;
    }
    deepest = std::max(deepest, brackets + dots);
    ++i;
  }
  return deepest;
}

}  // namespace rs
