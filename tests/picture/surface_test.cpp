// SPDX-License-Identifier: MIT
#include "picture/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace velk::picture {
namespace {

using velk::testing::makeBmp;
using velk::testing::put16;
using velk::testing::put32;
using velk::testing::readFile;
using velk::testing::ScratchFolder;
using velk::testing::writeFile;

// Pins blendT to the product divided by 255 with the fraction dropped. The loop takes a full
// channel split between two weights that add up to 255, as in a blend of two pictures: for w = 128
// the parts are 128 and 127. Their sum must stay within 255, or it would wrap when stored in a
// byte.
TEST(BlendTable, KnownEntriesAndBlendsNeverOverflow) {
    EXPECT_EQ(blendT(255, 255), 255);
    EXPECT_EQ(blendT(0, 200), 0);
    EXPECT_EQ(blendT(128, 128), 64);   // 16384 / 255 = 64.25
    EXPECT_EQ(blendT(254, 254), 253);  // 64516 / 255 = 253.0...
    EXPECT_EQ(blendT(100, 255), 100);
    for (unsigned w = 0; w < 256; ++w) EXPECT_LE(blendT(255, w) + blendT(255, 255 - w), 255u) << w;
}

TEST(DibBitmap, StrideIsPaddedToFourBytes) {
    struct Case {
        int width, bits, stride;
    };
    // A row is rounded up to whole 32-bit words. Five pixels at 24 bits are 120 bits, so 4 words
    // or 16 bytes; 33 pixels at 1 bit need 2 words, so 8 bytes.
    for (const Case c : {Case{1, 24, 4}, Case{2, 24, 8}, Case{3, 24, 12}, Case{5, 24, 16}, Case{1, 8, 4},
                         Case{5, 8, 8}, Case{33, 1, 8}, Case{9, 4, 8}, Case{3, 32, 12}, Case{3, 16, 8}}) {
        DibBitmap b;
        b.create(c.width, 2, c.bits);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b.stride, c.stride) << c.width << "x" << c.bits;
        EXPECT_EQ(b.imageSize, static_cast<std::uint32_t>(c.stride * 2));
    }
    DibBitmap none;
    none.create(0, 5, 24);
    EXPECT_TRUE(none.empty());
    none.create(-3, 5, 24);
    EXPECT_TRUE(none.empty());
}

TEST(DibBitmap, SaveOfScreenSizedPictureAndLoadBack) {
    ScratchFolder folder;
    platform::GameFiles files;
    Surface s;
    s.create(640, 480);
    s.fillRect(10, 20, 30, 40, 0x0000FF);  // red, as a platform colour
    ASSERT_TRUE(s.saveBmp(files, "shot.bmp"));
    const auto bytes = readFile(folder.path() / "shot.bmp");
    // The 54 bytes of headers plus 480 rows of 640 * 3 = 1920 bytes. The rows need no padding, as
    // 1920 divides by 4. The checks below read the pixel offset (byte 10) and the file size (byte
    // 2) as little-endian numbers.
    ASSERT_EQ(bytes.size(), 921654u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 54);
    EXPECT_EQ(bytes[2] | bytes[3] << 8 | bytes[4] << 16, 921654);

    Surface back;
    ASSERT_TRUE(back.loadBmp(files, "SHOT.BMP"));  // game names are case-blind
    EXPECT_EQ(back.bits, s.bits);
    EXPECT_EQ(back.pixel(10, 20)[2], 255);
    EXPECT_EQ(back.pixel(10, 20)[0], 0);
    // The right edge of a filled rectangle is exclusive: columns 10 to 29 are red and column 30
    // stays black.
    EXPECT_EQ(back.pixel(30, 20)[2], 0);
}

