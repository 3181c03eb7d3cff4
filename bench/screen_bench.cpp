// The scene's sprite drawing on its own: each of the five sprite rectangles
// of the built-in pictures blitted in front and behind onto a frame buffer,
// at an odd column, as the scene moves them. Pixels per second over all.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "assets/embedded_assets.h"
#include "demo/screen.h"

namespace {

void BM_SpriteBlits(benchmark::State& state) {
  RestoreEmbeddedAssets();
  const uint8_t* picture = firstPicture + kRixPixelOffset;
  std::vector<uint8_t> work(kFrameBufferBytes, 0);
  for (size_t i = 0; i < work.size(); ++i) work[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i);
  int64_t pixels = 0;
  for (auto _ : state) {
    for (const SpriteRect& rect : spriteRects) {
      BlitSprite(picture, work.data(), rect, 37, 20);
      BlitBehind(picture, work.data(), rect, 101, 30);
      pixels += 2 * int64_t{rect.x2 - rect.x1} * (rect.y2 - rect.y1);
    }
    benchmark::DoNotOptimize(work.data());
  }
  state.counters["pixels_per_s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpriteBlits)->Unit(benchmark::kMicrosecond);

}  // namespace
