#pragma once
// Pictures of the graphics screens as PNG files, at the screen's own resolution: a palette image of the
// screen's colour numbers with their mapped colours (1, 2 or 4 bits a pixel), so a reader sees the same
// RGB colours as the screen shows. Any RGB picture can be written as 8 bits per channel RGB.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/palette.h"

namespace rs {

class GraphicsScreen;

// The screen's pixels as RGB triples, row by row, each colour number shown through the screen's mapping.
std::vector<uint8_t> renderRgb(const GraphicsScreen& screen);

// PNG encodings of width x height RGB triples (rgb.size() must be 3 x width x height).
// std::runtime_error when the image cannot be encoded or the file cannot be written.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb);
void writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// A palette PNG of width x height indexes into at most 256 colours (every index must name one of them).
// std::invalid_argument when the sizes do not match or an index has no colour.
std::vector<uint8_t> encodePalettePng(int width, int height, const std::vector<uint8_t>& indexes,
                                      const std::vector<Rgb>& palette);
// The screen as a palette PNG, and the same written to a file.
std::vector<uint8_t> encodePng(const GraphicsScreen& screen);
void writePng(const std::string& path, const GraphicsScreen& screen);

}  // namespace rs