TEST(DibBitmap, ColourTableFollowsClrUsedAndPixelsFollowTheTable) {
    // 16 entries: pixels at 54 + 64 whatever bfOffBits says.
    auto bytes = makeBmp(4, 2, 8, 7, 16);
    // 1078 is 54 + 1024, where the pixels would start after a full table of 256 entries. The
    // loader must go by the 16 entries instead, or it would skip 960 bytes too many.
    put32(bytes, 10, 1078);
    DibBitmap b;
    ASSERT_TRUE(b.loadMemory(bytes));
    // The table in memory has the full 256 entries for 8 bits, with zeros after the file's 16, so
    // a pixel index from 16 up still finds an entry.
    EXPECT_EQ(b.colorCount, 256);
    EXPECT_EQ(b.colorTable[15].blue, bytes[54 + 60]);
    EXPECT_EQ(b.colorTable[16], RgbQuad{});
    EXPECT_EQ(b.pixels[0], bytes[54 + 64]);

    // Saved again: 16 entries, pixels right after them.
    const auto saved = b.encode();
    EXPECT_EQ(saved[10] | saved[11] << 8, 54 + 64);
    // Four pixels at 8 bits fill a row of 4 bytes, so the two rows add 8.
    EXPECT_EQ(saved.size(), 54u + 64 + 8);

    // clrUsed 0 reads the full 256 entries.
    auto full = makeBmp(4, 2, 8, 9);
    DibBitmap f;
    ASSERT_TRUE(f.loadMemory(full));
    // An entry is four bytes in the order blue, green, red, reserved, hence the + 1 for green.
    EXPECT_EQ(f.colorTable[255].green, full[54 + 255 * 4 + 1]);
    EXPECT_EQ(f.pixels[0], full[54 + 1024]);
    EXPECT_EQ(f.encode(), full);
}

// Damage to the size, the depth or the header kind makes loadMemory refuse and leaves the bitmap
// empty. Damage to the table, the pixels or the compression field still loads, with a pixel buffer
// of the full declared size.
TEST(DibBitmap, DamagedHeadersNeverReadOutsideTheFile) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        bool loads;
    };
    // The offsets are those of the BMP headers: 14 is the info header's size, 18 the width, 22 the
    // height, 28 the bits per pixel, 30 the compression and 46 clrUsed.
    const std::vector<Case> cases = {
        {"shorter than the headers", [](auto& b) { b.resize(40); }, false},
        {"negative width", [](auto& b) { put32(b, 18, static_cast<std::uint32_t>(-4)); }, false},
        {"huge width", [](auto& b) { put32(b, 18, 1u << 30); }, false},
        {"huge picture within limits per side", [](auto& b) { put32(b, 18, 30000); put32(b, 22, 30000); }, false},
        // Found by fuzzing: 30689 x 24672 at 1 bit is 94,740,480 bytes, within
        // the budget, but kept at 24 bits it would be 92,068 * 24672 =
        // 2,271,501,696 bytes.
        {"1-bit picture beyond the budget once kept at 24 bits",
         [](auto& b) { put16(b, 28, 1); put32(b, 18, 30689); put32(b, 22, 24672); }, false},
        {"zero height", [](auto& b) { put32(b, 22, 0); }, false},
        {"unknown depth", [](auto& b) { put16(b, 28, 7); }, false},
        {"core header", [](auto& b) { put32(b, 14, 12); }, false},
        {"clrUsed beyond the depth", [](auto& b) { put32(b, 46, 0xFFFFFFFFu); }, true},
        {"pixels cut short", [](auto& b) { b.resize(54 + 1024 + 5); }, true},
        {"colour table cut short", [](auto& b) { b.resize(54 + 10); }, true},
        {"compressed", [](auto& b) { put32(b, 30, 1); }, true},
    };
    for (const Case& c : cases) {
        auto bytes = makeBmp(6, 4, 8, 3);
        c.damage(bytes);
        DibBitmap b;
        EXPECT_EQ(b.loadMemory(bytes), c.loads) << c.what;
        EXPECT_EQ(b.empty(), !c.loads) << c.what;
        if (c.loads) {
            // Six pixels at 8 bits are padded to a stride of 8, times 4 rows. The size follows the
            // header, even where the file holds fewer pixel bytes.
            EXPECT_EQ(b.pixels.size(), 8u * 4) << c.what;
        }
    }

    // Compressed pixels load as black at the declared size.
    auto rle = makeBmp(6, 4, 24, 3);
    put32(rle, 30, 1);
    DibBitmap b;
    ASSERT_TRUE(b.loadMemory(rle));
    EXPECT_EQ(b.width, 6);
    EXPECT_EQ(std::count(b.pixels.begin(), b.pixels.end(), 0), static_cast<long>(b.pixels.size()));

    // Pixels cut short: what is there, then black.
    auto cut = makeBmp(6, 4, 24, 3);
    // Keeps 27 pixel bytes: the first row with its stride of 20 and 7 bytes of the second. Byte 26
    // is thus the last one from the file and byte 27 the first that must be filled with zero.
    cut.resize(54 + 24 + 3);
    ASSERT_TRUE(b.loadMemory(cut));
    EXPECT_EQ(b.pixels[26], cut[54 + 26]);
    EXPECT_EQ(b.pixels[27], 0);
}

