#pragma once
// Files of the programs: slope data files, DISSAT.DAT, ROCKSIZE.DAT and the printer. Failures are the
// numbered errors the programs report: 53 not found, 64 bad file name (an empty name among others),
// 76 path not found, 70 permission denied (also a read-only file), 75 path/file access error (a folder, or
// anything that is not a regular file), 61 disk full (or a file past the size allowed), 57 device I/O error,
// 24 device timeout (a printer that takes no bytes).
//
// Every access goes through the file system in force: the disk, or a stand-in that a test or a fuzz target
// puts in place for a while (FileSystemOverride), so that what a program does with files stays in memory.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rs {

// How long a printer device (a FIFO or a character device named as the printer) may take to accept bytes
// before it is reported as not ready.
inline constexpr int kPrinterWaitMilliseconds = 4000;

// An open destination that a report is appended to line by line. While it is open, no other report of any
// program goes to the same file (regular files are locked exclusively; a device has its own order).
class AppendStream {
 public:
  virtual ~AppendStream() = default;
  virtual void write(const std::string& bytes) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The whole regular file `name`.
  virtual std::string read(const std::string& name) = 0;
  // Creates or replaces the regular file `name`. A read-only file (no write permission bit) is error 70 and
  // is left as it is; a replaced file keeps its permission bits. With a `backupName`, the file that is
  // replaced stays beside it under that name (an empty name keeps nothing); a backup that cannot be
  // replaced (read-only, not a regular file, the file itself) is left as it is and the file written all the
  // same.
  virtual void write(const std::string& name, const std::string& bytes, const std::string& backupName) = 0;
  // Opens `name` for appending (creating a missing regular file) and holds it for one report.
  virtual std::unique_ptr<AppendStream> openAppend(const std::string& name) = 0;
  // Whether a regular file of that name exists.
  virtual bool isFile(const std::string& name) = 0;
  // The names in a folder ("" is the current folder), in name order; nothing when there is no such folder.
  virtual std::optional<std::vector<std::string>> list(const std::string& folder) = 0;
};

// The file system in force.
FileSystem& fileSystem();

// Puts another file system in force for its lifetime (tests, fuzz targets); the one before returns after.
class FileSystemOverride {
 public:
  explicit FileSystemOverride(FileSystem& fs);
  ~FileSystemOverride();
  FileSystemOverride(const FileSystemOverride&) = delete;
  FileSystemOverride& operator=(const FileSystemOverride&) = delete;

 private:
  FileSystem* previous_;
};

// Reads a whole file as bytes. The programs read small text files item by item; they read them whole first.
// Anything that is not a regular file (a folder, a FIFO, a device) is error 75 at once.
std::string readFile(const std::string& name);

// Creates or replaces a file with the given bytes. The bytes go to a temporary file in the same folder,
// which is renamed over the name only when it is complete, so that a failure never leaves a half-written
// file in place of the old one. A temporary file that a killed write of the same name left behind is removed.
void writeFile(const std::string& name, const std::string& bytes);

// The same, keeping the file that is replaced as `backupName` (one generation: an older backup goes).
void writeFileKeepingBackup(const std::string& name, const std::string& bytes, const std::string& backupName);

// Appends bytes to a file, creating it when it does not exist.
void appendFile(const std::string& name, const std::string& bytes);

// Whether a file of that name exists (and is a regular file).
bool fileExists(const std::string& name);

// Maps an errno value of a failed open, read or write to the error code the programs report.
int errorCodeForErrno(int e);

// A file system held in memory: folders and files by path ("sub/A.DAT"; "" is the top folder). Nothing it
// does touches the disk. Holds at most `capacity` bytes in all; writing more is a full disk (61).
class MemoryFileSystem : public FileSystem {
 public:
  explicit MemoryFileSystem(size_t capacity = 1 << 20) : capacity_(capacity) {}

  void addFolder(const std::string& path);
  void addFile(const std::string& path, const std::string& bytes);
  // The bytes of a file, or nothing.
  std::optional<std::string> bytesOf(const std::string& path) const;

  std::string read(const std::string& name) override;
  void write(const std::string& name, const std::string& bytes, const std::string& backupName) override;
  std::unique_ptr<AppendStream> openAppend(const std::string& name) override;
  bool isFile(const std::string& name) override;
  std::optional<std::vector<std::string>> list(const std::string& folder) override;

 private:
  class Appender;
  std::string normal(const std::string& name) const;
  void checkFolderOf(const std::string& path) const;
  void store(const std::string& path, std::string bytes);

  size_t capacity_;
  size_t used_ = 0;
  std::vector<std::string> folders_{""};
  std::vector<std::pair<std::string, std::string>> files_;
};

}  // namespace rs
