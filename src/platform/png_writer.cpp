#include "platform/png_writer.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

#include "platform/graphics_screen.h"

namespace rs {

namespace {

void checkSize(int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
    throw std::invalid_argument("PNG: the pixel data does not match " + std::to_string(width) + " x " +
                                std::to_string(height) + " RGB");
}

// libpng's simplified interface does its own error recovery and reports failures in the image's message,
// so no longjmp crosses our frames.
png_image describe(int width, int height) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width);
  img.height = static_cast<png_uint_32>(height);
  img.format = PNG_FORMAT_RGB;  // 8 bits per channel, no alpha
  return img;
}

}  // namespace

std::vector<uint8_t> renderRgb(const GraphicsScreen& screen) {
  Rgb colour[16];
  for (int c = 0; c < screen.colourCount(); ++c) colour[c] = screen.rgbOf(c);
  std::vector<uint8_t> rgb;
  rgb.reserve(screen.pixels().size() * 3);
  for (uint8_t p : screen.pixels()) {
    const Rgb& c = colour[p & (screen.colourCount() - 1)];
    rgb.push_back(c.r);
    rgb.push_back(c.g);
    rgb.push_back(c.b);
  }
  return rgb;
}

namespace {

// One pass of the encoder into a buffer of the largest size the image can take; libpng reports a larger
// need (possible only where its bound overflows) by the size, and the write is then repeated once.
std::vector<uint8_t> encode(png_image& img, const void* pixels, const void* colormap) {
  std::vector<uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(img));
  for (int attempt = 0; attempt < 2; ++attempt) {
    png_alloc_size_t size = out.size();
    if (png_image_write_to_memory(&img, out.data(), &size, 0, pixels, 0, colormap)) {
      out.resize(size);
      png_image_free(&img);
      return out;
    }
    if (size <= out.size()) break;
    out.resize(size);
  }
  png_image_free(&img);
  throw std::runtime_error(std::string("PNG encoding failed: ") + img.message);
}

}  // namespace

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  checkSize(width, height, rgb);
  png_image img = describe(width, height);
  return encode(img, rgb.data(), nullptr);
}

namespace {

void checkPalette(int width, int height, const uint8_t* indexes, size_t count, size_t colours) {
  if (width <= 0 || height <= 0 || count != static_cast<size_t>(width) * height)
    throw std::invalid_argument("PNG: the pixel data does not match " + std::to_string(width) + " x " +
                                std::to_string(height) + " indexes");
  if (colours == 0 || colours > 256) throw std::invalid_argument("PNG: a palette has 1 to 256 colours");
  for (size_t k = 0; k < count; ++k)
    if (indexes[k] >= colours) throw std::invalid_argument("PNG: an index has no colour in the palette");
}

// A palette image: the indexes as they stand (libpng packs 2, 4 and 16 colours into 1, 2 and 4 bits), rows
// without filters and a quick deflate (PNG_IMAGE_FLAG_FAST).
png_image describePalette(int width, int height, size_t colours) {
  png_image img = describe(width, height);
  img.format = PNG_FORMAT_RGB_COLORMAP;
  img.flags |= PNG_IMAGE_FLAG_FAST;
  img.colormap_entries = static_cast<png_uint_32>(colours);
  return img;
}

std::vector<uint8_t> colormapOf(const std::vector<Rgb>& palette) {
  std::vector<uint8_t> colormap;
  colormap.reserve(palette.size() * 3);
  for (const Rgb& c : palette) colormap.insert(colormap.end(), {c.r, c.g, c.b});
  return colormap;
}

// The screen's colour numbers and the colours they show. The framebuffer holds only colour numbers of the
// mode; should one lie outside, it is taken as renderRgb takes it (its low bits), in a copy.
struct ScreenIndexes {
  std::vector<Rgb> palette;
  std::vector<uint8_t> masked;
  const uint8_t* indexes = nullptr;

  explicit ScreenIndexes(const GraphicsScreen& screen) {
    for (int c = 0; c < screen.colourCount(); ++c) palette.push_back(screen.rgbOf(c));
    const std::vector<uint8_t>& pixels = screen.pixels();
    indexes = pixels.data();
    const uint8_t mask = static_cast<uint8_t>(screen.colourCount() - 1);
    for (uint8_t p : pixels)
      if (p > mask) {
        masked = pixels;
        for (uint8_t& q : masked) q &= mask;
        indexes = masked.data();
        break;
      }
  }
};

}  // namespace

std::vector<uint8_t> encodePalettePng(int width, int height, const std::vector<uint8_t>& indexes,
                                      const std::vector<Rgb>& palette) {
  checkPalette(width, height, indexes.data(), indexes.size(), palette.size());
  const std::vector<uint8_t> colormap = colormapOf(palette);
  png_image img = describePalette(width, height, palette.size());
  return encode(img, indexes.data(), colormap.data());
}

std::vector<uint8_t> encodePng(const GraphicsScreen& screen) {
  const ScreenIndexes s(screen);
  const std::vector<uint8_t> colormap = colormapOf(s.palette);
  png_image img = describePalette(screen.width(), screen.height(), s.palette.size());
  return encode(img, s.indexes, colormap.data());
}

namespace {

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  writeFile(path, encodePng(width, height, rgb));
}

// Streamed to the file as it is deflated: no buffer of the whole encoding.
void writePng(const std::string& path, const GraphicsScreen& screen) {
  const ScreenIndexes s(screen);
  const std::vector<uint8_t> colormap = colormapOf(s.palette);
  png_image img = describePalette(screen.width(), screen.height(), s.palette.size());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  const bool encoded = png_image_write_to_stdio(&img, f, 0, s.indexes, 0, colormap.data()) != 0;
  png_image_free(&img);
  const bool closed = std::fclose(f) == 0;
  if (!encoded) throw std::runtime_error("cannot write " + path + ": " + img.message);
  if (!closed) throw std::runtime_error("cannot write " + path);
}

}  // namespace rs
