// SPDX-License-Identifier: MIT
// The tinted text window over a changing scene: every recomposition shows
// the tint of the scene under the window as it is now, whatever was composed
// before; and a page clear leaves no text in the layer, wherever it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/text_layer.h"
#include "engine/core/engine.h"
#include "engine/text/text_window.h"
#include "picture/surface.h"
#include "tests/support/engine_fixture.h"

namespace velk::text {
namespace {

using velk::testing::cp932;

// One composition: the scene under it (a pattern by seed, with an optional
// changed rectangle), the window's rectangle and colour, and the area
// recomposed.
struct TintStep {
    const char* what;
    unsigned seed;
    Rect changed;  // filled with the byte 0x5A; empty when right < left
    Rect window;
    std::int32_t color;
    Rect area;
};

class WindowTintTest : public velk::testing::EngineFixture {
protected:
    void paintScene(const TintStep& s) {
        picture::Surface& screen = e.screen.screenSurface;
        for (std::size_t i = 0; i < screen.bits.size(); ++i)
            screen.bits[i] = static_cast<std::uint8_t>(i * s.seed + i / 1920);
        for (int y = s.changed.top; y <= s.changed.bottom; ++y)
            for (int x = s.changed.left; x <= s.changed.right; ++x)
                for (int k = 0; k < 3; ++k) screen.pixel(x, y)[k] = 0x5A;
    }

    // The screen as the step must leave it: inside the window and the area
    // each channel times the window colour's, the rest as it was.
    picture::PixelBytes expected(const TintStep& s) {
        picture::Surface& screen = e.screen.screenSurface;
        picture::PixelBytes before = screen.bits;
        const auto c = static_cast<std::uint32_t>(s.color);
        const unsigned mul[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
        for (int y = std::max(s.window.top, s.area.top); y <= std::min(s.window.bottom, s.area.bottom); ++y)
            for (int x = std::max(s.window.left, s.area.left); x <= std::min(s.window.right, s.area.right); ++x) {
                std::uint8_t* p = screen.pixel(x, y);
                for (int k = 0; k < 3; ++k) p[k] = picture::blendT(p[k], mul[k]);
            }
        std::swap(before, screen.bits);
        return before;
    }

    void compose(const TintStep& s) {
        TextWindow& w = e.text.window;
        w.x1 = s.window.left;
        w.y1 = s.window.top;
        w.x2 = s.window.right;
        w.y2 = s.window.bottom;
        w.windowColor = s.color;
        w.inComposition = true;
        composeTextWindow(e, s.area, TextLayerPass::OnTop);
    }
};

TEST_F(WindowTintTest, EachRecompositionTintsTheSceneAsItIsNow) {
    const Rect whole{0, 0, 639, 479};
    const Rect none{0, 0, -1, -1};
    const Rect lower{40, 300, 600, 460};
    const std::int32_t grey = 0x999999;
    const std::int32_t tinted = 0x4080C0;  // three different channels
    // In order: each step composes over the screen the step before left
    // behind, redrawn as the scene would be.
    const TintStep steps[] = {
        {"first", 3, none, whole, grey, whole},
        {"the same scene again", 3, none, whole, grey, whole},
        {"one pixel changed", 3, {320, 240, 320, 240}, whole, grey, whole},
        {"that pixel back", 3, none, whole, grey, whole},
        {"a sprite's rectangle", 3, {100, 50, 180, 120}, whole, grey, whole},
        {"another scene", 7, none, whole, grey, whole},
        {"a part of the screen only", 3, none, whole, grey, {10, 20, 200, 100}},
        {"the rest of it", 3, none, whole, grey, whole},
        {"another colour", 3, none, whole, tinted, whole},
        {"the first colour again", 3, none, whole, grey, whole},
        {"a smaller window", 3, none, lower, grey, whole},
        {"a change beside the window", 3, {0, 0, 30, 30}, lower, grey, whole},
        {"the window back over it", 3, {0, 0, 30, 30}, whole, grey, whole},
        {"a window past the screen", 11, none, {600, 400, 700, 520}, grey, whole},
    };
    for (const TintStep& s : steps) {
        paintScene(s);
        const picture::PixelBytes want = expected(s);
        compose(s);
        EXPECT_TRUE(e.screen.screenSurface.bits == want) << s.what;
    }
}

TEST_F(WindowTintTest, APageClearLeavesNoTextWhereverItWas) {
    struct Placed {
        const char* what;
        int x;
        int y;
        std::optional<Rect> clip;
    };
    const Placed cases[] = {
        {"top left", 0, 0, std::nullopt},
        {"in the middle", 300, 200, std::nullopt},
        {"half above the screen", 50, -10, std::nullopt},
        {"half below the screen", 50, 470, std::nullopt},
        {"half right of the screen", 630, 100, std::nullopt},
        {"clipped", 100, 100, Rect{100, 110, 639, 115}},
    };
    const std::string unit = cp932("漢");
    GlyphStyle style;
    style.face = defaultFaceName();
    for (const Placed& p : cases) {
        drawGlyph(e, unit, p.x, p.y, style, true, p.clip);
        clearTextLayers(e);
        EXPECT_TRUE(std::all_of(e.text.layer.bits.begin(), e.text.layer.bits.end(), [](std::uint8_t b) { return b == 0; }))
            << p.what;
        EXPECT_TRUE(std::all_of(e.text.coverage.bytes.begin(), e.text.coverage.bytes.end(),
                                [](std::uint8_t b) { return b == 0; }))
            << p.what;
    }
    // A page kept aside and put back (as a menu over the window does) is
    // cleared as well.
    drawGlyph(e, unit, 200, 300, style, true);
    const picture::Surface keptLayer = e.text.layer;
    const CoverageMap keptCoverage = e.text.coverage;
    clearTextLayers(e);
    e.text.layer = keptLayer;
    e.text.coverage = keptCoverage;
    clearTextLayers(e);
    EXPECT_TRUE(std::all_of(e.text.layer.bits.begin(), e.text.layer.bits.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(e.text.coverage.bytes.begin(), e.text.coverage.bytes.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace velk::text
