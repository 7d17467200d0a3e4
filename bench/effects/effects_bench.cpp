// SPDX-License-Identifier: MIT
// One frame of the cross-fade and one of the soft mask over a 640x480
// screen: the work an effect does between two looks at the clock.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/graphics/effects.h"
#include "picture/surface.h"
#include "tests/graphics/encoders.h"

namespace {

using velk::graphics::Rect;
using velk::picture::Surface;

using velk::graphics::testing::noisySurface;

constexpr Rect kScreen{0, 0, 639, 479};

void BM_CrossFadeFrame(benchmark::State& state) {
    const Surface oldPic = noisySurface(640, 480, 1), newPic = noisySurface(640, 480, 2);
    Surface work = oldPic;
    int level = 1;
    bool odd = true;
    for (auto _ : state) {
        velk::graphics::fx::crossFadeFrame(work, newPic, oldPic, kScreen, level, odd);
        odd = !odd;
        level = level % 254 + 1;
        benchmark::DoNotOptimize(work.bits.data());
    }
}
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMicrosecond);

// A frame in the middle of the effect: every pixel still fading.
void BM_SoftMaskFrame(benchmark::State& state) {
    const Surface oldPic = noisySurface(640, 480, 3), newPic = noisySurface(640, 480, 4), mask = noisySurface(640, 480, 5);
    Surface window = oldPic;
    std::vector<std::uint8_t> done(640 * 480, 0);
    int level = 255;
    for (auto _ : state) {
        velk::graphics::fx::softMaskFrame(window, oldPic, newPic, mask, done, kScreen, level);
        level = level == 255 ? 256 : 255;
        benchmark::DoNotOptimize(window.bits.data());
    }
}
BENCHMARK(BM_SoftMaskFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
