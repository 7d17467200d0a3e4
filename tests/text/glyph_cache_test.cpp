// SPDX-License-Identifier: MIT
// Glyphs drawn from the cache are the glyphs rendered anew, byte for byte,
// and the cache stays within its bounds however many glyphs pass through.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/glyph_cache.h"
#include "engine/text/text_window.h"
#include "tests/support/engine_fixture.h"

namespace velk::text {
namespace {

using velk::testing::cp932;

struct GlyphCase {
    std::string unit;  // cp932
    int size;
    bool bold;
};

// What a drawn glyph leaves: the screen, the text layer and its coverage.
struct Drawn {
    picture::PixelBytes screen;
    picture::PixelBytes layer;
    picture::PixelBytes coverage;
    bool operator==(const Drawn&) const = default;
};

class GlyphCacheTest : public velk::testing::EngineFixture {
protected:
    // Draws the glyph over a patterned screen (so the blend with what lies
    // below counts too) into a cleared layer, shadowed, in a colour with
    // three different channels.
    Drawn draw(const GlyphCase& c) {
        picture::Surface& screen = e.screen.screenSurface;
        if (pattern.empty()) {
            pattern.resize(screen.bits.size());
            for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7 + i / 640);
        }
        screen.bits = pattern;
        clearTextLayers(e);
        GlyphStyle style;
        style.face = face;
        style.glyphWidth = style.glyphHeight = c.size;
        style.bold = c.bold;
        style.color = 0x30C0F0;
        drawGlyph(e, c.unit, 3, 5, style, true);
        return {screen.bits, e.text.layer.bits, e.text.coverage.bytes};
    }

    // The glyph as drawn with nothing cached.
    Drawn drawUncached(const GlyphCase& c) {
        GlyphCache kept = std::move(e.text.glyphCache);
        e.text.glyphCache = GlyphCache(0, 0);
        Drawn d = draw(c);
        EXPECT_EQ(e.text.glyphCache.glyphs(), 0u);
        e.text.glyphCache = std::move(kept);
        return d;
    }

    // Distinct double-byte kanji: lead bytes from 0x88, trail bytes
    // 0x40-0xFC without 0x7F (188 a lead byte).
    static std::vector<std::string> kanji(std::size_t count) {
        std::vector<std::string> units;
        for (int lead = 0x88; units.size() < count; ++lead)
            for (int trail = 0x40; trail <= 0xFC && units.size() < count; ++trail)
                if (trail != 0x7F) units.push_back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
        return units;
    }

    std::string face = cp932("ＭＳ ゴシック");
    picture::PixelBytes pattern;
};

TEST_F(GlyphCacheTest, CachedGlyphsAreTheRenderedOnesByteForByte) {
    std::vector<GlyphCase> cases;
    for (const char* unit : {"漢", "あ", "ア", "Ｗ", "。", "「", "■"})
        for (int size : {12, 16, 26, 40})
            for (bool bold : {false, true}) cases.push_back({cp932(unit), size, bold});
    // Two half-width characters share a cell; a lone one has it to itself.
    for (const char* pair : {"Ab", "g,", "1"})
        for (bool bold : {false, true}) cases.push_back({pair, 16, bold});

    std::vector<Drawn> rendered;
    for (const GlyphCase& c : cases) rendered.push_back(drawUncached(c));
    // The first pass fills the cache, the second (backwards, so each entry
    // is found among all the others) draws from it.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_TRUE(draw(cases[i]) == rendered[i]) << "case " << i;
    EXPECT_EQ(e.text.glyphCache.glyphs(), cases.size());
    for (std::size_t i = cases.size(); i-- > 0;) EXPECT_TRUE(draw(cases[i]) == rendered[i]) << "cached case " << i;
    EXPECT_EQ(e.text.glyphCache.glyphs(), cases.size());
}

TEST_F(GlyphCacheTest, MoreGlyphsThanTheBoundKeepTheBoundAndStillDrawRight) {
    // Twice the default count of distinct glyphs would take a second of
    // rendering; the bounds are the cache's own, so a small pair shows them.
    struct BoundCase {
        std::size_t maxGlyphs;
        std::size_t maxBytes;
        int size;
    };
    // A 16 px cell costs 256 coverage bytes and the key and nodes under 256
    // more: 3 glyphs fit in 1,536 bytes.
    const BoundCase bounds[] = {{8, kGlyphCacheMaxBytes, 16}, {1000, 1536, 16}};
    for (const BoundCase& b : bounds) {
        e.text.glyphCache = GlyphCache(b.maxGlyphs, b.maxBytes);
        const std::vector<std::string> units = kanji(30);
        std::vector<Drawn> rendered;
        for (const std::string& u : units) rendered.push_back(drawUncached({u, b.size, true}));
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < units.size(); ++i) {
                // A recently used glyph drawn again between new ones.
                EXPECT_TRUE(draw({units[i / 2], b.size, true}) == rendered[i / 2]) << "again " << i;
                EXPECT_TRUE(draw({units[i], b.size, true}) == rendered[i]) << "glyph " << i;
                EXPECT_LE(e.text.glyphCache.glyphs(), b.maxGlyphs);
                EXPECT_LE(e.text.glyphCache.bytes(), b.maxBytes);
            }
        EXPECT_GT(e.text.glyphCache.glyphs(), 1u);
    }
}

TEST_F(GlyphCacheTest, AGlyphLargerThanTheByteBoundIsDrawnButNotKept) {
    // 40x40 is 1,600 coverage bytes, over the bound of 1,536.
    e.text.glyphCache = GlyphCache(1000, 1536);
    const GlyphCase small{cp932("字"), 16, false};
    const GlyphCase large{cp932("字"), 40, false};
    const Drawn smallRendered = drawUncached(small);
    const Drawn largeRendered = drawUncached(large);
    EXPECT_TRUE(draw(small) == smallRendered);
    EXPECT_TRUE(draw(large) == largeRendered);
    EXPECT_TRUE(draw(large) == largeRendered);
    EXPECT_EQ(e.text.glyphCache.glyphs(), 1u);  // the small one stays
}

TEST_F(GlyphCacheTest, TheDefaultBoundsHoldPastTheirCount) {
    const std::vector<std::string> units = kanji(kGlyphCacheMaxGlyphs + 100);
    const Drawn firstRendered = drawUncached({units[0], 12, false});
    GlyphStyle style;
    style.face = face;
    style.glyphWidth = style.glyphHeight = 12;
    style.bold = false;
    for (const std::string& u : units) drawGlyph(e, u, 3, 5, style, true);
    EXPECT_EQ(e.text.glyphCache.glyphs(), kGlyphCacheMaxGlyphs);
    EXPECT_LE(e.text.glyphCache.bytes(), kGlyphCacheMaxBytes);
    // The first one was dropped long ago and comes back the same.
    EXPECT_TRUE(draw({units[0], 12, false}) == firstRendered);
}

}  // namespace
}  // namespace velk::text
