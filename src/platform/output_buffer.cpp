#include "platform/output_buffer.h"

#include <unistd.h>

#include <cerrno>

namespace rs {

FileDescriptorBuffer::FileDescriptorBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

FileDescriptorBuffer::~FileDescriptorBuffer() { flushBuffer(); }

bool FileDescriptorBuffer::flushBuffer() {
  const char* p = pbase();
  const char* end = pptr();
  // After a failure nothing more is written: the output is incomplete whatever follows.
  while (error_ == 0 && p < end) {
    const ssize_t n = ::write(fd_, p, static_cast<size_t>(end - p));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
    } else {
      p += n;
    }
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

FileDescriptorBuffer::int_type FileDescriptorBuffer::overflow(int_type c) {
  if (!flushBuffer()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FileDescriptorBuffer::sync() { return flushBuffer() ? 0 : -1; }

}  // namespace rs
