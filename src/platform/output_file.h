#pragma once
// Outputs written whole or not at all. Every file a program makes goes through OutputFile: its bytes go to a
// new temporary file beside the target (".NAME.PID.XXXXXX", a regular file this process made), which is
// renamed over the target only when every byte reached the disk. A failure, or an output abandoned on the
// way, removes that temporary file and nothing else: whatever was at the target stays as it was, and an output
// never replaces anything but a regular file (a folder, a FIFO or a device at the name is refused).
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/output_buffer.h"

namespace rs {

// A file that cannot be read or written: the name, and the errno of the failure (0 when the file is of the
// wrong kind rather than failing, e.g. a FIFO where a regular file must be).
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& name, int errnum, const std::string& why);
  int errnum() const { return errnum_; }

 private:
  int errnum_;
};

class OutputFile {
 public:
  // Makes the temporary file beside `target`; first removes temporaries of the same name that a write killed
  // on the way left. A FileError when the target is there but is not a regular file, or when the folder takes
  // no new file.
  explicit OutputFile(std::string target);
  // Not committed: removes the temporary file.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends bytes. After the first failure nothing more is written; false from then on.
  bool write(const void* data, std::size_t size);
  bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }
  // The same file as a stream (for text written piece by piece).
  std::ostream& stream() { return stream_; }
  // The errno of the first failed write; 0 while all went well.
  int error() const { return buffer_->error(); }

  // Where the bytes go until commit (for a library that writes the file by its name, such as SQLite).
  const std::string& temporaryPath() const { return temporary_; }
  const std::string& target() const { return target_; }
  // The permission bits the file gets (default: those of the file it replaces, else 0666 less the umask).
  void setMode(unsigned mode) { mode_ = mode; }

  // Makes the output another name of the file `existing` (a hard link) in place of bytes written; false where
  // the file system has no links (the output is then as it was).
  bool linkTo(const std::string& existing);

  // Flushes the bytes, waits until they are on the disk and closes the file; a FileError (the temporary
  // file is removed) when any write failed. commit() does it when it was not done.
  void finish();
  // Renames the finished file over the target.
  void commit();

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::optional<unsigned> mode_;
  std::unique_ptr<FileDescriptorBuffer> buffer_;
  std::ostream stream_{nullptr};
  bool finished_ = false;
  bool done_ = false;  // renamed over the target, or removed
};

// Whether two names are the same file (device and inode, after links); false when either is missing.
bool sameFile(const std::string& a, const std::string& b);

// The whole of a regular file, opened without blocking: a FileError with errno 0 for anything else (a FIFO,
// a device, a folder), with the errno of a failed open or read otherwise.
std::string readRegularFile(const std::string& name);

}  // namespace rs
