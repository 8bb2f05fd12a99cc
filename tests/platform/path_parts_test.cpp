// The folder and last part of a name: the root, a bare name and a trailing slash are where these go wrong.
#include "platform/path_parts.h"

#include <gtest/gtest.h>

namespace rs {
namespace {

TEST(PathParts, SplitsAtTheLastSlash) {
  struct Case {
    const char* name;
    const char* folder;
    const char* base;
  };
  const Case cases[] = {
      {"", "", ""},
      {"CUT3.DAT", "", "CUT3.DAT"},
      {"/CUT3.DAT", "/", "CUT3.DAT"},
      {"cuts/CUT3.DAT", "cuts", "CUT3.DAT"},
      {"/a/b/CUT3.DAT", "/a/b", "CUT3.DAT"},
      {"cuts/", "cuts", ""},
      {"/", "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folderOf(c.name), c.folder);
    EXPECT_EQ(baseOf(c.name), c.base);
  }
}

}  // namespace
}  // namespace rs
