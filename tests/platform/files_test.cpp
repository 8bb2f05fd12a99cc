// File services: the error codes of failed opens and the atomic replacement of written files.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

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

mode_t modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

std::set<std::string> entriesOf(const fs::path& dir) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A file without any write permission bit is read-only, as the PC's attribute: not replaced, for every
// user (root included, who could write it), and left with its bytes and bits.
TEST_F(FilesTest, ReadOnlyFileIsNeverReplaced) {
  for (mode_t mode : {0444, 0400, 0555, 0000}) {
    SCOPED_TRACE(mode);
    writeFile(at("RO.DAT"), "surveyed\r\n");
    ASSERT_EQ(::chmod(at("RO.DAT").c_str(), mode), 0);
    EXPECT_EQ(codeOf([&] { writeFile(at("RO.DAT"), "x"); }), err::PermissionDenied);
    EXPECT_EQ(codeOf([&] { writeFileKeepingBackup(at("RO.DAT"), "x", at("RO.BAK")); }), err::PermissionDenied);
    EXPECT_EQ(modeOf(at("RO.DAT")), mode);
    EXPECT_EQ(entriesOf(dir), std::set<std::string>{"RO.DAT"});
    ASSERT_EQ(::chmod(at("RO.DAT").c_str(), 0644), 0);
    EXPECT_EQ(readFile(at("RO.DAT")), "surveyed\r\n");
  }
}

TEST_F(FilesTest, ReplacedFileKeepsItsPermissionBits) {
  for (mode_t mode : {0600, 0640, 0604, 0666, 0200}) {
    SCOPED_TRACE(mode);
    writeFile(at("A.DAT"), "old");
    ASSERT_EQ(::chmod(at("A.DAT").c_str(), mode), 0);
    writeFile(at("A.DAT"), "new");
    EXPECT_EQ(modeOf(at("A.DAT")), mode);
  }
}

// Only regular files hold data: a FIFO (no writer, which would block a plain open for ever), a device that
// never ends, a folder: error 75 at once, and nothing is written over them.
TEST_F(FilesTest, SpecialFilesAreNotDataFiles) {
  ASSERT_EQ(::mkfifo(at("FIFO.DAT").c_str(), 0644), 0);
  EXPECT_EQ(codeOf([&] { readFile(at("FIFO.DAT")); }), err::PathFileAccess);
  EXPECT_EQ(codeOf([&] { writeFile(at("FIFO.DAT"), "x"); }), err::PathFileAccess);
  EXPECT_TRUE(fs::is_fifo(dir / "FIFO.DAT"));
  EXPECT_FALSE(fileExists(at("FIFO.DAT")));
  EXPECT_EQ(codeOf([&] { readFile("/dev/zero"); }), err::PathFileAccess);
  EXPECT_EQ(codeOf([&] { readFile("/dev/null"); }), err::PathFileAccess);
}

// A write that was killed leaves its temporary file (.NAME.PID.XXXXXX); the next write of that name removes
// it once its process has gone, and leaves those of live writers and of other names alone.
TEST_F(FilesTest, NextWriteRemovesAStaleTemporaryFileOfItsOwn) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), live = std::to_string(::getppid());
  for (const std::string& name :
       {".A.DAT." + dead + ".Xy12Ab", ".A.DAT." + live + ".Xy12Ab", ".B.DAT." + dead + ".Xy12Ab"})
    writeFile(at(name), "half");
  writeFile(at("A.DAT"), "whole");
  EXPECT_EQ(entriesOf(dir),
            (std::set<std::string>{"A.DAT", ".A.DAT." + live + ".Xy12Ab", ".B.DAT." + dead + ".Xy12Ab"}));
}

// The file replaced is kept as the backup (its bytes and bits), one generation; a new file makes none.
TEST_F(FilesTest, BackupKeepsThePreviousGeneration) {
  writeFileKeepingBackup(at("S.DAT"), "first", at("S.BAK"));
  EXPECT_EQ(entriesOf(dir), std::set<std::string>{"S.DAT"});
  ASSERT_EQ(::chmod(at("S.DAT").c_str(), 0640), 0);
  writeFileKeepingBackup(at("S.DAT"), "second", at("S.BAK"));
  writeFileKeepingBackup(at("S.DAT"), "third", at("S.BAK"));
  EXPECT_EQ(readFile(at("S.DAT")), "third");
  EXPECT_EQ(readFile(at("S.BAK")), "second");
  EXPECT_EQ(modeOf(at("S.BAK")), 0640u);
  EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"S.DAT", "S.BAK"}));
}

