#pragma once
// Pictures of the graphics screens as PNG files: 8 bits per channel RGB, at the screen's own resolution.
#include <cstdint>
#include <string>
#include <vector>

namespace rs {

class GraphicsScreen;

// The screen's pixels as RGB triples, row by row, each colour number shown through the screen's mapping.
std::vector<uint8_t> renderRgb(const GraphicsScreen& screen);

// PNG encodings of width x height RGB triples (rgb.size() must be 3 x width x height).
// std::runtime_error when the image cannot be encoded or the file cannot be written.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb);
void writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// The screen as a PNG file.
void writePng(const std::string& path, const GraphicsScreen& screen);

}  // namespace rs
