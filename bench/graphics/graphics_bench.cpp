// SPDX-License-Identifier: MIT
// The recomposition of a full scene against plain copies of the screen (the
// "copies" counter: its cost in copies of the screen's bytes), and the
// decoders of a screen-sized picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/codecs.h"
#include "bench/support/screen_copy.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/image_decoders.h"
#include "engine/graphics/screen.h"
#include "engine/core/engine.h"
#include "picture/surface.h"
#include "platform/platform.h"
#include "tests/graphics/encoders.h"
#include "engine/app/run_loop.h"

namespace {

using velk::picture::Surface;
using velk::picture::TransMode;

using velk::graphics::testing::noisySurface;

// An alpha picture of w x h: the picture on the left, its mask on the
// right. `soft`: a figure as drawn pictures have it, an opaque ellipse with
// an edge of about two pixels in a clear frame; otherwise a mask that is
// partly translucent over three quarters of the picture.
Surface alphaPicture(int w, int h, unsigned seed, bool soft) {
    Surface s = noisySurface(2 * w, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int m;
            if (soft) {
                const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
                const double outside = (std::sqrt(dx * dx + dy * dy) - 0.9) * std::min(w, h) / 2.0;  // pixels
                m = static_cast<int>(std::clamp(outside * 128.0 + 128.0, 0.0, 255.0));
            } else {
                const int ex = std::abs(2 * x - w) * 255 / w, ey = std::abs(2 * y - h) * 255 / h;
                m = std::min(255, std::max(0, std::max(ex, ey) * 2 - 255));
            }
            std::uint8_t* p = s.pixel(w + x, y);
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(m);
        }
    s.transMode = TransMode::alpha;
    return s;
}

// A headless engine with the screen surfaces and the scene of a boot.
struct BenchEngine {
    std::unique_ptr<velk::platform::Backend> backend = velk::platform::createHeadlessBackend({});
    std::unique_ptr<velk::Engine> engine = velk::makeEngine(backend.get());
    BenchEngine() {
        engine->shell.options.headless = true;
        velk::graphics::createScreenSurfaces(*engine, 640, 480);
        velk::graphics::resetGraphicsBoot(*engine);
    }
};

void fullScene(velk::Engine& e, bool figures) {
    using namespace velk::graphics;
    e.screen.backgroundSurface = noisySurface(640, 480, 1);
    for (int i = 0; i < 3; ++i) {
        StandingPicture& p = e.scene.run.standing[static_cast<std::size_t>(i)];
        p.name = "standing";
        p.surface = alphaPicture(240, 400, 10 + static_cast<unsigned>(i), figures);
        p.x = e.scene.settings.centreX[static_cast<std::size_t>(i)] - 120;
        p.y = 80;
    }
    for (int i = 0; i < 20; ++i) {
        Sprite& sp = e.scene.run.sprites[static_cast<std::size_t>(i * 12)];
        sp.name = "sprite";
        sp.visible = true;
        sp.surface = alphaPicture(96, 96, 100 + static_cast<unsigned>(i), figures);
        sp.x = (i * 97) % 560;
        sp.y = (i * 61) % 400;
    }
}

// Background, three alpha standing pictures and twenty alpha sprites; range
// 1: figures with anti-aliased edges, 0: masks translucent almost everywhere.
void BM_RefreshFullScene(benchmark::State& state) {
    BenchEngine bench;
    velk::Engine& e = *bench.engine;
    fullScene(e, state.range(0) == 1);
    // What the refresh must read, in screens: the background, and each
    // picture's colours and its mask (an alpha picture's mask is as large).
    double layerBytes = static_cast<double>(e.screen.backgroundSurface.bits.size());
    for (const auto& p : e.scene.run.standing)
        if (!p.name.empty()) layerBytes += static_cast<double>(p.surface.bits.size());
    for (const auto& sp : e.scene.run.sprites)
        if (!sp.name.empty()) layerBytes += static_cast<double>(sp.surface.bits.size());
    state.counters["read_screens"] = layerBytes / static_cast<double>(velk::bench::kScreenBytes);
    const velk::bench::CopyRatio ratio(state);
    for (auto _ : state) {
        velk::graphics::refreshScreen(e);
        benchmark::DoNotOptimize(e.screen.screenSurface.bits.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480 * 3);
}
BENCHMARK(BM_RefreshFullScene)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// One copy of the whole screen: the yardstick of the recomposition.
void BM_ScreenCopy(benchmark::State& state) {
    std::vector<std::uint8_t> a(velk::bench::kScreenBytes, 1), b(a.size());
    const velk::bench::CopyRatio ratio(state);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenCopy)->Unit(benchmark::kMicrosecond);

// Three copies of the whole screen.
void BM_ThreeScreenCopies(benchmark::State& state) {
    std::vector<std::uint8_t> a(640 * 480 * 3, 1), b(a.size());
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            std::memcpy(b.data(), a.data(), a.size());
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_ThreeScreenCopies)->Unit(benchmark::kMicrosecond);

// A picture like a background: smooth shading with some texture.
Surface backgroundLike() {
    Surface s;
    s.create(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = s.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x / 3 + ((x * y) & 7));
            p[1] = static_cast<std::uint8_t>(y / 2 + ((x ^ y) & 3));
            p[2] = static_cast<std::uint8_t>((x + y) / 5);
        }
    return s;
}

void BM_DecodeJpeg640x480(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = velk::graphics::testing::encodeJpeg(backgroundLike(), false, 85);
    velk::picture::DibBitmap out;
    for (auto _ : state) {
        velk::graphics::decodeJpeg(bytes, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeJpeg640x480)->Unit(benchmark::kMicrosecond);

void BM_DecodeSpb640x480(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = velk::archive::encodeSpb(backgroundLike().view());
    velk::picture::DibBitmap out;
    for (auto _ : state) {
        velk::archive::decodeSpb(bytes, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeSpb640x480)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
