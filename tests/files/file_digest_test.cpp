// The slope file digest recorded in a study database: databases written by older builds must still be
// recognised, so the digest is pinned to the published 64-bit FNV-1a values.
#include "files/file_digest.h"

#include <gtest/gtest.h>

#include <string>

namespace rs {
namespace {

TEST(FileDigest, KnownValues) {
  const struct {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "cbf29ce484222325"},
      {"a", "af63dc4c8601ec8c"},
      {"foobar", "85944171f73967e8"},
      {std::string("\0\xff", 2), "0831c907b4ea2b60"},
  };
  for (const auto& c : cases) EXPECT_EQ(fileDigest(c.bytes), c.digest) << c.bytes;
}

}  // namespace
}  // namespace rs
