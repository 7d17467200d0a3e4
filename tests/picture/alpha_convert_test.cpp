// SPDX-License-Identifier: MIT
#include "picture/alpha_convert.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace velk::picture {
namespace {

using velk::testing::ScratchFolder;

// A picture of one colour (0xRRGGBB) with a rectangle of another.
Surface picture(int w, int h, std::uint32_t background, int l = 0, int t = 0, int r = 0, int b = 0,
                std::uint32_t inside = 0) {
    Surface s;
    s.create(w, h);
    s.fill(background);
    auto ref = [](std::uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; };
    s.fillRect(l, t, r, b, ref(inside));
    return s;
}

std::uint8_t maskAt(const Surface& result, int x, int y) { return result.pixel(result.width / 2 + x, y)[0]; }

TEST(AlphaConversion, MaskValues) {
    struct Case {
        std::uint32_t black, white;
        std::uint8_t mask;
    };
    const std::vector<Case> cases = {
        {0x000000, 0xFFFFFF, 255},  // transparent
        {0x102030, 0x102030, 0},    // the same on both: opaque
        {0x1E140A, 0x82786E, 100},  // (110+120+130 - 10-20-30) / 3
        {0x1E1E1E, 0x000000, 226},  // -30: the low eight bits
        {0x000000, 0x010000, 0},    // 1 / 3 truncates to 0
    };
    for (const Case& c : cases) {
        // A 3x1 picture whose middle pixel is the case; the outer ones opaque.
        Surface black = picture(3, 1, 0x808080, 1, 0, 2, 1, c.black);
        Surface white = picture(3, 1, 0x808080, 1, 0, 2, 1, c.white);
        Surface result = makeAlphaPicture(black, white);
        ASSERT_EQ(result.width, 6);
        EXPECT_EQ(maskAt(result, 1, 0), c.mask) << std::hex << c.black << " " << c.white;
        EXPECT_EQ(result.pixel(1, 0)[0], c.black & 0xFF);  // picture half from the black picture
    }
}

TEST(AlphaConversion, TrimsSidesEquallyAndRowsOnlyAtTheTop) {
    // 10x6: an opaque block at columns 3..5 and rows 2..3; everything else
    // transparent (black on black, white on white).
    Surface black = picture(10, 6, 0x000000, 3, 2, 6, 4, 0x445566);
    Surface white = picture(10, 6, 0xFFFFFF, 3, 2, 6, 4, 0x445566);
    Surface result = makeAlphaPicture(black, white);
    // Both sides lose 3 columns (the right side has 4 transparent ones), the
    // top loses 2 rows, the bottom keeps its transparent rows.
    EXPECT_EQ(result.width, 2 * 4);
    EXPECT_EQ(result.height, 4);
    EXPECT_EQ(result.pixel(0, 0)[0], 0x66);
    EXPECT_EQ(maskAt(result, 0, 0), 0);
    EXPECT_EQ(maskAt(result, 3, 0), 255);
    EXPECT_EQ(maskAt(result, 0, 3), 255);
}

TEST(AlphaConversion, EqualPicturesGiveABlackMaskAndNoTrim) {
    Surface p = picture(5, 4, 0x123456, 1, 1, 3, 3, 0xFFFFFF);
    Surface result = makeAlphaPicture(p, p);
    ASSERT_EQ(result.width, 10);
    ASSERT_EQ(result.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(maskAt(result, x, y), 0);
            EXPECT_EQ(result.pixel(x, y)[2], p.pixel(x, y)[2]);
        }
}

TEST(AlphaConversion, FullyTransparentPictureKeepsItsMiddleAndOneRow) {
    // Even width: the middle pair of columns; odd width: the middle column.
    Surface result = makeAlphaPicture(picture(4, 3, 0), picture(4, 3, 0xFFFFFF));
    EXPECT_EQ(result.width, 2 * 2);
    EXPECT_EQ(result.height, 1);
    result = makeAlphaPicture(picture(5, 3, 0), picture(5, 3, 0xFFFFFF));
    EXPECT_EQ(result.width, 2 * 1);
    EXPECT_TRUE(makeAlphaPicture(Surface{}, picture(4, 3, 0)).empty());
}

TEST(AlphaConversion, FilesBlackOnlyAndMismatchedSizes) {
    ScratchFolder folder;
    platform::GameFiles files;
    // White on black alone: white pixels are opaque (equal to pure white).
    ASSERT_TRUE(picture(4, 2, 0x000000, 1, 0, 2, 2, 0xFFFFFF).saveBmp(files, "star_b.bmp"));
    EXPECT_EQ(convertBlackWhiteToAlpha(files, "star", true), AlphaConvertResult::Written);
    Surface out;
    ASSERT_TRUE(out.loadBmp(files, "out/star.bmp"));
    EXPECT_EQ(std::filesystem::current_path(), folder.path());
    // Columns 0, 2 and 3 are transparent; only column 0 and 3 pair up.
    EXPECT_EQ(out.width, 2 * 2);
    EXPECT_EQ(maskAt(out, 0, 0), 0);
    EXPECT_EQ(maskAt(out, 1, 0), 255);

    // A smaller picture on white: what it does not cover counts as white.
    ASSERT_TRUE(picture(6, 3, 0x000000).saveBmp(files, "odd_b.bmp"));
    ASSERT_TRUE(picture(2, 1, 0x000000).saveBmp(files, "odd_w.bmp"));
    EXPECT_EQ(convertBlackWhiteToAlpha(files, "odd", false), AlphaConvertResult::Written);
    ASSERT_TRUE(out.loadBmp(files, "out/odd.bmp"));
    EXPECT_EQ(out.height, 3);
    EXPECT_EQ(maskAt(out, 0, 0), 0);  // covered and equal: opaque
    EXPECT_EQ(maskAt(out, 0, 1), 255);

    EXPECT_EQ(convertBlackWhiteToAlpha(files, "missing", false), AlphaConvertResult::NoBlackPicture);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out" / "missing.bmp"));
}

}  // namespace
}  // namespace velk::picture