TEST(DibBitmap, TopDownRowsAreTurnedOver) {
    auto bytes = makeBmp(3, 3, 24, 5);
    // A negative height marks a file whose rows run from the top down. The loader stores the
    // height as 3 and the rows bottom-up, as for other files, so code that uses the pixels needs
    // no second case.
    put32(bytes, 22, static_cast<std::uint32_t>(-3));
    DibBitmap b;
    ASSERT_TRUE(b.loadMemory(bytes));
    EXPECT_EQ(b.height, 3);
    // The file's first row is the top row: it goes last in memory.
    EXPECT_TRUE(std::equal(b.pixels.begin() + 24, b.pixels.end(), bytes.begin() + 54));
    // Three pixels take 9 bytes, padded to 12, so the file's last row starts 24 bytes into its
    // pixels and must come first in memory.
    EXPECT_TRUE(std::equal(b.pixels.begin(), b.pixels.begin() + 12, bytes.begin() + 54 + 24));
}

TEST(Surface, LoadingAMissingFileReleasesWhatWasHeld) {
    ScratchFolder folder;
    Surface s;
    s.create(4, 4);
    s.name = "old";
    s.cells = 2;
    platform::GameFiles files;
    // A failed load drops the old picture and its name too, so the caller cannot go on drawing the
    // previous picture by mistake.
    EXPECT_FALSE(s.loadBmp(files, "nothing.bmp"));
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(s.cells, 2);  // release keeps the drawing settings
    // Unlike the release done by a load, reset also puts the drawing settings back to their
    // defaults.
    s.reset();
    EXPECT_EQ(s.cells, 1);
    EXPECT_EQ(s.transMode, TransMode::copy);
    EXPECT_EQ(s.alpha, -1);
}

TEST(Surface, OtherDepthsBecomeTwentyFourBits) {
    struct Case {
        int bits;
        std::vector<std::uint8_t> firstRow;  // the file's bottom row
        std::array<std::uint8_t, 3> pixel1;  // blue, green, red of column 1
    };
    // Below 8 bits the leftmost pixel sits in the highest bits. 0x40 is 0100 0000, so column 1 has
    // index 1; in 0x0F column 1 is the low half. The 16-bit values are little-endian: 0x1F, 0x7C
    // is 0x7C1F. The zeros given for 1 and 4 bits are replaced in the loop.
    const std::vector<Case> cases = {
        {1, {0x40}, {0, 0, 0}},                     // index 1 -> entry 1
        {4, {0x0F}, {0, 0, 0}},                     // index F -> entry 15
        {16, {0, 0, 0x1F, 0x7C}, {255, 0, 255}},  // 5-5-5: blue 31, red 31
        // Blue 16, green 3, red 7 (0x1C70): v * 255 / 31 rounded gives 132,
        // 25, 58 (131.6, 24.7, 57.6), where dropping the fraction gave 131,
        // 24, 57.
        {16, {0, 0, 0x70, 0x1C}, {132, 25, 58}},
        {32, {0, 0, 0, 0, 10, 20, 30, 99}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        auto bytes = makeBmp(2, 1, c.bits, 11);
        // Four bytes for each of 2^bits entries: 8 bytes at 1 bit, 64 at 4 bits. Deeper pictures
        // here have no table, so their pixels start at 54.
        const std::size_t table = c.bits <= 8 ? 4u << c.bits : 0;
        std::fill(bytes.begin() + 54 + table, bytes.end(), 0);
        std::copy(c.firstRow.begin(), c.firstRow.end(), bytes.begin() + 54 + table);
        std::array<std::uint8_t, 3> expect = c.pixel1;
        // The colours come from makeBmp, so the expected ones are read from the file's own table:
        // entry 1 at 54 + 4, entry 15 at 54 + 60.
        if (c.bits == 1) expect = {bytes[58], bytes[59], bytes[60]};
        if (c.bits == 4) expect = {bytes[54 + 60], bytes[54 + 61], bytes[54 + 62]};
        DibBitmap b;
        ASSERT_TRUE(b.loadMemory(bytes)) << c.bits;
        Surface s;
        s.adopt(std::move(b));
        EXPECT_EQ(s.bitCount, 24);
        const std::uint8_t* p = s.pixel(1, 0);
        EXPECT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}), expect) << c.bits;
    }
}

