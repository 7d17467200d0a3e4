// SPDX-License-Identifier: MIT
// The cost of one printed character (rendered at three times its size,
// filtered and blended into the screen and the text layer), of recomposing
// the text window over the whole screen (the "copies" counter: its cost in
// copies of the screen's bytes), and of a page clear.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/screen_copy.h"
#include "engine/graphics/screen.h"
#include "engine/core/engine.h"
#include "engine/text/text_module.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"
#include "platform/platform.h"
#include "engine/app/run_loop.h"

namespace {

using namespace velk;

// A headless engine with the screen surfaces and a text window fresh from a
// boot.
struct BenchEngine {
    std::unique_ptr<platform::Backend> backend = platform::createHeadlessBackend({});
    std::unique_ptr<Engine> engine = makeEngine(backend.get());
    BenchEngine() {
        engine->shell.options.headless = true;
        graphics::createScreenSurfaces(*engine, 640, 480);
        text::resetTextBoot(*engine);
    }
};

void BM_DrawGlyph(benchmark::State& state) {
    BenchEngine bench;
    Engine& e = *bench.engine;
    const int size = static_cast<int>(state.range(0));
    const std::string face = platform::sj("ＭＳ ゴシック");
    const std::string unit = platform::sj("漢");
    text::GlyphStyle style;
    style.face = face;
    style.glyphWidth = style.glyphHeight = size;
    for (auto _ : state) text::drawGlyph(e, unit, 8, 16, style, true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawGlyph)->Arg(16)->Arg(26)->Arg(48);

void BM_ComposeWholeScreen(benchmark::State& state) {
    BenchEngine bench;
    Engine& e = *bench.engine;
    const std::string face = platform::sj("ＭＳ ゴシック");
    text::GlyphStyle style;
    style.face = face;
    const std::string unit = platform::sj("あ");
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 23; ++col) text::drawGlyph(e, unit, 8 + 26 * col, 16 + 28 * row, style, true);
    e.text.window.inComposition = true;
    const text::Rect all{0, 0, 639, 479};
    const bench::CopyRatio ratio(state);
    for (auto _ : state) text::composeTextWindow(e, all, text::TextLayerPass::OnTop);
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 3);
}
BENCHMARK(BM_ComposeWholeScreen);

// A page clear of a shown window over an unchanged scene, as when text is
// skipped: the window rectangle recomposed and shown, and the layer emptied
// of a page of text.
void BM_ClearPage(benchmark::State& state) {
    BenchEngine bench;
    Engine& e = *bench.engine;
    const std::string face = platform::sj("ＭＳ ゴシック");
    text::GlyphStyle style;
    style.face = face;
    const std::string unit = platform::sj("あ");
    text::showTextWindow(e);
    for (auto _ : state) {
        state.PauseTiming();
        // Four lines of 23 characters, as a page of the skip benchmark.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 23; ++col) text::drawGlyph(e, unit, 8 + 26 * col, 16 + 28 * row, style, true);
        state.ResumeTiming();
        text::clearTextPage(e);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClearPage);

}  // namespace

BENCHMARK_MAIN();
