#include "platform/snapshot.h"

#include <array>
#include <cstdio>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/png_writer.h"

namespace rs {

namespace {

// The UTF-8 text of every PC character code, made once.
const std::array<std::string, 256>& utf8OfCode() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int code = 0; code < 256; ++code)
      t[static_cast<size_t>(code)] = utf8(cp437ToUnicode(static_cast<uint8_t>(code)));
    return t;
  }();
  return table;
}

}  // namespace

std::string snapshotText(const Machine& m) {
  const std::array<std::string, 256>& text = utf8OfCode();
  std::string out;
  if (const GraphicsScreen* g = m.graphicsOrNull()) {
    for (int r = 1; r <= g->textRows(); ++r) {
      for (int c = 1; c <= g->textColumns(); ++c) out += text[g->textAt(r, c)];
      out += '\n';
    }
    return out;
  }
  const TextScreen& t = m.textScreen();
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= TextScreen::kColumns; ++c) out += text[t.at(r, c).code];
    out += '\n';
  }
  return out;
}

std::string snapshotAttributes(const Machine& m) {
  char head[96];
  const char* mode = m.screenMode() == 1   ? "gfx1"
                     : m.screenMode() == 2 ? "gfx2"
                     : m.screenMode() == 9 ? "gfx9"
                                           : "text80";
  std::snprintf(head, sizeof head, "mode %s border %d cursor %d,%d %s\n", mode, m.border(), m.cursorRow(),
                m.cursorColumn(), m.cursorVisible() ? "on" : "off");
  std::string out = head;
  if (m.screenMode() != Machine::kText) return out;
  const TextScreen& t = m.textScreen();
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + static_cast<size_t>(TextScreen::kRows) * (2 * TextScreen::kColumns + 1));
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      const uint8_t a = t.at(r, c).attr;
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += '\n';
  }
  return out;
}

namespace {

// Snapshots are the runner's own output, not files of the program: they are written plainly, under their
// exact names, like the PNG pictures beside them, without the program's file rules (names matched without
// regard to case, the replacement written to a temporary file, flushed to the disk and renamed).
void writeSnapshotFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void writeSnapshot(const Machine& m, const std::string& dir, int number) {
  char base[32];
  std::snprintf(base, sizeof base, "/%04d", number);
  std::string stem = dir + base;
  writeSnapshotFile(stem + ".txt", snapshotText(m));
  writeSnapshotFile(stem + ".attr", snapshotAttributes(m));
  if (const GraphicsScreen* g = m.graphicsOrNull()) writePng(stem + ".png", *g);
}

}  // namespace rs
