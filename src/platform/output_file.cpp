#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/path_parts.h"

namespace rs {

FileError::FileError(const std::string& name, int errnum, const std::string& why)
    : std::runtime_error(name + ": " + why), errnum_(errnum) {}

namespace {

[[noreturn]] void failWith(const std::string& name, int e, const std::string& doing) {
  throw FileError(name, e, doing + ": " + std::strerror(e));
}

// Temporary files are named ".NAME.PID.XXXXXX" beside NAME: the process id tells a write in progress from
// one that was killed.
std::string temporaryPrefix(const std::string& name) {
  const std::string dir = folderOf(name);
  return (dir.empty() ? std::string() : dir == "/" ? dir : dir + "/") + "." + baseOf(name) + ".";
}

// Removes the temporary files of `name` whose writing process has gone (regular files only).
void removeStaleTemporaries(const std::string& name) {
  const std::string dir = folderOf(name);
  const std::string stem = "." + baseOf(name) + ".";
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.size() <= stem.size() + 7 || entry.compare(0, stem.size(), stem) != 0) continue;
    const std::string rest = entry.substr(stem.size());  // PID.XXXXXX
    const size_t dot = rest.find('.');
    if (dot == std::string::npos || dot == 0 || rest.size() - dot - 1 != 6) continue;
    const std::string digits = rest.substr(0, dot);
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const long pid = std::stol(digits);
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(entry);
  }
  ::closedir(d);
  for (const std::string& entry : stale) {
    const std::string path = temporaryPrefix(name) + entry.substr(stem.size());
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
}

// A target that is there must be a regular file (after links): an output never takes the place of a folder,
// a FIFO or a device.
void checkReplaceable(const std::string& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode)) throw FileError(target, 0, "is not a regular file; it is left as it is");
}

unsigned usualMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
  if (target_.empty() || target_.find('\0') != std::string::npos) throw FileError(target_, EINVAL, "a bad file name");
  checkReplaceable(target_);
  removeStaleTemporaries(target_);
  temporary_ = temporaryPrefix(target_) + std::to_string(::getpid()) + ".XXXXXX";
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) failWith(target_, errno, "cannot write");
  buffer_ = std::make_unique<FileDescriptorBuffer>(fd_);
  stream_.rdbuf(buffer_.get());
}

OutputFile::~OutputFile() {
  if (done_) return;
  stream_.rdbuf(nullptr);
  buffer_.reset();
  if (fd_ >= 0) ::close(fd_);
  ::unlink(temporary_.c_str());
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (finished_ || buffer_->error() != 0) return false;
  buffer_->sputn(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return buffer_->error() == 0;
}

bool OutputFile::linkTo(const std::string& existing) {
  if (finished_) return false;
  ::unlink(temporary_.c_str());
  if (::link(existing.c_str(), temporary_.c_str()) == 0) {
    stream_.rdbuf(nullptr);
    buffer_.reset();
    ::close(fd_);
    fd_ = -1;
    finished_ = true;
    return true;
  }
  // Put back a temporary file of the same name to write into.
  const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int e = errno;
    done_ = true;
    stream_.rdbuf(nullptr);
    buffer_.reset();
    ::close(fd_);
    fd_ = -1;
    failWith(target_, e, "cannot write");
  }
  stream_.rdbuf(nullptr);
  buffer_ = std::make_unique<FileDescriptorBuffer>(fd);
  stream_.rdbuf(buffer_.get());
  ::close(fd_);
  fd_ = fd;
  return false;
}

void OutputFile::finish() {
  if (finished_) return;
  stream_.flush();
  buffer_->pubsync();
  int e = buffer_->error();
  if (e == 0 && ::fsync(fd_) != 0 && errno != EINVAL) e = errno;
  if (!mode_) {
    struct stat st {};
    mode_ = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : usualMode();
  }
  if (e == 0 && ::fchmod(fd_, static_cast<mode_t>(*mode_)) != 0) e = errno;
  stream_.rdbuf(nullptr);
  buffer_.reset();
  const int closed = ::close(fd_);
  fd_ = -1;
  if (e == 0 && closed != 0) e = errno;
  if (e != 0) {
    ::unlink(temporary_.c_str());
    done_ = true;  // nothing is left to remove
    failWith(target_, e, "cannot write");
  }
  finished_ = true;
}

void OutputFile::commit() {
  finish();
  if (done_) return;
  try {
    checkReplaceable(target_);
  } catch (...) {
    ::unlink(temporary_.c_str());
    done_ = true;
    throw;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    ::unlink(temporary_.c_str());
    done_ = true;
    failWith(target_, e, "cannot write");
  }
  // A rename between two names of one file (an output linked to the file at its target) does nothing: the
  // temporary name would stay behind.
  struct stat t {
  }, n{};
  if (::lstat(temporary_.c_str(), &t) == 0 && ::stat(target_.c_str(), &n) == 0 && t.st_ino == n.st_ino &&
      t.st_dev == n.st_dev)
    ::unlink(temporary_.c_str());
  done_ = true;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string readRegularFile(const std::string& name) {
  // Without blocking, so that a FIFO with no writer does not hold the program at its open.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) failWith(name, errno, "cannot open");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError(name, 0, "is not a regular file");
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      failWith(name, e, "cannot read");
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace rs
