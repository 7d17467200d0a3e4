// SPDX-License-Identifier: MIT
// The font layer and the window: one character at the text window's
// drawing size, and the window's start and frames (these need a display,
// e.g. tests/window/with_xvfb.sh); the start's look for abandoned temporary
// folders.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/platform.h"

namespace velk::platform {
namespace {

// The default text window draws 26x26 characters at three times the size.
void BM_RenderGlyphAtThreeTimesSize(benchmark::State& state) {
    Fonts fonts;
    FontFace face = fonts.openFont(sj("ＭＳ ゴシック"));
    const std::string chars = sj("吾輩は猫である。名前はまだ無い。");
    std::size_t i = 0;
    for (auto _ : state) {
        GlyphCoverage g = fonts.renderGlyph(face, std::string_view(chars).substr(i, 2), {78, 78}, state.range(0) != 0);
        benchmark::DoNotOptimize(g.coverage.data());
        i = (i + 2) % chars.size();
    }
}
BENCHMARK(BM_RenderGlyphAtThreeTimesSize)->Arg(0)->Arg(1);

void BM_OpenFontCold(benchmark::State& state) {
    Fonts fonts;
    for (auto _ : state) {
        fonts.reset();
        benchmark::DoNotOptimize(fonts.openFont(sj("ＭＳ 明朝")).slot);
    }
}
BENCHMARK(BM_OpenFontCold)->Unit(benchmark::kMillisecond);

MenuBar sampleMenu() {
    MenuBar bar;
    for (const char* title : {"システム", "画面", "文字表示", "サウンド", "ヘルプ"}) {
        MenuItem pop;
        pop.caption = sj(title);
        for (int i = 0; i < 6; ++i) {
            MenuItem item;
            item.id = 40001 + i;
            item.caption = sj("フルスクリーン");
            pop.items.push_back(item);
        }
        bar.push_back(pop);
    }
    return bar;
}

// From nothing to the first picture in the window, with its menu bar.
void BM_WindowFirstFrame(benchmark::State& state) {
    if (!displayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<std::uint8_t> bits(640 * 480 * 3, 0x40);
    for (auto _ : state) {
        auto backend = createSdlBackend({});
        backend->setClientSize(640, 480);
        backend->setMenuBar(sampleMenu());
        backend->present({bits.data(), 640, 480, 640 * 3});
        state.PauseTiming();
        backend.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Whole-picture presents one after the other, as while skipping: the
// window shows them at most once a display refresh.
void BM_WindowPresent(benchmark::State& state) {
    if (!displayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    auto backend = createSdlBackend({});
    backend->setMenuBar(sampleMenu());
    std::vector<std::uint8_t> bits(640 * 480 * 3, 0);
    std::uint8_t shade = 0;
    for (auto _ : state) {
        bits[0] = shade++;
        backend->present({bits.data(), 640, 480, 640 * 3});
    }
}
BENCHMARK(BM_WindowPresent)->Unit(benchmark::kMicrosecond);

// A picture the window must show now (the engine waits for the player
// next), changed in one glyph's rectangle (27x26 at the default text size)
// or all over.
void windowPresentShown(benchmark::State& state, int changedWidth, int changedHeight) {
    if (!displayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    auto backend = createSdlBackend({});
    backend->setMenuBar(sampleMenu());
    std::vector<std::uint8_t> bits(640 * 480 * 3, 0);
    backend->present({bits.data(), 640, 480, 640 * 3});
    std::uint8_t shade = 0;
    for (auto _ : state) {
        ++shade;
        for (int y = 100; y < 100 + changedHeight && y < 480; ++y)
            std::fill_n(bits.begin() + (y * 640 + 40) * 3, std::min(changedWidth, 600) * 3, shade);
        if (changedWidth >= 640) std::fill(bits.begin(), bits.end(), shade);
        backend->present({bits.data(), 640, 480, 640 * 3});
        backend->waitingForPlayer(PlayerWait::Click);
    }
}
void BM_WindowPresentGlyphShown(benchmark::State& state) { windowPresentShown(state, 27, 26); }
BENCHMARK(BM_WindowPresentGlyphShown)->Unit(benchmark::kMicrosecond);
void BM_WindowPresentWholeShown(benchmark::State& state) { windowPresentShown(state, 640, 480); }
BENCHMARK(BM_WindowPresentWholeShown)->Unit(benchmark::kMicrosecond);

// The same in full screen: the picture scaled to the whole desktop (on
// most desktops between whole scales), in whole pixels (Arg 0) or smoothly
// (Arg 1).
void BM_WindowPresentFullScreen(benchmark::State& state) {
    if (!displayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    auto backend = createSdlBackend({});
    std::vector<std::uint8_t> bits(640 * 480 * 3, 0);
    backend->present({bits.data(), 640, 480, 640 * 3});
    backend->setWindowScale(WindowScale::Auto, state.range(0) != 0);
    backend->enterFullScreen(640, 480);
    backend->showMenuBar(false);
    std::uint8_t shade = 0;
    for (auto _ : state) {
        bits[0] = shade++;
        backend->present({bits.data(), 640, 480, 640 * 3});
    }
}
BENCHMARK(BM_WindowPresentFullScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A whole new picture the full screen must show now, scaled in whole
// pixels (Arg 0) or smoothly (Arg 1).
void BM_WindowPresentFullScreenShown(benchmark::State& state) {
    if (!displayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    auto backend = createSdlBackend({});
    std::vector<std::uint8_t> bits(640 * 480 * 3, 0);
    backend->present({bits.data(), 640, 480, 640 * 3});
    backend->setWindowScale(WindowScale::Auto, state.range(0) != 0);
    backend->enterFullScreen(640, 480);
    backend->showMenuBar(false);
    std::uint8_t shade = 0;
    for (auto _ : state) {
        std::fill(bits.begin(), bits.end(), ++shade);
        backend->present({bits.data(), 640, 480, 640 * 3});
        backend->waitingForPlayer(PlayerWait::Click);
    }
}
BENCHMARK(BM_WindowPresentFullScreenShown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every start looks through the temporary folder: a crowded one (Arg
// entries of other programs, two live folders of ours) and nothing to remove,
// the common case.
void BM_SweepCrowdedTempFolder(benchmark::State& state) {
    namespace fs = std::filesystem;
    TempFolder base;
    if (!base.create()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (int i = 0; i < state.range(0); ++i) {
        const fs::path p = base.path() / ("other-" + std::to_string(i));
        if (i % 2 == 0) fs::create_directory(p);
        else std::ofstream(p) << "";
    }
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", base.path().c_str(), 1);
    {
        TempFolder live1, live2;
        live1.create();
        live2.create();
        for (auto _ : state) benchmark::DoNotOptimize(removeAbandonedTempFolders());
    }
    if (old) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}
BENCHMARK(BM_SweepCrowdedTempFolder)->Arg(100)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velk::platform

BENCHMARK_MAIN();
