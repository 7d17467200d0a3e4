// SPDX-License-Identifier: MIT
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/encoding.h"

namespace velk::platform {
namespace {

// Opens faces by name, draws single characters with renderGlyph and judges them by numbers: the
// sum of the coverage, the rightmost inked column, and the size and advance of the cell. Japanese
// names and characters are written in UTF-8 here and go through sj, because the font calls take
// cp932. A FontFace has meaning only together with the Fonts object that gave it, so the two are
// passed along as a pair. The expected file names are those of the IPA fonts, which must be
// installed for the tests to pass.
std::string fileName(const Fonts& fonts, FontFace face) {
    auto file = fonts.fontFileOf(face);
    return file ? file->path.filename().string() : std::string();
}

// The 0L makes std::accumulate add in long; the type of the start value, not of the elements,
// decides that. A sum of 0 means a cell without ink.
long total(const GlyphCoverage& g) { return std::accumulate(g.coverage.begin(), g.coverage.end(), 0L); }

// The rightmost column with any coverage; -1 when empty.
int rightmostInked(const GlyphCoverage& g) {
    // Columns are taken from the right, so the first covered pixel settles the answer. A width of
    // 0 skips the loop.
    for (int x = g.width - 1; x >= 0; --x)
        for (int y = 0; y < g.height; ++y)
            if (g.at(x, y) != 0) return x;
    return -1;
}

class FontsTest : public ::testing::Test {
protected:
    Fonts fonts;
};

TEST_F(FontsTest, NamesFindTheInstalledFaceOrTheFallbackOfTheirKind) {
    struct Case {
        const char* utf8Name;
        const char* file;
    };
    // A name that is not installed still gives a face: "ＭＳ 明朝" leads to the mincho file, while an
    // unknown or empty name ends at the gothic one.
    const Case cases[] = {
        {"IPAGothic", "ipag.ttf"},        {"IPAゴシック", "ipag.ttf"},       {"ipa gothic", "ipag.ttf"},
        {"IPAMincho", "ipam.ttf"},        {"IPA明朝", "ipam.ttf"},           {"IPAPGothic", "ipagp.ttf"},
        {"ＭＳ ゴシック", "ipag.ttf"},    {"ＭＳ 明朝", "ipam.ttf"},         {"MS Mincho", "ipam.ttf"},
        {"どこにもない書体", "ipag.ttf"}, {"", "ipag.ttf"},
    };
    for (const Case& c : cases) {
        FontFace face = fonts.openFont(sj(c.utf8Name));
        ASSERT_TRUE(face.valid()) << c.utf8Name;
        // Debian links the alternatives' names to the same files.
        std::string name = fileName(fonts, face);
        // rfind from position 0 tests only for the prefix. Any linked name other than the gothic
        // one is counted as ipam.ttf.
        if (name.rfind("fonts-japanese-", 0) == 0) name = name == "fonts-japanese-gothic.ttf" ? "ipag.ttf" : "ipam.ttf";
        EXPECT_EQ(name, c.file) << c.utf8Name;
        // The same file is found without opening a face.
        auto found = fontFileFor(sj(c.utf8Name));
        ASSERT_TRUE(found.has_value()) << c.utf8Name;
        // The paths are compared as found, without the mapping above, so both lookups must choose
        // the same name even where two links lead to one file.
        EXPECT_EQ(found->path, fonts.fontFileOf(face)->path) << c.utf8Name;
        EXPECT_EQ(found->index, fonts.fontFileOf(face)->index) << c.utf8Name;
    }
}

TEST_F(FontsTest, FacesAreCachedByNameAndByFile) {
    FontFace a = fonts.openFont(sj("ＭＳ ゴシック"));
    FontFace b = fonts.openFont(sj("ＭＳ ゴシック"));
    FontFace c = fonts.openFont(sj("IPAGothic"));
    EXPECT_EQ(a.slot, b.slot);
    // A different name that leads to the same file, ipag.ttf, must share the slot too, not only a
    // repeated name.
    EXPECT_EQ(a.slot, c.slot);
    EXPECT_NE(a.slot, fonts.openFont(sj("ＭＳ 明朝")).slot);
}

// Each object opens and closes its own faces: an engine never sees the
// faces, or the closing, of another.
TEST_F(FontsTest, EachObjectKeepsItsOwnFaces) {
    FontFace mincho = fonts.openFont(sj("ＭＳ 明朝"));
    Fonts other;
    FontFace gothic = other.openFont(sj("ＭＳ ゴシック"));
    ASSERT_TRUE(mincho.valid());
    ASSERT_TRUE(gothic.valid());
    // Both are the first face of their object.
    EXPECT_EQ(mincho.slot, gothic.slot);
    // Equal slots but different files: a slot number says nothing without its object.
    EXPECT_NE(fonts.fontFileOf(mincho)->path, other.fontFileOf(gothic)->path);

    other.reset();
    // The handle outlives the reset, but its slot is now empty: no file is found and drawing gives
    // no ink.
    EXPECT_FALSE(other.fontFileOf(gothic).has_value());
    EXPECT_EQ(total(other.renderGlyph(gothic, sj("あ"), {24, 24}, false)), 0);
    EXPECT_GT(total(fonts.renderGlyph(mincho, sj("あ"), {24, 24}, false)), 0);
    // A face opened after the reset is opened anew.
    EXPECT_TRUE(other.openFont(sj("ＭＳ ゴシック")).valid());
    // The old handle draws again because the face just reopened took the first slot once more.
    // Without that call the slot would still be empty.
    EXPECT_GT(total(other.renderGlyph(gothic, sj("あ"), {24, 24}, false)), 0);

    // A moved object keeps its faces.
    Fonts moved = std::move(fonts);
    EXPECT_GT(total(moved.renderGlyph(mincho, sj("あ"), {24, 24}, false)), 0);
    // The line that made the other object used move construction; this one also covers assigning
    // into an object that was moved from.
    fonts = std::move(moved);
}

TEST_F(FontsTest, FullAndHalfWidthCharactersFillTheirCells) {
    FontFace face = fonts.openFont(sj("ＭＳ ゴシック"));
    GlyphCoverage full = fonts.renderGlyph(face, sj("あ"), {30, 30}, false);
    EXPECT_EQ(full.height, 30);
    EXPECT_EQ(full.advance, 30);
    EXPECT_EQ(full.width, 30);
    // 255 * 30 is 7650, the ink of 30 fully covered pixels out of the 900 in the cell, so this
    // asks for a real character and not a few stray dots.
    EXPECT_GT(total(full), 255L * 30);
    EXPECT_GT(full.ascent, 15);
    EXPECT_LT(full.ascent, 30);

    GlyphCoverage half = fonts.renderGlyph(face, "A", {30, 30}, false);
    // A character of one byte gets half the cell's width, 30 / 2 = 15, and one of two bytes gets
    // all of it.
    EXPECT_EQ(half.advance, 15);
    EXPECT_GT(total(half), 0);
    // Nothing of "A" hangs below the baseline.
    for (int y = half.ascent + 1; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) EXPECT_EQ(half.at(x, y), 0) << x << "," << y;

    // Half-width katakana is one byte.
    GlyphCoverage kana = fonts.renderGlyph(face, std::string("\xB1"), {30, 30}, false);
    EXPECT_EQ(kana.advance, 15);
    EXPECT_GT(total(kana), 0);
}

TEST_F(FontsTest, CoverageGrowsWithTheSquareOfTheSize) {
    FontFace face = fonts.openFont(sj("ＭＳ ゴシック"));
    GlyphCoverage small = fonts.renderGlyph(face, sj("漢"), {26, 26}, false);
    GlyphCoverage large = fonts.renderGlyph(face, sj("漢"), {78, 78}, false);
    EXPECT_EQ(large.height, 78);
    // From 26 to 78 the size grows by 3, so the ink should grow by about 9. The bounds of 7 and 11
    // leave room for rounding at the edges.
    double ratio = static_cast<double>(total(large)) / static_cast<double>(total(small));
    EXPECT_GT(ratio, 7.0);
    EXPECT_LT(ratio, 11.0);
    // A narrow cell squeezes the character.
    GlyphCoverage narrow = fonts.renderGlyph(face, sj("漢"), {39, 78}, false);
    EXPECT_EQ(narrow.advance, 39);
    // Columns count from 0, so 38 is the last one inside an advance of 39.
    EXPECT_LE(rightmostInked(narrow), 38);
}

TEST_F(FontsTest, BoldDrawsTwiceOnePixelApart) {
    FontFace face = fonts.openFont(sj("ＭＳ 明朝"));
    for (const char* ch : {"l", "本", "｜"}) {
        GlyphCoverage plain = fonts.renderGlyph(face, sj(ch), {24, 24}, false);
        GlyphCoverage bold = fonts.renderGlyph(face, sj(ch), {24, 24}, true);
        EXPECT_EQ(bold.width, plain.width + 1) << ch;
        // The second drawing widens the picture by one column but not the advance, so bold text
        // keeps the spacing of plain text.
        EXPECT_EQ(bold.advance, plain.advance) << ch;
        EXPECT_GT(total(bold), total(plain)) << ch;
        EXPECT_EQ(rightmostInked(bold), rightmostInked(plain) + 1) << ch;
        // Every plain pixel stays at least as covered.
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x) EXPECT_GE(bold.at(x, y), plain.at(x, y));
    }
}

TEST_F(FontsTest, WhatIsNoCharacterGivesAnEmptyCell) {
    FontFace face = fonts.openFont(sj("ＭＳ ゴシック"));
    struct Case {
        std::string bytes;
        int advance;
    };
    // The advance follows the first byte even when nothing can be drawn: a lead byte takes the
    // full 24, cut short or unassigned, and a single byte takes 12.
    const Case cases[] = {
        {" ", 12},                  // a blank
        {"\x81", 24},               // a lead byte without its trail byte
        {"\x85\x40", 24},           // an unassigned code
        {"\t", 12},                 // a control character
    };
    for (const Case& c : cases) {
        GlyphCoverage g = fonts.renderGlyph(face, c.bytes, {24, 24}, false);
        EXPECT_EQ(g.advance, c.advance);
        EXPECT_EQ(total(g), 0);
        // An empty cell still carries its whole buffer of zeros, so at(x, y) can be used on it as
        // on any other.
        EXPECT_EQ(g.coverage.size(), static_cast<std::size_t>(g.width * g.height));
    }
    EXPECT_EQ(fonts.renderGlyph(face, "", {24, 24}, false).width, 0);
    // A size of zero, below zero or far too large gives no buffer at all, unlike the blank cells
    // above.
    EXPECT_TRUE(fonts.renderGlyph(face, sj("あ"), {0, 24}, false).coverage.empty());
    EXPECT_TRUE(fonts.renderGlyph(face, sj("あ"), {24, -1}, false).coverage.empty());
    EXPECT_TRUE(fonts.renderGlyph(face, sj("あ"), {24, 100000}, false).coverage.empty());
    EXPECT_EQ(total(fonts.renderGlyph(FontFace{}, sj("あ"), {24, 24}, false)), 0);
    // Slot 42 was never opened in this object; like the default face before it, it must give no
    // ink.
    EXPECT_EQ(total(fonts.renderGlyph(FontFace{42}, sj("あ"), {24, 24}, false)), 0);
}

TEST_F(FontsTest, TheFontMenuListsTheFixedPitchJapaneseFacesOnce) {
    std::vector<std::string> names = listFixedPitchJapaneseFonts();
    auto has = [&](const char* utf8) { return std::find(names.begin(), names.end(), sj(utf8)) != names.end(); };
    EXPECT_TRUE(has("IPAゴシック"));
    EXPECT_TRUE(has("IPA明朝"));
    EXPECT_FALSE(has("IPA Pゴシック"));  // proportional
    EXPECT_FALSE(has("IPAGothic"));      // the Japanese name stands for it
    // std::string compares bytes, so this is the order of the cp932 codes, not that of Japanese
    // readings.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // adjacent_find sees only equal neighbours; because the list is sorted, that rules out
    // duplicates anywhere in it.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    for (const std::string& n : names) EXPECT_TRUE(fonts.openFont(n).valid());
}

}  // namespace
}  // namespace velk::platform
