// SPDX-License-Identifier: MIT
// The blend kernel and blitSurface in every drawing mode, held against the
// blend formula computed here without the table.
#include <random>

#include "tests/graphics/graphics_fixture.h"

namespace velk::graphics::testing {
namespace {

using picture::Surface;
using picture::TransMode;

// Each result is held to blend() over the untouched dst, not to the other kernel's result, so a
// mistake shared by both kernels still shows.
TEST(BlendBytes, VectorKernelEqualsTheFormulaOverRandomRows) {
    // The fixed seed gives the same rows on each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Lengths and offsets that meet every remainder of the vector width.
        const std::size_t n = rng() % 200, offset = rng() % 16;
        // The vectors are offset bytes longer than the row, which makes the kernels start up to 15
        // bytes into the allocation and leaves a strip in front that they must not write.
        std::vector<std::uint8_t> src(n + offset), dst(n + offset), w(n + offset);
        for (std::size_t i = 0; i < src.size(); ++i) {
            src[i] = static_cast<std::uint8_t>(rng());
            dst[i] = static_cast<std::uint8_t>(rng());
            // About one weight in five is forced to 0 or 255, the ends where the destination or
            // the source comes through whole; a plain random byte would be one of them only twice
            // in 256.
            w[i] = static_cast<std::uint8_t>(rng() % 5 == 0 ? (rng() % 2) * 255 : rng());
        }
        std::vector<std::uint8_t> vec = dst, scalar = dst;
        blendBytes(vec.data() + offset, src.data() + offset, w.data() + offset, n);
        blendBytesScalar(scalar.data() + offset, src.data() + offset, w.data() + offset, n);
        for (std::size_t i = 0; i < dst.size(); ++i) {
            // Bytes before offset were not handed to the kernels and must keep their old value.
            // With n at 0 this strip is all there is to check.
            const std::uint8_t expected = i < offset ? dst[i] : blend(src[i], dst[i], w[i]);
            ASSERT_EQ(vec[i], expected) << "byte " << i;
            ASSERT_EQ(scalar[i], expected) << "byte " << i;
        }
    }
}

TEST(BlendBytes, EveryPairAndWeightOfTheTable) {
    // All 2^24 combinations in rows of 256 weights.
    std::vector<std::uint8_t> src(256), dst(256), w(256);
    // The index is also the weight, so below k serves both as position in the row and as argument
    // of blend().
    for (unsigned i = 0; i < 256; ++i) w[i] = static_cast<std::uint8_t>(i);
    for (unsigned s = 0; s < 256; ++s)
        for (unsigned d = 0; d < 256; ++d) {
            std::fill(src.begin(), src.end(), static_cast<std::uint8_t>(s));
            // blendBytes writes its result over dst, so dst has to be refilled for each pair; the
            // weights are filled once and reused.
            std::fill(dst.begin(), dst.end(), static_cast<std::uint8_t>(d));
            blendBytes(dst.data(), src.data(), w.data(), 256);
            for (unsigned k = 0; k < 256; ++k) ASSERT_EQ(dst[k], blend(s, d, k)) << s << " " << d << " " << k;
        }
}

// One source pixel over one destination pixel, by mode.
struct BlitCase {
    const char* what;
    TransMode mode;
    // -1 stands for no overall alpha; 0 to 255 is the weight itself in copy mode and scales the
    // mask's weight in alpha mode.
    int alpha;
    Rgb source;
    int mask;  // blue byte of the mask pixel (alpha mode)
    // The value at the one pixel drawn; its neighbours are expected to keep the destination
    // colour.
    Rgb expected;
};

class BlitFixture : public GraphicsFixture {};

TEST_F(BlitFixture, OnePixelPerModeFollowsTheFormula) {
    // The channels differ from one another and move both ways (red rises from 10 to 250, green
    // falls from 200 to 40), so swapped channels or swapped operands change the result.
    const Rgb d{10, 200, 90}, s{250, 40, 128};
    // In alpha mode the weight is 255 minus the mask: mask 100 gives 155, and mask 55 gives 200,
    // which alpha 200 then turns into T(200, 200). Mask 0 is therefore opaque and mask 255 clear.
    const BlitCase cases[] = {
        {"copy", TransMode::copy, -1, s, 0, s},
        {"copy translucent", TransMode::copy, 100, s, 0, {blend(250, 10, 100), blend(40, 200, 100), blend(128, 90, 100)}},
        {"alpha opaque mask", TransMode::alpha, -1, s, 0, s},
        {"alpha clear mask", TransMode::alpha, -1, s, 255, d},
        {"alpha half mask", TransMode::alpha, -1, s, 100, {blend(250, 10, 155), blend(40, 200, 155), blend(128, 90, 155)}},
        // The worked value: alpha 128 over mask 0 is T(s, 128) + T(d, 127).
        {"alpha 128 mask 0", TransMode::alpha, 128, s, 0,
         {static_cast<std::uint8_t>(T(250, 128) + T(10, 127)), static_cast<std::uint8_t>(T(40, 128) + T(200, 127)),
          static_cast<std::uint8_t>(T(128, 128) + T(90, 127))}},
        {"alpha 200 mask 55", TransMode::alpha, 200, s, 55,
         {blend(250, 10, T(200, 200)), blend(40, 200, T(200, 200)), blend(128, 90, T(200, 200))}},
        {"unknown mode copies", static_cast<TransMode>(9), -1, s, 0, s},
    };
    for (const BlitCase& c : cases) {
        Surface dst = solid(4, 4, d);
        // Alpha pictures carry the mask to the right of the picture.
        Surface src = c.mode == TransMode::alpha
                          ? makePicture(2, 1, [&](int x, int) {
                                // Column 0 is the picture and column 1 its mask. Red and green of
                                // the mask stay 0, so a blit reading the wrong channel would take
                                // each mask for opaque.
                                return x == 0 ? c.source : Rgb{0, 0, static_cast<std::uint8_t>(c.mask)};
                            })
                          : solid(1, 1, c.source);
        src.transMode = c.mode;
        src.alpha = c.alpha;
        blitSurface(e, src, dst, std::nullopt, 1, 2);
        EXPECT_EQ(pixelOf(dst, 1, 2), c.expected) << c.what;
        EXPECT_EQ(pixelOf(dst, 0, 2), d) << c.what;
        // Column 2 is where the mask half would land if the blit took the 2 pixel wide bitmap for
        // 2 pixels of picture.
        EXPECT_EQ(pixelOf(dst, 2, 2), d) << c.what;
    }
}

TEST_F(BlitFixture, AlphaPicturesOverRandomInputsEqualTheFormula) {
    // Widths around the 16-pixel blocks, masks with clear and opaque runs,
    // random and not grey (only the blue byte counts), clipped placements.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        // cw is the width of the picture half of one cell; the bitmap is 2 * cw * cells wide.
        const int cw = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 5);
        const int cells = 1 + static_cast<int>(rng() % 2);
        const int runKind = static_cast<int>(rng() % 3);
        Surface src = makePicture(2 * cw * cells, h, [&](int x, int) {
            // Each cell is cw columns of colour followed by cw of mask. With cw 3 and two cells,
            // column 8 is colour (8 % 6 = 2) and column 9 is mask (9 % 6 = 3).
            const bool isMask = x % (2 * cw) >= cw;
            if (!isMask) return Rgb{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
            const auto r = static_cast<std::uint8_t>(rng());
            // Kind 0 is noise. The others run in stretches of 17 columns counted from the bitmap's
            // left edge: 0 to 16 opaque, 17 to 33 clear, 34 to 50 noise. As 17 is no multiple of
            // 16, the changes fall at shifting places within the blocks.
            const std::uint8_t blue = runKind == 0 ? r : (x / 17 % 3 == 0 ? 0 : x / 17 % 3 == 1 ? 255 : r);
            return Rgb{static_cast<std::uint8_t>(rng()), runKind == 2 ? blue : static_cast<std::uint8_t>(rng()), blue};
        });
        src.transMode = TransMode::alpha;
        src.cells = cells;
        src.cell = static_cast<int>(rng() % static_cast<unsigned>(cells));
        src.alpha = rng() % 3 == 0 ? -1 : static_cast<int>(rng() % 256);
        // Kept aside because blitSurface overwrites dst, and the formula needs the old destination
        // pixel.
        const Surface before = makePicture(80, 8, [&](int, int) {
            return Rgb{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
        });
        Surface dst = before;
        // x runs from -5 to 14 and y from -2 to 3, so the 80 x 8 destination clips at the left,
        // the top and, for wide pictures, the right; at the bottom 3 + 5 rows just fit.
        const int x = static_cast<int>(rng() % 20) - 5, y = static_cast<int>(rng() % 6) - 2;
        blitSurface(e, src, dst, std::nullopt, x, y);
        for (int py = 0; py < dst.height; ++py)
            for (int px = 0; px < dst.width; ++px) {
                const int sx = px - x, sy = py - y;
                Rgb want = pixelOf(before, px, py);
                if (sx >= 0 && sx < cw && sy >= 0 && sy < h) {
                    // Cell 1 with cw 3 starts at column 6, and its mask at column 9.
                    const int base = src.cell * 2 * cw;
                    const Rgb s = pixelOf(src, base + sx, sy);
                    const unsigned m = pixelOf(src, base + cw + sx, sy).b;
                    const unsigned w = src.alpha < 0 ? 255 - m : T(255 - m, static_cast<unsigned>(src.alpha));
                    want = Rgb{blend(s.r, want.r, w), blend(s.g, want.g, w), blend(s.b, want.b, w)};
                }
                ASSERT_EQ(pixelOf(dst, px, py), want) << "round " << round << " at " << px << "," << py;
            }
    }
}

TEST_F(BlitFixture, KeyOfLeftUpAndRightUpComesFromTheWholeBitmap) {
    // Three cells; the key is the top-left (or top-right) pixel of the whole
    // bitmap, not of the cell drawn.
    const Rgb key{1, 2, 3}, other{9, 9, 9}, ink{200, 0, 0}, d{50, 50, 50};
    // Cell 1 holds key and ink in its top row, key and other in its bottom row. Its own top-right
    // pixel is ink, so taking the key from the cell would skip the wrong colour under rightup.
    Surface src = makePicture(6, 2, [&](int x, int y) {
        if (x == 0 && y == 0) return key;
        if (x == 5 && y == 0) return other;
        return (x % 2 == 0) ? key : ((x == 3 && y == 1) ? other : ink);
    });
    src.cells = 3;
    src.cell = 1;  // columns 2 and 3
    src.transMode = TransMode::leftup;
    Surface dst = solid(2, 2, d);
    blitSurface(e, src, dst, std::nullopt, 0, 0);
    EXPECT_EQ(pixelOf(dst, 0, 0), d);      // key colour: skipped
    EXPECT_EQ(pixelOf(dst, 1, 0), ink);
    EXPECT_EQ(pixelOf(dst, 1, 1), other);

    src.transMode = TransMode::rightup;  // key: `other`
    dst = solid(2, 2, d);
    blitSurface(e, src, dst, std::nullopt, 0, 0);
    EXPECT_EQ(pixelOf(dst, 0, 0), key);
    EXPECT_EQ(pixelOf(dst, 1, 1), d);

    src.transMode = TransMode::keyColor;
    // The key now comes from the surface's own fields and equals ink, so neither corner of the
    // bitmap matters.
    src.keyRed = 200, src.keyGreen = 0, src.keyBlue = 0;
    src.alpha = 60;
    dst = solid(2, 2, d);
    blitSurface(e, src, dst, std::nullopt, 0, 0);
    EXPECT_EQ(pixelOf(dst, 1, 0), d);
    // Pixels that are not the key are blended with alpha as the weight, here 60; the key test
    // above still skips ink altogether.
    EXPECT_EQ(pixelOf(dst, 0, 0), (Rgb{blend(1, 50, 60), blend(2, 50, 60), blend(3, 50, 60)}));
}

TEST_F(BlitFixture, EightBitPicturesGoThroughTheColourTable) {
    Surface src;
    picture::DibBitmap bmp;
    bmp.create(3, 1, 8);
    bmp.pixels[0] = 4;
    bmp.pixels[1] = 7;
    bmp.pixels[2] = 4;
    // RgbQuad lists blue, green, red, so {30, 20, 10, 0} is drawn as Rgb{10, 20, 30}.
    bmp.colorTable[4] = picture::RgbQuad{30, 20, 10, 0};
    bmp.colorTable[7] = picture::RgbQuad{3, 2, 1, 0};
    src.adopt(std::move(bmp));
    const Rgb d{100, 100, 100};

    src.transMode = TransMode::copy;
    Surface dst = solid(3, 1, d);
    blitSurface(e, src, dst, std::nullopt, 0, 0);
    EXPECT_EQ(pixelOf(dst, 0, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(pixelOf(dst, 1, 0), (Rgb{1, 2, 3}));

    // Key index of the top-left pixel, then the tag's index.
    src.transMode = TransMode::leftup;
    dst = solid(3, 1, d);
    blitSurface(e, src, dst, std::nullopt, 0, 0);
    // The top-left pixel has index 4, so index 4 is skipped and index 7 is drawn.
    EXPECT_EQ(pixelOf(dst, 0, 0), d);
    EXPECT_EQ(pixelOf(dst, 1, 0), (Rgb{1, 2, 3}));
    src.transMode = TransMode::keyColor;
    src.keyIndex = 7;
    dst = solid(3, 1, d);
    blitSurface(e, src, dst, std::nullopt, 0, 0);
    EXPECT_EQ(pixelOf(dst, 0, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(pixelOf(dst, 1, 0), d);

    // An 8-bit picture in alpha layout is not drawn.
    src.transMode = TransMode::alpha;
    dst = solid(3, 1, d);
    blitSurface(e, src, dst, std::nullopt, 0, 0);
    EXPECT_EQ(pixelOf(dst, 0, 0), d);
}

TEST_F(BlitFixture, ClipAndCellsStayInsideBothPictures) {
    const Rgb d{0, 0, 0};
    // Red holds the source column and green the source row, so a destination pixel tells where it
    // was read from.
    Surface src = makePicture(8, 4, [](int x, int y) { return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7}; });
    src.cells = 2;
    src.cell = 1;
    src.transMode = TransMode::copy;
    Surface dst = solid(10, 10, d);
    // Partly left of and above the clip: only the overlapping part lands.
    blitSurface(e, src, dst, Rect{2, 2, 3, 3}, 1, 1);
    // Cell 1 starts at column 4 and is placed at (1, 1): destination (2, 2) reads column 4 + 1 =
    // 5, row 1.
    EXPECT_EQ(pixelOf(dst, 2, 2), (Rgb{5, 1, 7}));
    EXPECT_EQ(pixelOf(dst, 3, 3), (Rgb{6, 2, 7}));
    EXPECT_EQ(pixelOf(dst, 1, 1), d);
    // The placed cell covers columns and rows 1 to 4, so this pixel is held back by the clip
    // alone. The clip's right and bottom edges are inclusive: column 3 is drawn, column 4 is not.
    EXPECT_EQ(pixelOf(dst, 4, 2), d);
    EXPECT_EQ(pixelOf(dst, 2, 4), d);

    // Cells at or beyond the count, or negative, draw nothing.
    for (int cell : {2, 5, -1}) {
        src.cell = cell;
        Surface fresh = solid(10, 10, d);
        blitSurface(e, src, fresh, std::nullopt, 0, 0);
        EXPECT_EQ(fresh.bits, solid(10, 10, d).bits) << cell;
    }
    // Far outside the destination.
    src.cell = 0;
    Surface fresh = solid(10, 10, d);
    blitSurface(e, src, fresh, std::nullopt, 1 << 30, -(1 << 30));
    // Row 5 lies inside the destination, so here the horizontal position alone has to rule the
    // picture out.
    blitSurface(e, src, fresh, std::nullopt, -(1 << 30), 5);
    EXPECT_EQ(fresh.bits, solid(10, 10, d).bits);
}

}  // namespace
}  // namespace velk::graphics::testing
