#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/errors.h"

namespace rs {

int errorCodeForErrno(int e) {
  switch (e) {
    case ENOENT: return err::FileNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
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

// A name whose folder does not exist is "path not found", not "file not found".
int codeForMissing(const std::string& name) {
  std::filesystem::path p(name);
  auto dir = p.parent_path();
  std::error_code ec;
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) return err::PathNotFound;
  return err::FileNotFound;
}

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

}  // namespace

std::string readFile(const std::string& name) {
  checkName(name);
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == ENOENT) raise(codeForMissing(name));
    raise(errorCodeForErrno(e));
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    raise(err::PathFileAccess);
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      raise(e == EISDIR ? err::PathFileAccess : errorCodeForErrno(e));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

void writeFile(const std::string& name, const std::string& bytes) {
  checkName(name);
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) raise(err::PathFileAccess);
  std::filesystem::path p(name);
  std::string dir = p.parent_path().string();
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) raise(err::PathNotFound);
  std::string tmpl = (dir.empty() ? std::string() : dir + "/") + "." + p.filename().string() + ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) raise(errorCodeForErrno(errno));
  try {
    writeAll(fd, bytes);
    if (::fsync(fd) != 0 && errno != EINVAL) raise(errorCodeForErrno(errno));
    // mkstemp makes the file private; a replaced file gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0) {
      fd = -1;
      raise(errorCodeForErrno(errno));
    }
    fd = -1;
    if (::rename(tmpl.c_str(), name.c_str()) != 0) raise(errorCodeForErrno(errno));
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmpl.c_str());
    throw;
  }
}

void appendFile(const std::string& name, const std::string& bytes) {
  checkName(name);
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    int e = errno;
    if (e == ENOENT) raise(codeForMissing(name) == err::PathNotFound ? err::PathNotFound : err::DeviceIoError);
    raise(errorCodeForErrno(e));
  }
  try {
    writeAll(fd, bytes);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) raise(errorCodeForErrno(errno));
}

bool fileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

}  // namespace rs
