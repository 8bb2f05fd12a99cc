/*
 * Saves the machine's screen under a numbered name in two steps: reserveName() claims the name by
 * creating an empty file, then the PNG is written to that path. If drawing or writing throws, the
 * claimed file is removed and the exception goes on to the caller.
 */
#include "platform/frontends/screen_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/frontends/picture.h"
#include "platform/machine.h"
#include "platform/png_writer.h"

namespace rs {

namespace {

constexpr int kMostFiles = 9999;

// Takes the next free name by creating the file, so that two programs saving at once never share one.
std::string reserveName(const std::string& dir, const std::string& stem) {
  for (int n = 1; n <= kMostFiles; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "-%04d.png", n);
    const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + stem + name;
    // O_EXCL makes the check and the claim one step: a taken name fails with EEXIST and the next
    // number is tried. Any other error ends the search at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  throw std::runtime_error("no free name for a picture in " + dir);
}

}  // namespace

std::string saveScreenPicture(const Machine& m, bool charBlinkOn, bool cursorOn, const std::string& dir,
                              const std::string& stem) {
  const std::string path = reserveName(dir, stem);
  try {
    if (const GraphicsScreen* g = m.graphicsOrNull()) {
      writePng(path, *g);
    } else {
      const Picture p = renderPicture(m, charBlinkOn, cursorOn);
      writePng(path, p.width, p.height, p.rgb);
    }
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
  return path;
}

}  // namespace rs
