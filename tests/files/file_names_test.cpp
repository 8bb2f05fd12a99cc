// Finding a file whatever the case of its letters and whichever slash separates its folders, and the names
// the PC refuses.
#include "files/file_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "files/slope_file.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

// A folder in memory: THREE.DAT, slope.dat and SLOPE.DAT, Other.Dat and other.dat, sub/THREE.DAT and
// sub/deep.dat, Deep/Er/x.dat.
class FileNames : public ::testing::Test {
 protected:
  FileNames() {
    for (const char* folder : {"sub", "Deep", "Deep/Er"}) disk.addFolder(folder);
    for (const char* file : {"THREE.DAT", "slope.dat", "SLOPE.DAT", "Other.Dat", "other.dat", "sub/THREE.DAT",
                             "sub/deep.dat", "Deep/Er/x.dat"})
      disk.addFile(file, file);
  }
  MemoryFileSystem disk;
  FileSystemOverride inForce{disk};
};

TEST_F(FileNames, EachPartMatchedWithoutRegardToCase) {
  const struct {
    const char* typed;
    const char* path;
  } cases[] = {
      {"three.dat", "THREE.DAT"},
      {"SLOPE.DAT", "SLOPE.DAT"},  // spelled exactly: that one, not slope.dat
      {"Slope.Dat", "SLOPE.DAT"},  // else the first in name order
      {"OTHER.DAT", "Other.Dat"},
      {"sub/three.dat", "sub/THREE.DAT"},
      {"SUB/DEEP.DAT", "sub/deep.dat"},
      {"sub\\three.dat", "sub/THREE.DAT"},  // the PC's folder separator
      {"DEEP\\ER\\X.DAT", "Deep/Er/x.dat"},
      {"deep//er/X.DAT", "Deep/Er/x.dat"},
      {"NEW.DAT", "NEW.DAT"},  // a new file: the name as typed
      {"sub\\New.Dat", "sub/New.Dat"},
      {"NOFOLDER/A.DAT", "NOFOLDER/A.DAT"},
      {"SLOPE.DA", "SLOPE.DA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(pathForPcName(c.typed), c.path);
    EXPECT_EQ(existingPath(c.typed), c.path);
  }
}

TEST_F(FileNames, TheFileReadIsTheFileWritten) {
  // A slope typed as three.dat replaces THREE.DAT (no second file beside it), and a run of three.dat reads
  // what was just written.
  writeFile(pathForPcName("three.dat"), "new");
  EXPECT_EQ(disk.bytesOf("THREE.DAT"), "new");
  EXPECT_FALSE(disk.bytesOf("three.dat"));
  EXPECT_EQ(readFile(pathForPcName("THREE.DAT")), "new");
  writeFile(pathForPcName("sub\\Three.Dat"), "deeper");
  EXPECT_EQ(readFile(pathForPcName("SUB/THREE.DAT")), "deeper");
  EXPECT_EQ(errorOf([] { SlopeFileReader reader(pathForPcName("NOFOLDER\\A.DAT")); }), err::PathNotFound);
  EXPECT_EQ(errorOf([] { SlopeFileReader reader(pathForPcName("MISSING.DAT")); }), err::FileNotFound);
}

TEST_F(FileNames, NamesThePcRefusesAreBadFileNames) {
  for (const char* typed : {"", " ", "   ", "\t", " \t ", "a*.dat", "*", "THREE.?AT", "sub/?", " a?b "}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(errorOf([&] { pathForPcName(typed); }), err::BadFileName);
  }
}

TEST(FileNameText, BlanksAtEitherEndDropped) {
  EXPECT_EQ(trimmedFileName("  THREE.DAT \t"), "THREE.DAT");
  EXPECT_EQ(trimmedFileName("\tA B.DAT"), "A B.DAT");  // a blank inside stays
  EXPECT_EQ(trimmedFileName(" \t "), "");
}

TEST(FileNameText, BackupNames) {
  MemoryFileSystem disk;
  FileSystemOverride inForce{disk};
  disk.addFolder("sub");
  disk.addFile("OLD.bak", "");
  EXPECT_EQ(backupNameFor("THREE.DAT"), "THREE.BAK");
  EXPECT_EQ(backupNameFor("three.dat"), "three.bak");
  EXPECT_EQ(backupNameFor("Three.Dat"), "Three.BAK");
  EXPECT_EQ(backupNameFor("sub/NOEXT"), "sub/NOEXT.BAK");
  EXPECT_EQ(backupNameFor("sub.d/NOEXT"), "sub.d/NOEXT.BAK");
  EXPECT_EQ(backupNameFor(".hidden"), ".hidden.bak");
  EXPECT_EQ(backupNameFor("OLD.DAT"), "OLD.bak");  // an existing backup of another case is replaced
}

// PC characters above 127 are typed as PC codes; the file on this machine is named in UTF-8.
TEST(FileNameText, PcLettersInThisMachinesEncoding) {
  MemoryFileSystem disk;
  FileSystemOverride inForce{disk};
  disk.addFile("\xc3\xa9t\xc3\xa9.dat", "summer");  // été.dat
  EXPECT_EQ(pathForPcName("\x82t\x82.dat"), "\xc3\xa9t\xc3\xa9.dat");
  EXPECT_EQ(pathForPcName("\x82T\x82.DAT"), "\xc3\xa9t\xc3\xa9.dat");  // the run set-up's capitals
  EXPECT_EQ(pathForPcName("M\x81HLE.DAT"), "M\xc3\xbcHLE.DAT");        // MüHLE.DAT, a new file
}

// The same lookup on the disk, from the current folder, including a path from the root.
TEST(FileNamesOnDisk, MatchesEntriesOfRealFolders) {
  const fs::path saved = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("filenames-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Sub");
  fs::current_path(dir);
  writeFile("Sub/THREE.DAT", "x");
  EXPECT_EQ(pathForPcName("sub\\three.dat"), "Sub/THREE.DAT");
  EXPECT_EQ(existingPath((dir / "SUB" / "three.dat").string()), (dir / "Sub" / "THREE.DAT").string());
  fs::current_path(saved);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rs
