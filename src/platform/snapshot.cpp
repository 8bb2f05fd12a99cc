#include "platform/snapshot.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/png_writer.h"

namespace rs {

std::string snapshotText(const Machine& m) {
  std::string out;
  if (const GraphicsScreen* g = m.graphicsOrNull()) {
    for (int r = 1; r <= g->textRows(); ++r) {
      for (int c = 1; c <= g->textColumns(); ++c) out += utf8(cp437ToUnicode(g->textAt(r, c)));
      out += '\n';
    }
    return out;
  }
  const TextScreen& t = m.textScreen();
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= TextScreen::kColumns; ++c) out += utf8(cp437ToUnicode(t.at(r, c).code));
    out += '\n';
  }
  return out;
}

std::string snapshotAttributes(const Machine& m) {
  char head[96];
  const char* mode = m.screenMode() == 1 ? "gfx1" : m.screenMode() == 2 ? "gfx2" : m.screenMode() == 9 ? "gfx9" : "text80";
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

void writeSnapshot(const Machine& m, const std::string& dir, int number) {
  char base[32];
  std::snprintf(base, sizeof base, "/%04d", number);
  std::string stem = dir + base;
  writeFile(stem + ".txt", snapshotText(m));
  writeFile(stem + ".attr", snapshotAttributes(m));
  if (const GraphicsScreen* g = m.graphicsOrNull()) writePng(stem + ".png", *g);
}

}  // namespace rs
