// The cost of one printed character (rendered at three times its size,
// filtered and blended into the screen and the text layer) and of
// recomposing the text window over the whole screen.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/text/text_window.h"
#include "picture/surface.h"
#include "platform/encoding.h"

namespace {

using namespace velk;

void prepare() {
    picture::createScreenSurfaces(640, 480);
    text::resetTextWindowBoot();
}

void BM_DrawGlyph(benchmark::State& state) {
    prepare();
    const int size = static_cast<int>(state.range(0));
    const std::string face = platform::sj("ＭＳ ゴシック");
    const std::string unit = platform::sj("漢");
    text::GlyphStyle style;
    style.face = face;
    style.glyphWidth = style.glyphHeight = size;
    for (auto _ : state) text::drawGlyph(unit, 8, 16, style, true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawGlyph)->Arg(16)->Arg(26)->Arg(48);

void BM_ComposeWholeScreen(benchmark::State& state) {
    prepare();
    const std::string face = platform::sj("ＭＳ ゴシック");
    text::GlyphStyle style;
    style.face = face;
    const std::string unit = platform::sj("あ");
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 23; ++col) text::drawGlyph(unit, 8 + 26 * col, 16 + 28 * row, style, true);
    text::textWindow.inComposition = true;
    const text::Rect all{0, 0, 639, 479};
    for (auto _ : state) text::composeTextWindow(all, text::TextLayerPass::OnTop);
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 3);
}
BENCHMARK(BM_ComposeWholeScreen);

}  // namespace

BENCHMARK_MAIN();
