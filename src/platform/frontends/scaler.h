#pragma once
// How the window scales the screen's picture to its own pixels, and the drawing of any part of it.
//
//   Smooth   the picture fills the monitor's 4:3 area (pictureRect); each output pixel takes the colours of
//            the source pixels it covers in proportion to how much of it they cover, so that every source
//            row and column gets the same share of the output (lines of one thickness stay one thickness)
//            and pixels that lie inside one source pixel keep its colour exactly.
//   Integer  every source pixel becomes a block of a x b output pixels, a and b whole numbers as large as
//            fit, their ratio as near the 4:3 monitor's pixel shape as whole numbers allow: crisp, exact
//            colours, the picture as large as it goes (smaller than the 4:3 area when the window is not a
//            multiple).
#include <cstdint>
#include <vector>

#include "platform/frontends/picture.h"

namespace rs {

enum class ScaleMode { Smooth, Integer };

// The blend of two 32-bit pixels of four 8-bit channels (any order): w of 256 parts of b.
inline uint32_t blendPixels(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t rb = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  const uint32_t ga = ((((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
  return rb | ga;
}

class Scaler {
 public:
  // Lays a source of sourceW x sourceH out in an output of outW x outH pixels.
  void layout(int sourceW, int sourceH, int outW, int outH, ScaleMode mode);
  // Where the picture goes in the output.
  const Rect& rect() const { return rect_; }
  int sourceWidth() const { return static_cast<int>(x_.first.size()); }
  int sourceHeight() const { return static_cast<int>(y_.first.size()); }

  // Draws the output pixels that show anything of the source rectangle `source` (in source pixels),
  // taking source pixel (x, y)'s colour as lut[src[y * sourceWidth() + x]], into out (32-bit pixels,
  // pitch in pixels, the whole output). Returns the output rectangle drawn (empty when none).
  Rect draw(const uint8_t* src, const uint32_t* lut, uint32_t* out, int pitch, Rect source) const;

 private:
  struct Axis {
    std::vector<int> low;        // per output pixel of the picture: the first source pixel it shows
    std::vector<uint16_t> part;  // and how much of the next one, in 256ths (0: the first one only)
    std::vector<int> first;      // per source pixel: the first and last output pixel showing it
    std::vector<int> last;
    void build(int source, int out, int factor);  // factor > 0: whole-number blocks; 0: by coverage
  };

  Rect rect_{};
  Axis x_, y_;
  mutable std::vector<uint32_t> rowCache_[2];
  mutable int cachedRow_[2] = {-1, -1};
};

// The whole-number factors (a across, b down) of Integer scaling for a source in an output; 0, 0 when not
// even one of each fits.
void integerFactors(int sourceW, int sourceH, int outW, int outH, int* a, int* b);

}  // namespace rs
