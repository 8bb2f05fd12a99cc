// The PC character shapes: reading console fonts (both PSF versions, compressed or not), assembling the
// PC character set from them, and the shapes the system's fonts give.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/font.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

// ---- shapes from the system's console fonts ----

int setPixels(const Font& f, uint8_t code, int row) {
  int n = 0;
  for (int x = 0; x < 8; ++x) n += f.pixel(code, x, row);
  return n;
}

int setPixels(const Font& f, uint8_t code) {
  int n = 0;
  for (int y = 0; y < f.height(); ++y) n += setPixels(f, code, y);
  return n;
}

// The runs of set pixels in one row, e.g. "##..##.." has two.
int runs(const Font& f, uint8_t code, int row) {
  int n = 0;
  for (int x = 0; x < 8; ++x)
    if (f.pixel(code, x, row) && (x == 0 || !f.pixel(code, x - 1, row))) ++n;
  return n;
}

bool sameGlyph(const Font& f, uint8_t a, uint8_t b) {
  for (int y = 0; y < f.height(); ++y)
    if (f.row(a, y) != f.row(b, y)) return false;
  return true;
}

class SystemFont : public ::testing::TestWithParam<int> {};

// Fonts of several heights assembled from one reading of the console fonts are the fonts each height gets
// alone, and the ones kept.
TEST(SystemFonts, LoadedTogetherAsEachAlone) {
  const std::vector<const Font*> together = pcFonts({14, 8, 16});
  const int heights[] = {14, 8, 16};
  ASSERT_EQ(together.size(), 3u);
  for (size_t i = 0; i < together.size(); ++i) {
    const Font alone = loadPcFont(heights[i]);
    ASSERT_EQ(together[i]->height(), heights[i]);
    EXPECT_EQ(together[i], &pcFont(heights[i]));
    for (int code = 0; code < 256; ++code)
      for (int y = 0; y < alone.height(); ++y)
        ASSERT_EQ(together[i]->row(static_cast<uint8_t>(code), y), alone.row(static_cast<uint8_t>(code), y))
            << "height " << heights[i] << ", character " << code << ", row " << y;
  }
}

TEST_P(SystemFont, BlocksAndShades) {
  const Font& f = pcFont(GetParam());
  ASSERT_EQ(f.height(), GetParam());
  EXPECT_EQ(&pcFont(GetParam()), &f);  // read once
  const int h = f.height();
  EXPECT_EQ(setPixels(f, 219), 8 * h);  // full block
  // Half blocks: whole rows from the top (bottom) edge to about the middle, nothing else. (The tall
  // fonts leave the row just above the middle empty in both, as the PC's own font did.)
  int upper = 0, lower = 0;
  while (upper < h && setPixels(f, 223, upper) == 8) ++upper;
  while (lower < h && setPixels(f, 220, h - 1 - lower) == 8) ++lower;
  for (int y = upper; y < h; ++y) EXPECT_EQ(setPixels(f, 223, y), 0) << "upper half block, row " << y;
  for (int y = 0; y < h - lower; ++y) EXPECT_EQ(setPixels(f, 220, y), 0) << "lower half block, row " << y;
  EXPECT_GE(upper, h / 2 - 1);
  EXPECT_LE(upper, h / 2);
  EXPECT_GE(lower, h / 2 - 1);
  EXPECT_LE(lower, h / 2);
  // Light shade: a sparse even pattern, a quarter of the pixels, in every row.
  const int shade = setPixels(f, 176);
  EXPECT_GE(shade, 8 * h * 15 / 100);
  EXPECT_LE(shade, 8 * h * 35 / 100);
  for (int y = 0; y < h; ++y) EXPECT_LE(setPixels(f, 176, y), 4) << y;
  EXPECT_LT(shade, setPixels(f, 177));  // medium shade is darker
}

TEST_P(SystemFont, LetterA) {
  const Font& f = pcFont(GetParam());
  int top = -1, widestRow = -1, widest = 0, legRows = 0;
  for (int y = 0; y < f.height(); ++y) {
    const int n = setPixels(f, 'A', y);
    if (n && top < 0) top = y;
    if (runs(f, 'A', y) == 1 && n > widest) {
      widest = n;
      widestRow = y;
    }
    if (runs(f, 'A', y) == 2 && widestRow >= 0) ++legRows;
  }
  ASSERT_GE(top, 0);
  EXPECT_GE(widest, 5);                       // the crossbar
  EXPECT_LT(setPixels(f, 'A', top), widest);  // a narrow apex above it
  EXPECT_GE(legRows, 1);                      // two legs below it
  EXPECT_FALSE(sameGlyph(f, 'A', 'B'));
  EXPECT_FALSE(sameGlyph(f, 'A', 'a'));
}