TEST(Surface, FiveBitChannelsBecomeTheNearestEightBitValue) {
    // One pixel for each 5-bit value: blue x, green 31 - x, red x.
    auto bytes = makeBmp(32, 1, 16);
    // Green runs against blue and red, so a channel read from the wrong bits shows up. For x = 1
    // the pixel is 1 + 30 * 32 + 1024 = 1985.
    for (unsigned x = 0; x < 32; ++x) put16(bytes, 54 + 2 * x, x | (31 - x) << 5 | x << 10);
    DibBitmap b;
    ASSERT_TRUE(b.loadMemory(bytes));
    Surface s;
    s.adopt(std::move(b));
    // For 4 the exact value is 32.9, so 33 is expected where truncation would give 32. Both ends
    // stay exact: 0 gives 0 and 31 gives 255.
    const auto nearest = [](unsigned five) { return static_cast<int>(std::lround(five * 255 / 31.0)); };
    for (int x = 0; x < 32; ++x) {
        const std::uint8_t* p = s.pixel(x, 0);
        EXPECT_EQ(p[0], nearest(static_cast<unsigned>(x))) << x;
        EXPECT_EQ(p[1], nearest(31 - static_cast<unsigned>(x))) << x;
        EXPECT_EQ(p[2], nearest(static_cast<unsigned>(x))) << x;
    }
}

TEST(Surface, EightBitPicturesKeepTheirIndicesAndDrawThroughTheTable) {
    DibBitmap b;
    ASSERT_TRUE(b.loadMemory(makeBmp(3, 2, 8, 4, 16)));
    // Taken before the bitmap is moved away. Rows are stored bottom-up, so byte 1 is column 1 of
    // the bottom row, which is pixel(1, 1) in a picture two rows high.
    const std::uint8_t index = b.pixels[1];
    Surface s;
    s.adopt(std::move(b));
    ASSERT_EQ(s.bitCount, 8);
    ASSERT_EQ(s.colorTable.size(), 256u);

    Surface dst;
    dst.create(3, 2);
    copyRect(dst, 0, 0, 3, 2, s, 0, 0);
    const RgbQuad& c = s.colorTable[index];
    EXPECT_EQ(dst.pixel(1, 1)[0], c.blue);  // bottom row is row 1 from the top
    EXPECT_EQ(dst.pixel(1, 1)[2], c.red);

    s.convertTo24();
    EXPECT_EQ(s.bitCount, 24);
    // Converting the picture and drawing it through its table must give the same bytes, so it does
    // not matter which of the two happens first.
    EXPECT_EQ(s.bits, dst.bits);
}

