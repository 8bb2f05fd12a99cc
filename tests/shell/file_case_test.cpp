// Finding a slope data file whatever the case of its letters.
#include "shell/file_case.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

// Checks existingFileName against real files in a scratch folder that SetUp makes the working
// directory, so that plain names resolve there. The process id in the folder's name keeps test
// processes running at the same time apart. TearDown goes back to the saved directory before it
// deletes the folder.
class FileCase : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = fs::current_path();
    dir = fs::temp_directory_path() / ("filecase-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(saved);
    fs::remove_all(dir);
  }
  fs::path saved, dir;
};

TEST_F(FileCase, ExactNameFirstThenAnyCase) {
  writeFile("slope.dat", "x");
  EXPECT_EQ(existingFileName("SLOPE.DAT"), "slope.dat");
  // Now both spellings exist, which takes a file system that tells case apart, and the exact one
  // wins.
  writeFile("SLOPE.DAT", "y");
  EXPECT_EQ(existingFileName("SLOPE.DAT"), "SLOPE.DAT");
  writeFile("Other.Dat", "z");
  writeFile("other.dat", "z");
  EXPECT_EQ(existingFileName("OTHER.DAT"), "Other.Dat");  // the first in name order
}

TEST_F(FileCase, InAFolderAndWhenNothingMatches) {
  writeFile("sub/deep.dat", "x");
  EXPECT_EQ(existingFileName("sub/DEEP.DAT"), "sub/deep.dat");
  EXPECT_EQ(existingFileName("NOSUCH.DAT"), "NOSUCH.DAT");
  EXPECT_EQ(existingFileName("NOFOLDER/A.DAT"), "NOFOLDER/A.DAT");
  EXPECT_EQ(existingFileName(""), "");
  EXPECT_EQ(existingFileName("SLOPE.DA"), "SLOPE.DA");
}

}  // namespace
}  // namespace rs