TEST_P(SystemFont, EveryVisibleCharacterHasItsOwnShape) {
  const Font& f = pcFont(GetParam());
  for (int code : {0, 32, 255}) EXPECT_EQ(setPixels(f, static_cast<uint8_t>(code)), 0) << code;
  for (int code = 1; code < 255; ++code)
    if (code != 32) {
      EXPECT_GT(setPixels(f, static_cast<uint8_t>(code)), 0) << code;
    }
  // The arrows the run screen writes, and the pointers that console fonts tend to show as arrows.
  for (int a = 16; a <= 27; ++a)
    for (int b = a + 1; b <= 27; ++b)
      EXPECT_FALSE(sameGlyph(f, static_cast<uint8_t>(a), static_cast<uint8_t>(b))) << a << " " << b;
}

INSTANTIATE_TEST_SUITE_P(Heights, SystemFont, ::testing::Values(8, 14, 16));

// ---- reading and assembling fonts, from files made here ----

struct Glyph {
  std::vector<uint8_t> rows;
  std::vector<char32_t> codePoints;
  std::vector<char32_t> sequence;  // one multi-code-point entry, to be ignored
};

// A PSF1 font of 512 glyphs (height rows each) with a Unicode table; unnamed glyphs stay blank.
std::vector<uint8_t> psf1(int height, const std::vector<Glyph>& glyphs) {
  std::vector<uint8_t> b{0x36, 0x04, 0x03, static_cast<uint8_t>(height)};
  for (int g = 0; g < 512; ++g)
    for (int y = 0; y < height; ++y) b.push_back(g < static_cast<int>(glyphs.size()) ? glyphs[g].rows[y] : 0);
  auto u16 = [&](unsigned v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  for (int g = 0; g < 512; ++g) {
    if (g < static_cast<int>(glyphs.size())) {
      for (char32_t cp : glyphs[g].codePoints) u16(cp);
      if (!glyphs[g].sequence.empty()) {
        u16(0xFFFE);
        for (char32_t cp : glyphs[g].sequence) u16(cp);
      }
    }
    u16(0xFFFF);
  }
  return b;
}

std::string utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// A PSF2 font 8 pixels wide with a UTF-8 Unicode table.
std::vector<uint8_t> psf2(int height, const std::vector<Glyph>& glyphs) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  u32(0x864AB572u);
  u32(0);
  u32(32);
  u32(1);
  u32(static_cast<uint32_t>(glyphs.size()));
  u32(static_cast<uint32_t>(height));
  u32(static_cast<uint32_t>(height));
  u32(8);
  for (const Glyph& g : glyphs) b.insert(b.end(), g.rows.begin(), g.rows.end());
  for (const Glyph& g : glyphs) {
    for (char32_t cp : g.codePoints)
      for (char c : utf8Of(cp)) b.push_back(static_cast<uint8_t>(c));
    if (!g.sequence.empty()) {
      b.push_back(0xFE);
      for (char32_t cp : g.sequence)
        for (char c : utf8Of(cp)) b.push_back(static_cast<uint8_t>(c));
    }
    b.push_back(0xFF);
  }
  return b;
}

std::vector<uint8_t> rowsOf(int height, uint8_t seed) {
  std::vector<uint8_t> r(height);
  for (int y = 0; y < height; ++y) r[y] = static_cast<uint8_t>(seed * 7 + y * 13 + 1);
  return r;
}