TEST(Surface, FillCopyAndStretchStayInsideBothPictures) {
    Surface s;
    s.create(4, 3);
    s.name = "tag";
    // Clipped to columns 0 to 3, the rectangle covers just row 1, as the bottom edge is exclusive
    // too; rows 0 and 2 must stay black. The fill also clears the surface's name.
    s.fillRect(-5, 1, 100, 2, 0x302010);  // blue 0x30, green 0x20, red 0x10
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(s.pixel(0, 1)[0], 0x30);
    EXPECT_EQ(s.pixel(3, 1)[2], 0x10);
    EXPECT_EQ(s.pixel(3, 0)[0], 0);
    EXPECT_EQ(s.pixel(0, 2)[0], 0);

    Surface src;
    src.create(2, 2);
    // fill takes 0xRRGGBB, while fillRect takes a platform colour with red in the low byte. The
    // same number given to fillRect would be blue.
    src.fill(0xFF0000);  // red
    Surface dst;
    dst.create(3, 3);
    // The source's two columns would land on 2 and 3 and its two rows on -1 and 0, so pixel (2, 0)
    // is the one written.
    copyRect(dst, 2, -1, 5, 5, src, 0, 0);  // clipped to one column, one row... and a half
    EXPECT_EQ(dst.pixel(2, 0)[2], 255);
    EXPECT_EQ(dst.pixel(1, 0)[2], 0);
    EXPECT_EQ(dst.pixel(2, 1)[2], 0);
    copyRect(dst, 0, 0, 3, 3, src, -10, -10);  // nothing overlaps
    EXPECT_EQ(dst.pixel(0, 0)[2], 0);

    Surface big;
    big.create(4, 4);
    Surface checker;
    checker.create(2, 2);
    checker.fillRect(0, 0, 1, 1, 0xFFFFFF);
    // Doubling the size turns each source pixel into a 2x2 block: the white one covers columns and
    // rows 0 to 1, so (1, 1) is white while (2, 1) and (1, 2) already belong to black neighbours.
    stretchRect(big, 0, 0, 4, 4, checker, 0, 0, 2, 2);
    EXPECT_EQ(big.pixel(1, 1)[0], 255);
    EXPECT_EQ(big.pixel(2, 1)[0], 0);
    EXPECT_EQ(big.pixel(1, 2)[0], 0);
    stretchRect(big, -2, -2, 100, 100, checker, 1, 1, 5, 5);  // source beyond its picture: skipped
}

// A fill writes only where the bytes differ, page by page: every byte must
// end as the value whatever mix of pages held it before, and nothing past
// the range may change.
TEST(Surface, ClearBytesSetsEveryByteOfTheRangeAndNoMore) {
    constexpr std::size_t kPage = 4096;
    struct Case {
        const char* what;
        std::size_t offset;  // the range's start in the buffer
        std::size_t n;
        std::uint8_t v;
    };
    // The range from 4095 with 2 * 4096 + 2 bytes takes the last byte of one buffer page, two
    // whole pages and the first byte of a fourth, so both partial ends are exercised.
    const Case cases[] = {
        {"nothing", 5, 0, 7},           {"one byte", 3, 1, 9},
        {"less than a page", 1, 1000, 0}, {"pages and a part", 0, 3 * kPage + 17, 0},
        {"unaligned across pages", 4095, 2 * kPage + 2, 0x80}, {"grey", 100, 5 * kPage, 0x40},
    };
    std::mt19937 rng(17);
    for (const Case& c : cases)
        for (std::size_t shift = 0; shift < 3; ++shift) {
            // The 64 bytes after the range are there to catch a write past its end.
            std::vector<std::uint8_t> buffer(c.offset + c.n + 64);
            // Pages already at the value, pages of noise, pages at the value but
            // one byte; each kind of page at every place in turn.
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                // With shift 1, page 0 is noise, page 1 is the value but for one byte, and page 2
                // is the value throughout; the next shift moves each kind on by one page.
                const std::size_t kind = (i / kPage + shift) % 3;
                // Adds 1 to 255 modulo 256, so a noise byte can never equal the value by chance.
                buffer[i] = kind == 0 ? c.v : static_cast<std::uint8_t>(c.v + 1 + rng() % 255);
                if (kind == 2) buffer[i] = i % kPage == 1234 ? static_cast<std::uint8_t>(c.v + 1) : c.v;
            }
            const std::vector<std::uint8_t> before = buffer;
            clearBytes(buffer.data() + c.offset, c.n, c.v);
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                const bool inside = i >= c.offset && i < c.offset + c.n;
                ASSERT_EQ(buffer[i], inside ? c.v : before[i]) << c.what << ", byte " << i;
            }
            EXPECT_TRUE(allBytesAre(buffer.data() + c.offset, c.n, c.v)) << c.what;
            if (c.n > 0) {
                buffer[c.offset + c.n - 1] ^= 1;
                EXPECT_FALSE(allBytesAre(buffer.data() + c.offset, c.n, c.v)) << c.what << ": the last byte";
                // Flipping the same bit again restores the byte. Otherwise the next check would
                // find the last byte wrong and prove nothing about the first.
                buffer[c.offset + c.n - 1] ^= 1;
                buffer[c.offset] ^= 0x80;
                EXPECT_FALSE(allBytesAre(buffer.data() + c.offset, c.n, c.v)) << c.what << ": the first byte";
            }
        }
}

