#pragma once
// Character shapes for text drawn on the graphics screens (and by front ends that draw the text screen).
//
// The shapes are not part of the program: they are read at run time from the Linux console fonts that
// Debian installs under /usr/share/consolefonts (package console-setup-linux). Those fonts are indexed by
// Unicode through their own mapping table, so a PC character code is first turned into its Unicode code
// point (code page 437) and then looked up.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

namespace rs {

inline constexpr const char* kConsoleFontDir = "/usr/share/consolefonts";

// A console font as stored in a PSF file (version 1 or 2, optionally gzip-compressed).
struct ConsoleFont {
  int width = 0;
  int height = 0;
  int glyphCount = 0;
  int bytesPerRow = 0;
  std::vector<uint8_t> bitmaps;               // glyphCount x height x bytesPerRow, MSB = leftmost pixel
  std::unordered_map<char32_t, int> glyphOf;  // single code points of the Unicode table -> glyph index

  const uint8_t* glyph(int index) const { return bitmaps.data() + static_cast<size_t>(index) * height * bytesPerRow; }
  // The glyph showing a code point, or -1 when the font has none.
  int find(char32_t cp) const {
    auto it = glyphOf.find(cp);
    return it == glyphOf.end() ? -1 : it->second;
  }
};

// Decodes a PSF font from its (uncompressed) bytes; `name` appears in error messages.
// std::runtime_error when the bytes are not a PSF font.
ConsoleFont parseConsoleFont(const std::vector<uint8_t>& bytes, const std::string& name);
// Reads a .psf or .psf.gz file. std::runtime_error when it cannot be read or is not a PSF font.
ConsoleFont readConsoleFont(const std::string& path);

// The 256 glyphs of the PC character set at one cell height, 8 pixels wide.
class Font {
 public:
  // rows: 256 x height bytes, glyph by glyph, bit 7 = leftmost pixel.
  Font(int height, std::vector<uint8_t> rows);

  int width() const { return 8; }
  int height() const { return height_; }
  // Row y (0 = top) of the glyph of a PC character code; bit 7 is the leftmost pixel.
  uint8_t row(uint8_t code, int y) const { return rows_[static_cast<size_t>(code) * height_ + y]; }
  bool pixel(uint8_t code, int x, int y) const { return (row(code, y) >> (7 - x)) & 1; }

 private:
  int height_;
  std::vector<uint8_t> rows_;
};

// Builds the PC font of a cell height (8, 14 or 16 are the ones the console fonts provide) from the fonts
// in dir. Each glyph comes from the first of several fonts of that height that has it; glyphs that none of
// them has are taken from a font of another height, scaled to fit. std::runtime_error (naming the package
// to install) when dir holds none of the fonts.
Font loadPcFont(int height, const std::string& dir = kConsoleFontDir);

// The PC font of a cell height from the system's console fonts, read once and kept.
const Font& pcFont(int height);
// The PC fonts of several cell heights, each read once and kept; the console fonts they are assembled from
// are read once for all of them.
std::vector<const Font*> pcFonts(std::initializer_list<int> heights);

}  // namespace rs