class FontFiles : public ::testing::Test {
 protected:
  fs::path dir = fs::path(::testing::TempDir()) / ("rocksim_fonts_" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  void writePlain(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void writeGz(const std::string& name, const std::vector<uint8_t>& bytes) {
    gzFile out = gzopen((dir / name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    gzclose(out);
  }
};

TEST_F(FontFiles, ReadsBothPsfVersionsWithTheirUnicodeTables) {
  const std::vector<Glyph> glyphs = {
      {rowsOf(8, 0), {U' '}, {}},
      {rowsOf(8, 1), {U'A', U'\u0391'}, {U'A', U'\u0301'}},  // a second code point, and a sequence
      {rowsOf(8, 2), {U'\u2588'}, {}},
  };
  writeGz("one.psf.gz", psf1(8, glyphs));
  writePlain("two.psf", psf2(8, glyphs));
  for (const char* name : {"one.psf.gz", "two.psf"}) {
    SCOPED_TRACE(name);
    const ConsoleFont f = readConsoleFont((dir / name).string());
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 8);
    EXPECT_EQ(f.find(U'A'), 1);
    EXPECT_EQ(f.find(U'\u0391'), 1);
    EXPECT_EQ(f.find(U'\u2588'), 2);
    EXPECT_EQ(f.find(U'\u0301'), -1);  // only as part of a sequence
    EXPECT_EQ(f.find(U'B'), -1);
    EXPECT_EQ(std::vector<uint8_t>(f.glyph(2), f.glyph(2) + 8), rowsOf(8, 2));
  }
  EXPECT_EQ(readConsoleFont((dir / "one.psf.gz").string()).glyphCount, 512);
  EXPECT_EQ(readConsoleFont((dir / "two.psf").string()).glyphCount, 3);
}

TEST_F(FontFiles, BrokenFilesAreReported) {
  writePlain("junk.psf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  std::vector<uint8_t> cut = psf1(8, {});
  cut.resize(300);
  writePlain("cut.psf", cut);
  EXPECT_THROW(readConsoleFont((dir / "junk.psf").string()), std::runtime_error);
  EXPECT_THROW(readConsoleFont((dir / "cut.psf").string()), std::runtime_error);
  EXPECT_THROW(readConsoleFont((dir / "absent.psf").string()), std::runtime_error);
}

TEST_F(FontFiles, PcFontTakesEachCharacterFromTheBestSource) {
  const std::vector<uint8_t> blank8(8, 0);
  // The font of the wanted height: its own 'A'; an arrow glyph that it also names as the triangle
  // pointer's equivalent; an empty glyph for the pilcrow (a defect).
  writeGz("Uni2-VGA8.psf.gz", psf1(8, {{rowsOf(8, 1), {U'A'}, {}},
                                       {rowsOf(8, 2), {U'\u2192', U'\u25B6'}, {}},
                                       {blank8, {U'\u00B6'}, {}},
                                       {blank8, {U' '}, {}}}));
  // A taller font: a triangle of its own for the equivalent, the pilcrow, infinity, and its own 'A'.
  writePlain("FullGreek-VGA16.psf", psf2(16, {{rowsOf(16, 3), {U'\u25B6'}, {}},
                                              {rowsOf(16, 4), {U'\u00B6'}, {}},
                                              {rowsOf(16, 5), {U'\u221E'}, {}},
                                              {rowsOf(16, 6), {U'A'}, {}}}));
  const Font f = loadPcFont(8, dir.string());
  auto glyph = [&](uint8_t code) {
    std::vector<uint8_t> r;
    for (int y = 0; y < 8; ++y) r.push_back(f.row(code, y));
    return r;
  };
  // Two rows of the taller glyph make one row.
  auto halved = [](const std::vector<uint8_t>& tall) {
    std::vector<uint8_t> r;
    for (int y = 0; y < 8; ++y) r.push_back(static_cast<uint8_t>(tall[2 * y] | tall[2 * y + 1]));
    return r;
  };
  EXPECT_EQ(glyph('A'), rowsOf(8, 1));           // own height first
  EXPECT_EQ(glyph(26), rowsOf(8, 2));            // the right arrow
  EXPECT_EQ(glyph(16), halved(rowsOf(16, 3)));   // not the arrow again, the taller font's triangle
  EXPECT_EQ(glyph(20), halved(rowsOf(16, 4)));   // the empty pilcrow passed over
  EXPECT_EQ(glyph(236), halved(rowsOf(16, 5)));  // only the taller font has it
  EXPECT_EQ(glyph('B'), blank8);                 // no font has it
  EXPECT_EQ(glyph(' '), blank8);

  // The other way round, a shorter glyph has its rows repeated.
  const Font tall = loadPcFont(16, dir.string());
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(tall.row('A', y), rowsOf(16, 6)[y]);
    EXPECT_EQ(tall.row(26, y), rowsOf(8, 2)[y / 2]);
  }
}

TEST_F(FontFiles, NoFontNamesThePackageToInstall) {
  try {
    loadPcFont(8, dir.string());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("console-setup-linux"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace rs