// Pictures' bytes are zero from their allocation, made at a size or grown
// from nothing; made again at another size, a surface is black throughout.
TEST(Surface, FreshBytesAreZeroAndARemadeSurfaceIsBlack) {
    for (std::size_t n : {std::size_t{1}, std::size_t{4095}, std::size_t{1} << 20}) {
        const PixelBytes made(n);
        EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](std::uint8_t b) { return b == 0; })) << n;
        PixelBytes grown;
        grown.resize(n);
        EXPECT_TRUE(std::all_of(grown.begin(), grown.end(), [](std::uint8_t b) { return b == 0; })) << n;
    }
    Surface s;
    // The size 640x480 comes twice because a surface remade at the same size might keep its old
    // bytes; the grey fill makes such leftovers visible. At 33x7 a row has 99 bytes in a stride of
    // 100, so padding is checked as well.
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{640, 480}, std::pair{800, 600}, std::pair{33, 7}}) {
        if (!s.empty()) s.fill(0x808080);
        s.create(w, h);
        EXPECT_TRUE(std::all_of(s.bits.begin(), s.bits.end(), [](std::uint8_t b) { return b == 0; })) << w << "x" << h;
        s.fill(0x123456);
        s.fill(0);
        EXPECT_TRUE(std::all_of(s.bits.begin(), s.bits.end(), [](std::uint8_t b) { return b == 0; })) << w << "x" << h;
    }
}

TEST(Surface, CellWidth) {
    Surface s;
    s.create(300, 10);
    s.cells = 3;
    EXPECT_EQ(s.cellWidth(), 100);
    // An alpha picture holds its mask in the right half, so the cells share 150 of the 300
    // columns: 150 / 3 = 50. With 7 cells, 21.4 is cut to 21.
    s.transMode = TransMode::alpha;
    EXPECT_EQ(s.cellWidth(), 50);
    s.cells = 7;
    EXPECT_EQ(s.cellWidth(), 21);
}

}  // namespace
}  // namespace velk::picture

namespace velk::picture {
namespace {

TEST(DibBitmap, RandomlyDamagedHeadersLoadOrRefuseWithinBounds) {
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 rng(99);
    const auto good = velk::testing::makeBmp(7, 5, 8, 1, 16);
    for (int round = 0; round < 3000; ++round) {
        auto bytes = good;
        // The first 60 bytes are the 54 of the headers and the start of the colour table. Three
        // hits at most leave the rest intact, so some rounds get past the first checks.
        for (int k = 0; k < 3; ++k) bytes[rng() % 60] = static_cast<std::uint8_t>(rng());
        // The new length runs from 0 to the full size, so the cut may fall in the headers, the
        // table or the pixels, or not happen at all.
        bytes.resize(rng() % (bytes.size() + 1));
        DibBitmap b;
        if (b.loadMemory(bytes)) {
            // Refusing is a valid outcome. A picture that does load must have a buffer matching
            // its own stride and height, since drawing code computes its offsets from those.
            ASSERT_EQ(b.pixels.size(), static_cast<std::size_t>(b.stride) * b.height);
            ASSERT_LE(b.pixels.size(), kMaxPictureBytes);
            Surface s;
            // Takes the damaged picture one step further, as a changed depth field can lead it
            // into the conversion to 24 bits.
            s.adopt(std::move(b));
        }
    }
}

}  // namespace
}  // namespace velk::picture
