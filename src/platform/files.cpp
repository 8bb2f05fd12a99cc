#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/errors.h"
#include "platform/output_file.h"
#include "platform/path_parts.h"

namespace rs {

// ENOENT alone cannot tell a missing file from a missing folder, so callers that need the
// difference ask codeForMissing first. Any errno not listed becomes a device I/O error.
int errorCodeForErrno(int e) {
  switch (e) {
    case ENOENT: return err::FileNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return err::PermissionDenied;
    case EISDIR: return err::PathFileAccess;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return err::BadFileName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return err::DiskFull;
    case ENOMEM: return err::OutOfMemory;
    default: return err::DeviceIoError;
  }
}

namespace {

// An empty name, or one with a byte the file system cannot take, is a bad file name.
void checkName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) raise(err::BadFileName);
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name whose folder does not exist is "path not found", not "file not found".
int codeForMissing(const std::string& name) {
  const std::string dir = folderOf(name);
  if (!dir.empty() && !isFolder(dir)) return err::PathNotFound;
  return err::FileNotFound;
}

// write may take only part of the bytes, so the loop goes on from the count already done. A call
// interrupted by a signal is repeated, not reported.
void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(errorCodeForErrno(errno));
    }
    done += static_cast<size_t>(n);
  }
}

// The numbered error of a failed file access.
[[noreturn]] void raiseFileError(const FileError& e) {
  raise(e.errnum() == 0 ? err::PathFileAccess : errorCodeForErrno(e.errnum()));
}

// The state of an existing destination: its permission bits, or nothing when there is no such file.
// A folder or anything that is not a regular file is error 75; a read-only file is error 70.
std::optional<mode_t> replaceableFile(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    // A missing destination is no error here: the caller then creates the file with the usual
    // permissions and has nothing to back up.
    if (errno == ENOENT) return std::nullopt;
    raise(errorCodeForErrno(errno));
  }
  if (!S_ISREG(st.st_mode)) raise(err::PathFileAccess);
  // The PC's read-only attribute: no write permission bit at all, which holds for every user, root too.
  if ((st.st_mode & 0222) == 0) raise(err::PermissionDenied);
  return st.st_mode & 07777;
}

// Whether the file `name` (which exists) can be kept as `backup`: there is no such backup yet, or it is a
// regular file that may be replaced. A read-only backup, a folder or a device of that name is left as it
// is, and so is the file itself when the backup's name leads to it (X.BAK kept as X.BAK).
bool backupReplaceable(const std::string& name, const std::string& backup) {
  struct stat b {};
  if (::stat(backup.c_str(), &b) != 0) return errno == ENOENT;
  struct stat f {};
  if (::stat(name.c_str(), &f) == 0 && f.st_dev == b.st_dev && f.st_ino == b.st_ino) return false;
  return S_ISREG(b.st_mode) && (b.st_mode & 0222) != 0;
}

// The current file as a new name beside it, `backup`, replacing an older backup: a second link to the same
// file where the file system has links, else a copy.
void keepBackup(const std::string& name, const std::string& backup) {
  try {
    OutputFile copy(backup);
    if (!copy.linkTo(name)) {
      struct stat st {};
      ::stat(name.c_str(), &st);
      copy.write(readFile(name));
      copy.setMode(st.st_mode & 07777);
    }
    copy.commit();
  } catch (const FileError& e) {
    raiseFileError(e);
  }
}

class DiskAppendStream : public AppendStream {
 public:
  DiskAppendStream(int fd, bool device) : fd_(fd), device_(device) {}
  // Closing the descriptor also releases the lock that openAppend took, so the next waiting
  // program can begin its report.
  ~DiskAppendStream() override { ::close(fd_); }

  void write(const std::string& bytes) override {
    if (!device_) {
      writeAll(fd_, bytes);
      return;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n >= 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (errno == EINTR) continue;
      // EAGAIN means that the device has no room at present. EPIPE means that the FIFO's reader
      // has gone; it arrives as an error code only because openDevice ignores SIGPIPE.
      if (errno != EAGAIN) raise(errno == EPIPE ? err::DeviceFault : errorCodeForErrno(errno));
      pollfd p{fd_, POLLOUT, 0};
      // The wait starts afresh each time the device is full, so a slow printer that keeps taking
      // bytes does not time out however long the report is. An interrupted poll leads back to
      // another write.
      const int ready = ::poll(&p, 1, kPrinterWaitMilliseconds);
      if (ready == 0) raise(err::DeviceTimeout);
      if (ready < 0 && errno != EINTR) raise(errorCodeForErrno(errno));
      if (ready > 0 && (p.revents & (POLLERR | POLLHUP))) raise(err::DeviceFault);
    }
  }

