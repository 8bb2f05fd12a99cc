// File services: the error codes of failed opens and the atomic replacement of written files.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/errors.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("files-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  std::string at(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(FilesTest, ReadErrorsHaveTheProgramsCodes) {
  fs::create_directories(dir / "FOLDER");
  EXPECT_EQ(codeOf([&] { readFile(at("NOSUCH.DAT")); }), err::FileNotFound);
  EXPECT_EQ(codeOf([&] { readFile(at("NODIR/A.DAT")); }), err::PathNotFound);
  EXPECT_EQ(codeOf([&] { readFile(""); }), err::BadFileName);
  EXPECT_EQ(codeOf([&] { readFile(at("FOLDER")); }), err::PathFileAccess);
}

TEST_F(FilesTest, UnreadableFileIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  writeFile(at("LOCKED.DAT"), "1\r\n");
  fs::permissions(dir / "LOCKED.DAT", fs::perms::none);
  EXPECT_EQ(codeOf([&] { readFile(at("LOCKED.DAT")); }), err::PermissionDenied);
}

TEST_F(FilesTest, WriteReplacesWholeAndLeavesNoTemporaryFile) {
  writeFile(at("A.DAT"), "old contents that are long\r\n");
  writeFile(at("A.DAT"), "new\r\n");
  EXPECT_EQ(readFile(at("A.DAT")), "new\r\n");
  int files = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
  struct stat st {};
  ASSERT_EQ(::stat(at("A.DAT").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IRGRP, 0u) << "a written file is readable as usual, not private";
}

TEST_F(FilesTest, WriteErrors) {
  fs::create_directories(dir / "FOLDER");
  EXPECT_EQ(codeOf([&] { writeFile(at("NODIR/A.DAT"), "x"); }), err::PathNotFound);
  EXPECT_EQ(codeOf([&] { writeFile(at("FOLDER"), "x"); }), err::PathFileAccess);
  EXPECT_EQ(codeOf([&] { writeFile("", "x"); }), err::BadFileName);
}

TEST_F(FilesTest, AppendAddsToTheEnd) {
  appendFile(at("P.PRN"), "one\r\n");
  appendFile(at("P.PRN"), "two\r\n");
  EXPECT_EQ(readFile(at("P.PRN")), "one\r\ntwo\r\n");
  EXPECT_TRUE(fileExists(at("P.PRN")));
  EXPECT_FALSE(fileExists(at("NONE")));
}

}  // namespace
}  // namespace rs
