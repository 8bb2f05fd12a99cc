#pragma once
// The digest by which a study database records the slope file each case read, and by which a report tells
// whether the file it finds beside the database is still that file.
#include <string>
#include <string_view>

namespace rs {

// 64-bit FNV-1a of `bytes`, as 16 lower-case hex digits.
std::string fileDigest(std::string_view bytes);

}  // namespace rs
