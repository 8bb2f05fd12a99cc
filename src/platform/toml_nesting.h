#pragma once
// How deep a TOML text nests, found without parsing it: a parser that recurses for every bracket, brace and
// part of a dotted key is given only text of a bounded depth, whatever a file or a database holds.
#include <string_view>

namespace rs {

// The most levels a study file may nest (arrays, inline tables and the parts of one dotted key together).
inline constexpr int maxTomlNesting = 64;

// The deepest nesting in `text`: brackets and braces open at a point plus the dots of the key (or number)
// there, outside strings and comments (a count never below the true depth). Text that is not TOML gets a depth all the
// same.
int tomlNestingDepth(std::string_view text);

}  // namespace rs