 private:
  int fd_;
  bool device_;
};

class DiskFileSystem : public FileSystem {
 public:
  std::string read(const std::string& name) override {
    checkName(name);
    try {
      return readRegularFile(name);
    } catch (const FileError& e) {
      if (e.errnum() == ENOENT) raise(codeForMissing(name));
      raiseFileError(e);
    }
  }

  void write(const std::string& name, const std::string& bytes, const std::string& backupName) override {
    checkName(name);
    const std::string dir = folderOf(name);
    if (!dir.empty() && !isFolder(dir)) raise(err::PathNotFound);
    const std::optional<mode_t> existing = replaceableFile(name);
    // A backup that cannot be replaced never stops the file from being written; it stays as it was.
    const bool backUp = existing && !backupName.empty() && backupReplaceable(name, backupName);
    try {
      OutputFile out(name);
      out.write(bytes);
      out.finish();
      if (backUp) keepBackup(name, backupName);
      out.commit();
    } catch (const FileError& e) {
      raiseFileError(e);
    }
  }

  std::unique_ptr<AppendStream> openAppend(const std::string& name) override {
    checkName(name);
    struct stat st {};
    // Devices are told apart before the open, because opening a FIFO for writing without
    // O_NONBLOCK waits until a reader comes.
    if (::stat(name.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) return openDevice(name);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
      int e = errno;
      // A missing file would have been created, so ENOENT here normally points to the folder. If
      // the folder does exist, the cause is something else and is reported as an I/O error.
      if (e == ENOENT) raise(codeForMissing(name) == err::PathNotFound ? err::PathNotFound : err::DeviceIoError);
      raise(errorCodeForErrno(e));
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      raise(err::PathFileAccess);
    }
    // Reports of other programs printing at the same time wait for this one to be complete.
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      if (errno == ENOLCK || errno == EOPNOTSUPP) break;  // a file system without locks: append unlocked
      const int e = errno;
      ::close(fd);
      raise(errorCodeForErrno(e));
    }
    return std::make_unique<DiskAppendStream>(fd, false);
  }

  bool isFile(const std::string& name) override {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::optional<std::vector<std::string>> list(const std::string& folder) override {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      const std::string entry = e->d_name;
      if (entry != "." && entry != "..") names.push_back(entry);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  // A FIFO or a character device is a printer: opened without blocking; one that no reader takes bytes from
  // within the printer's wait is not ready.
  static std::unique_ptr<AppendStream> openDevice(const std::string& name) {
    // A reader that goes away mid-report is a printer failure, not the end of the program.
    ::signal(SIGPIPE, SIG_IGN);
    // A steady clock keeps the wait at its set length even if the system time is changed
    // meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPrinterWaitMilliseconds);
    for (;;) {
      int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) return std::make_unique<DiskAppendStream>(fd, true);
      if (errno == EINTR) continue;
      // ENXIO is what a FIFO without a reader gives on a non-blocking open. It is the one error
      // worth another try, every 20 ms until the deadline.
      if (errno != ENXIO) raise(errorCodeForErrno(errno));
      if (std::chrono::steady_clock::now() >= deadline) raise(err::DeviceTimeout);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

DiskFileSystem& disk() {
  static DiskFileSystem fs;
  return fs;
}

// Null stands for the disk. The pointer does not own what it points to.
FileSystem* current = nullptr;

}  // namespace

FileSystem& fileSystem() { return current ? *current : disk(); }

// Overrides nest by each remembering the one before, so they must end in the reverse order of
// their making, as local objects do. The given file system must outlive the override.
FileSystemOverride::FileSystemOverride(FileSystem& fs) : previous_(current) { current = &fs; }
FileSystemOverride::~FileSystemOverride() { current = previous_; }

std::string readFile(const std::string& name) { return fileSystem().read(name); }

void writeFile(const std::string& name, const std::string& bytes) { fileSystem().write(name, bytes, {}); }

void writeFileKeepingBackup(const std::string& name, const std::string& bytes, const std::string& backupName) {
  fileSystem().write(name, bytes, backupName);
}

// The stream is a temporary that dies at the end of the statement, so the lock is held for this
// one write only.
void appendFile(const std::string& name, const std::string& bytes) { fileSystem().openAppend(name)->write(bytes); }

bool fileExists(const std::string& name) { return fileSystem().isFile(name); }

// ---- the file system in memory ----

class MemoryFileSystem::Appender : public AppendStream {
 public:
  Appender(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  void write(const std::string& bytes) override {
    // Reads the whole file, adds the bytes and stores it again, so the capacity check in store
    // covers appends too. When the disk is full, the file keeps its earlier contents.
    std::string now = fs_.bytesOf(path_).value_or(std::string());
    now += bytes;
    fs_.store(path_, std::move(now));
  }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
};

std::string MemoryFileSystem::normal(const std::string& name) const {
  checkName(name);
  std::string out;
  size_t i = 0;
  // Drops empty and "." parts, so "./sub//A.DAT" and "/sub/A.DAT" both become "sub/A.DAT", and "."
  // becomes "", the top folder. A ".." is kept as an ordinary part. The bound includes name.size()
  // so that the last part, which no slash ends, is handled too.
  while (i <= name.size()) {
    const size_t slash = std::min(name.find('/', i), name.size());
    const std::string part = name.substr(i, slash - i);
    if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
    i = slash + 1;
  }
  return out;
}

void MemoryFileSystem::checkFolderOf(const std::string& path) const {
  const std::string dir = folderOf(path);
  // A file at the top has the folder "", which is in folders_ from the start.
  if (std::find(folders_.begin(), folders_.end(), dir) == folders_.end()) raise(err::PathNotFound);
  if (std::find(folders_.begin(), folders_.end(), path) != folders_.end()) raise(err::PathFileAccess);
}

void MemoryFileSystem::store(const std::string& path, std::string bytes) {
  auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f.first == path; });
  const size_t old = it == files_.end() ? 0 : it->second.size();
  // The old size is taken off first, because the new bytes replace it: with capacity 100, 90 used
  // and a file growing from 30 to 35, the total is 95 and fits. Nothing is changed before this
  // check, so a full disk leaves the contents and the count as they were.
  if (used_ - old + bytes.size() > capacity_) raise(err::DiskFull);
  used_ = used_ - old + bytes.size();
  if (it == files_.end())
    files_.emplace_back(path, std::move(bytes));
  else
    it->second = std::move(bytes);
}

// Adds just this one path, not the folders above it; adding a folder twice has no effect.
void MemoryFileSystem::addFolder(const std::string& path) {
  const std::string p = normal(path);
  if (std::find(folders_.begin(), folders_.end(), p) == folders_.end()) folders_.push_back(p);
}

// Does not check the folder. Unless it is added with addFolder, list finds no such folder and
// write refuses names in it.
void MemoryFileSystem::addFile(const std::string& path, const std::string& bytes) { store(normal(path), bytes); }

std::optional<std::string> MemoryFileSystem::bytesOf(const std::string& path) const {
  for (const auto& f : files_)
    if (f.first == path) return f.second;
  return std::nullopt;
}

std::string MemoryFileSystem::read(const std::string& name) {
  const std::string p = normal(name);
  if (std::find(folders_.begin(), folders_.end(), p) != folders_.end()) raise(err::PathFileAccess);
  if (auto bytes = bytesOf(p)) return *bytes;
  const std::string dir = folderOf(p);
  raise(std::find(folders_.begin(), folders_.end(), dir) == folders_.end() ? err::PathNotFound : err::FileNotFound);
}

void MemoryFileSystem::write(const std::string& name, const std::string& bytes, const std::string& backupName) {
  const std::string p = normal(name);
  checkFolderOf(p);
  const std::optional<std::string> old = bytesOf(p);
  if (old && !backupName.empty()) {
    const std::string b = normal(backupName);
    checkFolderOf(b);
    // Both copies count against the capacity: with 40 bytes old, 50 new and nothing else stored,
    // 90 are needed. If the second store fails, the old file is still in place.
    store(b, *old);
  }
  store(p, bytes);
}

std::unique_ptr<AppendStream> MemoryFileSystem::openAppend(const std::string& name) {
  const std::string p = normal(name);
  checkFolderOf(p);
  if (!bytesOf(p)) store(p, {});
  return std::make_unique<Appender>(*this, p);
}

bool MemoryFileSystem::isFile(const std::string& name) {
  // Tested here because normal would raise an error for such a name, whereas the answer wanted is
  // simply false.
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  return bytesOf(normal(name)).has_value();
}

std::optional<std::vector<std::string>> MemoryFileSystem::list(const std::string& folder) {
  const std::string dir = folder.empty() ? std::string() : normal(folder);
  if (std::find(folders_.begin(), folders_.end(), dir) == folders_.end()) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& f : folders_)
    if (!f.empty() && f != dir && folderOf(f) == dir) names.push_back(baseOf(f));
  for (const auto& f : files_)
    if (folderOf(f.first) == dir) names.push_back(baseOf(f.first));
  // Folders and files were gathered one after the other; sorting merges them into the single name
  // order that the disk version gives.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace rs
