#pragma once
// An output stream buffer over a file descriptor that remembers why a write failed, so that a full disk or a
// closed standard output is reported with its cause rather than lost.
#include <array>
#include <streambuf>

namespace rs {

class FileDescriptorBuffer : public std::streambuf {
 public:
  explicit FileDescriptorBuffer(int fd);
  ~FileDescriptorBuffer() override;
  FileDescriptorBuffer(const FileDescriptorBuffer&) = delete;
  FileDescriptorBuffer& operator=(const FileDescriptorBuffer&) = delete;

  // The errno of the first failed write; 0 while every write has succeeded.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool flushBuffer();
  int fd_;
  int error_ = 0;
  std::array<char, 65536> buffer_{};
};

}  // namespace rs