// A backup that cannot be replaced never stops the save: the file is written and the backup left as it is,
// with nothing hidden beside them.
TEST_F(FilesTest, BackupThatCannotBeReplacedIsLeftAndTheFileWritten) {
  struct Case {
    const char* what;
    std::function<void()> makeBackup;
    const char* backupBytes;  // what the backup holds afterwards; null for a folder
  } cases[] = {
      {"read-only", [&] { writeFile(at("S.BAK"), "older"), ::chmod(at("S.BAK").c_str(), 0444); }, "older"},
      {"read-only for all", [&] { writeFile(at("S.BAK"), "older"), ::chmod(at("S.BAK").c_str(), 0); }, "older"},
      {"a folder", [&] { fs::create_directory(dir / "S.BAK"); }, nullptr},
      {"a link to the file itself", [&] { fs::create_hard_link(dir / "S.DAT", dir / "S.BAK"); }, "surveyed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(at("S.DAT"), "surveyed");
    c.makeBackup();
    const fs::perms before = fs::status(dir / "S.BAK").permissions();
    EXPECT_EQ(codeOf([&] { writeFileKeepingBackup(at("S.DAT"), "new", at("S.BAK")); }), 0);
    EXPECT_EQ(readFile(at("S.DAT")), "new");
    EXPECT_EQ(fs::status(dir / "S.BAK").permissions(), before);
    EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"S.DAT", "S.BAK"}));
    fs::permissions(dir / "S.BAK", fs::perms::owner_all, fs::perm_options::add);
    if (c.backupBytes) {
      EXPECT_EQ(readFile(at("S.BAK")), c.backupBytes);
    }
    fs::remove_all(dir / "S.BAK");
  }
}

// A file whose backup name is its own (X.BAK) is replaced with no backup and no hidden link left behind.
TEST_F(FilesTest, FileThatIsItsOwnBackupLeavesNoLitter) {
  for (int k = 0; k < 3; ++k) writeFileKeepingBackup(at("X.BAK"), "generation " + std::to_string(k), at("X.BAK"));
  EXPECT_EQ(readFile(at("X.BAK")), "generation 2");
  EXPECT_EQ(entriesOf(dir), std::set<std::string>{"X.BAK"});
}

// The file system in memory answers as the disk does, and nothing reaches the disk.
TEST(MemoryFiles, AnswersAsTheDisk) {
  MemoryFileSystem disk(64);
  FileSystemOverride inForce(disk);
  disk.addFolder("sub");
  writeFile("sub/A.DAT", "one");
  writeFileKeepingBackup("sub/A.DAT", "two", "sub/A.BAK");
  appendFile("P.PRN", "x\r\n");
  appendFile("P.PRN", "y\r\n");
  EXPECT_EQ(readFile("sub/A.DAT"), "two");
  EXPECT_EQ(readFile("./sub//A.BAK"), "one");
  EXPECT_EQ(readFile("P.PRN"), "x\r\ny\r\n");
  EXPECT_EQ(disk.list("sub"), (std::vector<std::string>{"A.BAK", "A.DAT"}));
  EXPECT_EQ(disk.list(""), (std::vector<std::string>{"P.PRN", "sub"}));
  EXPECT_FALSE(disk.list("none"));
  EXPECT_EQ(codeOf([] { readFile("NONE.DAT"); }), err::FileNotFound);
  EXPECT_EQ(codeOf([] { readFile("none/A.DAT"); }), err::PathNotFound);
  EXPECT_EQ(codeOf([] { readFile("sub"); }), err::PathFileAccess);
  EXPECT_EQ(codeOf([] { writeFile("none/A.DAT", "x"); }), err::PathNotFound);
  EXPECT_EQ(codeOf([] { writeFile("", "x"); }), err::BadFileName);
  EXPECT_EQ(codeOf([] { writeFile("BIG.DAT", std::string(65, 'x')); }), err::DiskFull);
  EXPECT_FALSE(fileExists("BIG.DAT"));
  EXPECT_FALSE(fs::exists("sub/A.DAT"));
}

}  // namespace
}  // namespace rs
