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

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  checkSize(width, height, rgb);
  png_image img = describe(width, height);
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("PNG encoding failed: ") + img.message);
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("PNG encoding failed: ") + img.message);
  out.resize(size);
  png_image_free(&img);
  return out;
}

void writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  const std::vector<uint8_t> bytes = encodePng(width, height, rgb);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

void writePng(const std::string& path, const GraphicsScreen& screen) {
  writePng(path, screen.width(), screen.height(), renderRgb(screen));
}

}  // namespace rs
