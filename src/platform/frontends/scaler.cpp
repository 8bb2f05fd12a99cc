/*
 * Turns a picture of palette indices into output pixels with tables made beforehand. layout()
 * picks the picture's rectangle and builds one table per axis, from output pixel to source pixel
 * and back. draw() uses the backward tables to find the output span of a source rectangle and the
 * forward ones to colour it. layout() has to come first: with empty tables draw() draws nothing.
 * draw() is const yet fills the shared row cache, so calls on one Scaler must not overlap.
 */
#include "platform/frontends/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rs {

void integerFactors(int sourceW, int sourceH, int outW, int outH, int* a, int* b) {
  *a = *b = 0;
  if (sourceW <= 0 || sourceH <= 0) return;
  const int maxA = outW / sourceW, maxB = outH / sourceH;
  if (maxA < 1 || maxB < 1) return;
  // Height over width of one source pixel on a 4:3 monitor.
  const double shape = 3.0 * sourceW / (4.0 * sourceH);
  // The largest blocks whose shape is within a quarter of the monitor's; failing that, the nearest shape.
  double bestArea = -1, bestError = 1e9;
  int nearA = 1, nearB = 1;
  for (int i = 1; i <= maxA; ++i) {
    for (int j = 1; j <= maxB; ++j) {
      // The logarithm makes a block twice too tall count as far off as one twice too wide.
      const double error = std::fabs(std::log(static_cast<double>(j) / i / shape));
      // Within the tolerance size wins over shape: 320 x 200 in 1920 x 1200 has shape 1.2, and 6 x
      // 6 (36) beats the exact 5 x 6 (30).
      if (error <= std::log(1.25) && i * j > bestArea) {
        bestArea = i * j;
        *a = i;
        *b = j;
      }
      if (error < bestError - 1e-12 || (std::fabs(error - bestError) <= 1e-12 && i * j > nearA * nearB)) {
        bestError = error;
        nearA = i;
        nearB = j;
      }
    }
  }
  if (bestArea < 0) {
    *a = nearA;
    *b = nearB;
  }
}

void Scaler::Axis::build(int source, int out, int factor) {
  low.assign(static_cast<size_t>(out), 0);
  part.assign(static_cast<size_t>(out), 0);
  first.assign(static_cast<size_t>(source), out);
  // A source pixel that no output pixel shows, as happens when shrinking, keeps first = out and
  // last = -1.
  last.assign(static_cast<size_t>(source), -1);
  for (int d = 0; d < out; ++d) {
    int lo = 0, w = 0;
    if (factor > 0) {
      lo = d / factor;
    } else if (out < source) {
      lo = static_cast<int>(static_cast<long long>(d) * source / out);  // smaller than the source: nearest
    } else {
      // Output pixel d covers [d, d + 1) * source / out of the source.
      const long long u0 = static_cast<long long>(d) * source, u1 = u0 + source;
      lo = static_cast<int>(u0 / out);
      const long long edge = static_cast<long long>(lo + 1) * out;
      // When enlarging, an output pixel touches at most two source pixels; w is the second one's
      // share, rounded. With source 2 and out 3, pixel 1 covers 2 to 4 with the edge at 3, so w =
      // 128. Rounding can give a full 256, which a byte would not hold.
      if (u1 > edge && lo + 1 < source) w = static_cast<int>(((u1 - edge) * 256 + source / 2) / source);
    }
    lo = std::min(lo, source - 1);
    low[d] = lo;
    part[d] = static_cast<uint16_t>(w);
    const int hi = w > 0 ? lo + 1 : lo;
    for (int s = lo; s <= hi; ++s) {
      first[s] = std::min(first[s], d);
      last[s] = std::max(last[s], d);
    }
  }
}

void Scaler::layout(int sourceW, int sourceH, int outW, int outH, ScaleMode mode) {
  cachedRow_[0] = cachedRow_[1] = -1;
  int a = 0, b = 0;
  if (mode == ScaleMode::Integer) integerFactors(sourceW, sourceH, outW, outH, &a, &b);
  if (a > 0 && b > 0) {
    const int w = sourceW * a, h = sourceH * b;
    rect_ = Rect{(outW - w) / 2, (outH - h) / 2, w, h};
  } else {
    rect_ = pictureRect(outW, outH);
    // Zero factors make build() work by coverage, also when Integer mode finds no block that fits.
    a = b = 0;
  }
  x_.build(sourceW, rect_.w, a);
  y_.build(sourceH, rect_.h, b);
}

Rect Scaler::draw(const uint8_t* src, const uint32_t* lut, uint32_t* out, int pitch, Rect source) const {
  const int sw = sourceWidth(), sh = sourceHeight();
  const int sx0 = std::max(0, source.x), sy0 = std::max(0, source.y);
  const int sx1 = std::min(sw, source.x + source.w), sy1 = std::min(sh, source.y + source.h);
  if (sx0 >= sx1 || sy0 >= sy1 || rect_.w <= 0 || rect_.h <= 0) return {};
  const int dx0 = x_.first[sx0], dx1 = x_.last[sx1 - 1] + 1;
  const int dy0 = y_.first[sy0], dy1 = y_.last[sy1 - 1] + 1;
  if (dx0 >= dx1 || dy0 >= dy1) return {};
  const int n = dx1 - dx0;
  // One source row scaled across, kept for the output rows that show it.
  auto across = [&](int row) -> const uint32_t* {
    for (int i = 0; i < 2; ++i)
      if (cachedRow_[i] == row) return rowCache_[i].data();
    // Overwrites the slot that does not hold the row above, so a blend finds both its rows and the
    // next output row can reuse the lower one.
    const int slot = cachedRow_[0] == row - 1 ? 1 : 0;  // keep the row above for the blend
    std::vector<uint32_t>& buf = rowCache_[slot];
    buf.resize(static_cast<size_t>(sw > 0 ? x_.low.size() : 0));
    const uint8_t* s = src + static_cast<size_t>(row) * sw;
    for (int d = dx0; d < dx1; ++d) {
      const uint32_t c = lut[s[x_.low[d]]];
      // Reading one pixel further stays inside the row, because build() sets a part only where a
      // next source pixel exists.
      buf[d] = x_.part[d] ? blendPixels(c, lut[s[x_.low[d] + 1]], x_.part[d]) : c;
    }
    cachedRow_[slot] = row;
    return buf.data();
  };
  // src and lut may also have changed, so cached rows serve within a single call only.
  cachedRow_[0] = cachedRow_[1] = -1;  // the span across may differ from the last call's
  for (int dy = dy0; dy < dy1; ++dy) {
    uint32_t* o = out + static_cast<size_t>(rect_.y + dy) * pitch + rect_.x;
    const int row = y_.low[dy];
    const uint32_t* upper = across(row);
    if (!y_.part[dy]) {
      std::memcpy(o + dx0, upper + dx0, static_cast<size_t>(n) * sizeof(uint32_t));
      continue;
    }
    const uint32_t* lower = across(row + 1);
    upper = across(row);  // still cached: the two slots hold both rows
    const uint32_t w = y_.part[dy];
    for (int d = dx0; d < dx1; ++d) o[d] = blendPixels(upper[d], lower[d], w);
  }
  return Rect{rect_.x + dx0, rect_.y + dy0, n, dy1 - dy0};
}

}  // namespace rs
