#pragma once
// Points standard error at /dev/null while it lives: for the moments when SDL's drivers and the sound
// libraries probe what the system has and say so on standard error (where a terminal front end's screen
// is, or where nothing they say is of use to a person).
#include <fcntl.h>
#include <unistd.h>

namespace rs {

class QuietStderr {
 public:
  QuietStderr() {
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace rs
