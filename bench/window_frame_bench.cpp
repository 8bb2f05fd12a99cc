// What a window frame costs to draw, without the display: the EGA screen's palette indices scaled into a
// 1280 x 960 window's 32-bit pixels, whole (a new screen, a resize) and for one rock's frame (the common
// frame of an animated run), smooth and integer. Counters: output pixels drawn per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/frontends/scaler.h"

namespace {

constexpr int kWidth = 1280, kHeight = 960, kSourceW = 640, kSourceH = 350;

void drawFrame(benchmark::State& state, rs::ScaleMode mode, rs::Rect part) {
  std::vector<uint8_t> source(static_cast<size_t>(kSourceW) * kSourceH);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>((i * 7 + i / kSourceW) % 16);
  uint32_t lut[16];
  for (uint32_t c = 0; c < 16; ++c) lut[c] = c * 0x00111111u;
  std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
  rs::Scaler scaler;
  scaler.layout(kSourceW, kSourceH, kWidth, kHeight, mode);
  int64_t pixels = 0;
  for (auto _ : state) {
    const rs::Rect r = scaler.draw(source.data(), lut, out.data(), kWidth, part);
    pixels += static_cast<int64_t>(r.w) * r.h;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(pixels);
}

void BM_WindowFrameWholeSmooth(benchmark::State& s) { drawFrame(s, rs::ScaleMode::Smooth, {0, 0, kSourceW, kSourceH}); }
void BM_WindowFrameWholeInteger(benchmark::State& s) {
  drawFrame(s, rs::ScaleMode::Integer, {0, 0, kSourceW, kSourceH});
}
// A rock's frame of about 9 x 8 pixels in one band of 16 rows.
void BM_WindowFrameRockSmooth(benchmark::State& s) { drawFrame(s, rs::ScaleMode::Smooth, {300, 160, 9, 16}); }

BENCHMARK(BM_WindowFrameWholeSmooth);
BENCHMARK(BM_WindowFrameWholeInteger);
BENCHMARK(BM_WindowFrameRockSmooth);

}  // namespace
