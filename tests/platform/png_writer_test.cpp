// Pictures of the graphics screens: the RGB rendering through the colour mapping and the PNG encoding,
// read back with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/graphics_screen.h"
#include "platform/png_writer.h"

namespace rs {
namespace {

// Pixels lie row by row from the top, three bytes each without padding. After a failed read the
// sizes stay 0 and rgb stays empty.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Second half of a libpng read: img must already have been through one of the begin calls, whose
// result is ok. Every picture is asked for as RGB, so palette files and true-colour files can be
// compared with the same expected bytes.
Decoded decode(png_image& img, bool ok) {
  EXPECT_TRUE(ok) << img.message;
  Decoded d;
  if (!ok) return d;
  // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
  img.format = PNG_FORMAT_RGB;
  d.width = static_cast<int>(img.width);
  d.height = static_cast<int>(img.height);
  d.rgb.resize(PNG_IMAGE_SIZE(img));
  // A row stride of 0 tells libpng to pack the rows tightly, which is the layout the tests index.
  EXPECT_TRUE(png_image_finish_read(&img, nullptr, d.rgb.data(), 0, nullptr)) << img.message;
  return d;
}

Decoded decodeMemory(const std::vector<uint8_t>& png) {
  png_image img{};
  // libpng's simplified read calls reject an image whose version is not set; the other fields must
  // start at zero.
  img.version = PNG_IMAGE_VERSION;
  return decode(img, png_image_begin_read_from_memory(&img, png.data(), png.size()));
}

Decoded decodeFile(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  return decode(img, png_image_begin_read_from_file(&img, path.c_str()));
}

std::string tempPath(const std::string& name) {
  // The process id keeps test processes running at the same time from using each other's files.
  return (std::filesystem::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_" + name)).string();
}

TEST(PngWriter, EncodesEightBitRgbThatReadsBackUnchanged) {
  const int w = 7, h = 3;
  std::vector<uint8_t> rgb;
  for (int i = 0; i < w * h; ++i) {
    // The three channels follow different patterns, so swapped channels or shifted pixels show up.
    // The third wraps past 255: i = 20 gives 400, stored as 144.
    rgb.push_back(static_cast<uint8_t>(i * 11));
    rgb.push_back(static_cast<uint8_t>(255 - i));
    rgb.push_back(static_cast<uint8_t>(i * i));
  }
  const std::vector<uint8_t> png = encodePng(w, h, rgb);
  // Signature, then the header chunk: width, height, bit depth 8, colour type 2 (RGB).
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  // Width and height are four bytes each, high byte first, at 16 to 19 and 20 to 23. For sizes
  // this small the last byte holds the whole value.
  EXPECT_EQ(png[19], w);
  EXPECT_EQ(png[23], h);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
  const Decoded d = decodeMemory(png);
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, h);
  EXPECT_EQ(d.rgb, rgb);
}

TEST(PngWriter, ScreenIsWrittenInItsMappedColours) {
  GraphicsScreen s(1);
  // The background is a palette colour, not a colour number: pixel (0, 0) stays blue although
  // number 1 is mapped to 6 below.
  s.setBackground(1);
  s.mapColour(2, 2);
  s.mapColour(3, 15);
  s.mapColour(1, 6);
  // The end point 320 is one past the last column, 319; the line must still be drawn up to the
  // screen's edge.
  s.line(0, 175, 320, 175, 2);
  s.plot(5, 5, 3);
  s.plot(319, 199, 1);
  const std::string path = tempPath("cga.png");
  writePng(path, s);
  const Decoded d = decodeFile(path);
  // Removed before the assertions, since a failing ASSERT leaves the test at once and the file
  // would stay behind.
  std::filesystem::remove(path);
  ASSERT_EQ(d.width, 320);
  ASSERT_EQ(d.height, 200);
  auto at = [&](int x, int y) {
    // Three bytes a pixel, 320 pixels a row: (5, 5) starts at byte (5 * 320 + 5) * 3 = 4815.
    const size_t i = (static_cast<size_t>(y) * 320 + x) * 3;
    return Rgb{d.rgb[i], d.rgb[i + 1], d.rgb[i + 2]};
  };
  EXPECT_EQ(at(0, 0), (Rgb{0x00, 0x00, 0xAA}));      // blue background
  EXPECT_EQ(at(100, 175), (Rgb{0x00, 0xAA, 0x00}));  // green line
  EXPECT_EQ(at(319, 175), (Rgb{0x00, 0xAA, 0x00}));
  EXPECT_EQ(at(5, 5), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(at(319, 199), (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(d.rgb, renderRgb(s));
}

// Screens are written as palette images of as few bits as their colour numbers need; decoded to RGB they
// show exactly the screen's colours through its mapping, every colour number at every place, also when
// two numbers show the same colour.
TEST(PngWriter, ScreensAreSmallPaletteImagesOfTheirExactColours) {
  struct Case {
    int mode;
    // Two colour numbers need 1 bit, four need 2 and sixteen need 4.
    int bitDepth;
    // An empty list keeps the screen's initial mapping. In the second mode 1 case the numbers 1
    // and 2 both show colour 6.
    std::vector<std::pair<int, int>> mapping;  // colour number, palette colour
  };
  const Case cases[] = {
      {2, 1, {}}, {2, 1, {{0, 4}, {1, 14}}},
      {1, 2, {}}, {1, 2, {{0, 1}, {1, 6}, {2, 6}, {3, 15}}},
      {9, 4, {}}, {9, 4, {{0, 7}, {3, 12}, {12, 3}, {15, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    GraphicsScreen s(c.mode);
    for (auto [number, colour] : c.mapping) s.mapColour(number, colour);
    // Stripes of every colour number, a diagonal and a few single pixels over them.
    for (int y = 0; y < s.height(); ++y) s.line(0, y, s.width() - 1, y, (y / 3) % s.colourCount());
    s.line(0, 0, s.width() - 1, s.height() - 1, s.foreground());
    // 5k + 1 modulo 2, 4 or 16 takes each colour number once. The farthest point, for k = 15, is
    // (106, 77), inside even the 320 by 200 screen.
    for (int k = 0; k < s.colourCount(); ++k) s.plot(7 * k + 1, 5 * k + 2, (k * 5 + 1) % s.colourCount());
    const std::vector<uint8_t> png = encodePng(s);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[24], c.bitDepth);
    EXPECT_EQ(png[25], 3);  // colour type 3: palette
    const Decoded d = decodeMemory(png);
    EXPECT_EQ(d.width, s.width());
    EXPECT_EQ(d.height, s.height());
    EXPECT_EQ(d.rgb, renderRgb(s));
  }
}

TEST(PngWriter, PaletteImagesOfAnySize) {
  const std::vector<Rgb> palette = {{1, 2, 3}, {250, 0, 7}, {9, 99, 199}};
  // Five pixels a row do not fill whole bytes at 1, 2 or 4 bits each, so this covers rows that end
  // inside a byte.
  const std::vector<uint8_t> indexes = {0, 1, 2, 2, 1, 0, 1, 1, 1, 0, 2, 0, 2, 0, 1};
  const Decoded d = decodeMemory(encodePalettePng(5, 3, indexes, palette));
  ASSERT_EQ(d.rgb.size(), indexes.size() * 3);
  for (size_t i = 0; i < indexes.size(); ++i)
    EXPECT_EQ((Rgb{d.rgb[3 * i], d.rgb[3 * i + 1], d.rgb[3 * i + 2]}), palette[indexes[i]]) << i;
  // The three refusals are 14 indexes for 15 pixels, an index 3 where the palette ends at 2, and
  // an empty palette.
  EXPECT_THROW(encodePalettePng(5, 3, std::vector<uint8_t>(14), palette), std::invalid_argument);
  EXPECT_THROW(encodePalettePng(5, 3, std::vector<uint8_t>(15, 3), palette), std::invalid_argument);
  EXPECT_THROW(encodePalettePng(5, 3, std::vector<uint8_t>(15), {}), std::invalid_argument);
}

TEST(PngWriter, RenderingFollowsTheScreensPalette) {
  GraphicsScreen ega(9), mono(2);
  // This is the bottom right pixel, so its colour must be the last three bytes of the rendering.
  ega.plot(639, 349, 10);
  mono.plot(0, 0, 1);
  const std::vector<uint8_t> e = renderRgb(ega), m = renderRgb(mono);
  ASSERT_EQ(e.size(), 640u * 350 * 3);
  ASSERT_EQ(m.size(), 640u * 200 * 3);
  EXPECT_EQ(std::vector<uint8_t>(e.end() - 3, e.end()), (std::vector<uint8_t>{0x55, 0xFF, 0x55}));
  EXPECT_EQ(std::vector<uint8_t>(e.begin(), e.begin() + 3), (std::vector<uint8_t>{0, 0, 0}));
  // The second pixel is checked too: it must stay black beside the white one.
  EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.begin() + 6), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
}

TEST(PngWriter, FailuresAreExceptions) {
  EXPECT_THROW(encodePng(4, 4, std::vector<uint8_t>(4 * 4 * 3 - 1)), std::invalid_argument);
  EXPECT_THROW(encodePng(0, 4, {}), std::invalid_argument);
  // The picture itself is valid, one pixel of three bytes, so only the missing folder can cause
  // the error. Bad arguments and failed writes are told apart by exception type.
  EXPECT_THROW(writePng("/nonexistent-dir/x.png", 1, 1, {0, 0, 0}), std::runtime_error);
  EXPECT_THROW(writePng("/nonexistent-dir/x.png", GraphicsScreen(2)), std::runtime_error);
}

}  // namespace
}  // namespace rs
