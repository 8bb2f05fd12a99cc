// snapshot_picture: the picture a text-screen snapshot of the headless runner shows, as the window draws
// it at its own resolution (640 x 400: 80 x 25 cells of 8 x 16 glyphs), as a PNG or PPM file.
//
//   snapshot_picture DIR/NNNN OUT.png        reads DIR/NNNN.txt and DIR/NNNN.attr
//   snapshot_picture DIR/NNNN OUT.ppm --ppm
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/frontends/picture.h"
#include "platform/machine.h"
#include "platform/png_writer.h"

namespace {

// The code points of one UTF-8 line.
std::u32string decode(const std::string& s) {
  // A sequence cut off by the end of the line gives the bits read so far, because the inner loop
  // stops at the last byte.
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The lead byte keeps its low bits below the length mark. For E2 96 88, n is 3 and the mask
    // 0x0F leaves 2; the two following bytes add six bits each, giving 0x96 and then 0x2588, the
    // full block.
    char32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += n;
  }
  return out;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "snapshot_picture: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: snapshot_picture DIR/NNNN OUT.png [--ppm]");
  const std::string stem = argv[1], outPath = argv[2];
  const bool ppm = argc > 3 && std::string(argv[3]) == "--ppm";
  try {
    std::istringstream text(rs::readFile(stem + ".txt")), attr(rs::readFile(stem + ".attr"));
    std::string header;
    std::getline(attr, header);
    char mode[16] = {}, on[8] = {};
    int border = 0, row = 1, col = 1;
    // The widths 15 and 7 leave room for the terminating zero in mode and on. An empty or
    // incomplete header converts fewer than five fields and is refused.
    if (std::sscanf(header.c_str(), "mode %15s border %d cursor %d,%d %7s", mode, &border, &row, &col, on) != 5)
      return fail(stem + ".attr: not a snapshot");
    if (std::string(mode) != "text80") return fail("a graphics snapshot has its picture in " + stem + ".png");
    rs::NullFrontEnd fe;
    rs::Machine m(fe, true);
    m.color(7, 0, border);
    m.locate(row, col);
    m.showCursor(std::string(on) == "on");
    for (int r = 1; r <= rs::TextScreen::kRows; ++r) {
      std::string line, hex;
      // The header is already taken from attr, so both streams now stand at the same screen row.
      // Past the end of a file the strings stay empty.
      std::getline(text, line);
      std::getline(attr, hex);
      const std::u32string cps = decode(line);
      for (int c = 1; c <= rs::TextScreen::kColumns; ++c) {
        const char32_t cp = c <= static_cast<int>(cps.size()) ? cps[c - 1] : U' ';
        const int code = rs::unicodeToCp437(cp);
        // Two hex digits per cell: column 3 sits at offset 4 and needs at least 6 digits. Missing
        // cells get 7, light grey on black; text that is not hex makes stoi throw, which ends in
        // fail().
        const int a = hex.size() >= static_cast<size_t>(2 * c) ? std::stoi(hex.substr(2 * (c - 1), 2), nullptr, 16) : 7;
        m.textScreen().put(r, c, rs::TextCell{static_cast<uint8_t>(code < 0 ? ' ' : code), static_cast<uint8_t>(a)});
      }
    }
    const rs::Picture p = rs::renderPicture(m, true, true);
    if (ppm) {
      // A P6 file is this short text header followed by the raw bytes, three per pixel.
      std::string out = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
      out.append(reinterpret_cast<const char*>(p.rgb.data()), p.rgb.size());
      rs::writeFile(outPath, out);
    } else {
      rs::writePng(outPath, p.width, p.height, p.rgb);
    }
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return 0;
}
