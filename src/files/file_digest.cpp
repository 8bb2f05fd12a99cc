/*
 * Hashes a byte string into text of fixed width, one byte at a time.
 */
#include "files/file_digest.h"

#include <cstdint>
#include <cstdio>

namespace rs {

std::string fileDigest(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen digits and the terminating null.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace rs
