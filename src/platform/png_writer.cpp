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

std::vector<uint8_t> encodePalettePng(int width, int height, const std::vector<uint8_t>& indexes,
                                      const std::vector<Rgb>& palette) {
  if (width <= 0 || height <= 0 || indexes.size() != static_cast<size_t>(width) * height)
    throw std::invalid_argument("PNG: the pixel data does not match " + std::to_string(width) + " x " +
                                std::to_string(height) + " indexes");
  if (palette.empty() || palette.size() > 256) throw std::invalid_argument("PNG: a palette has 1 to 256 colours");
  for (uint8_t i : indexes)
    if (i >= palette.size()) throw std::invalid_argument("PNG: an index has no colour in the palette");
  std::vector<uint8_t> colormap;
  colormap.reserve(palette.size() * 3);
  for (const Rgb& c : palette) colormap.insert(colormap.end(), {c.r, c.g, c.b});
  png_image img = describe(width, height);
  img.format = PNG_FORMAT_RGB_COLORMAP;  // libpng packs 2, 4 and 16 colours into 1, 2 and 4 bits
  img.flags |= PNG_IMAGE_FLAG_FAST;
  img.colormap_entries = static_cast<png_uint_32>(palette.size());
  return encode(img, indexes.data(), colormap.data());
}

std::vector<uint8_t> encodePng(const GraphicsScreen& screen) {
  std::vector<Rgb> palette;
  for (int c = 0; c < screen.colourCount(); ++c) palette.push_back(screen.rgbOf(c));
  const uint8_t mask = static_cast<uint8_t>(screen.colourCount() - 1);
  std::vector<uint8_t> indexes(screen.pixels());
  for (uint8_t& p : indexes) p &= mask;
  return encodePalettePng(screen.width(), screen.height(), indexes, palette);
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

void writePng(const std::string& path, const GraphicsScreen& screen) { writeFile(path, encodePng(screen)); }

}  // namespace rs
