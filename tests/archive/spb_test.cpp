// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "archive/codec_support.h"
#include "archive/codecs.h"
#include "tests/support/files.h"

namespace velk::archive {
namespace {

using picture::DibBitmap;
using picture::Surface;
using velk::testing::bitsToBytes;

// A picture from a function of (x, y, plane), y counted from the top.
template <typename F>
Surface makePicture(int w, int h, F value) {
    Surface s;
    s.create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) s.pixel(x, y)[k] = static_cast<std::uint8_t>(value(x, y, k));
    return s;
}

Surface decoded(std::span<const std::uint8_t> stream) {
    DibBitmap b;
    decodeSpb(stream, b);
    Surface s;
    s.adopt(std::move(b));
    return s;
}

TEST(Spb, WorkedLayouts) {
    struct Case {
        const char* what;
        Surface picture;
        const char* bits;
    };
    const std::vector<Case> cases = {
        // 5 x 1: four pixels after the top-left one, one group, no extra
        // codes; constant planes are the first value and one 000 header.
        {"constant planes", makePicture(5, 1, [](int, int, int k) { return 10 * (k + 1); }),
         "0000000000000101 0000000000000001  00001010 000  00010100 000  00011110 000"},
        // 0 to 255 between neighbours: code 509, a raw group; the three
        // codes after the last pixel are 0.
        {"jump forces raw values", makePicture(2, 1, [](int x, int, int k) { return k == 0 && x == 1 ? 255 : 0; }),
         "0000000000000010 0000000000000001  00000000 110 11111111 00000000 00000000 00000000"
         "  00000000 000  00000000 000"},
        // Serpentine: row 0 rightwards from column 1, row 1 leftwards.
        // Blue 0 1 / 3 2 scans as 0, 1, 2, 3: codes 1, 1, 1 and an extra 0.
        {"serpentine small deltas",
         makePicture(2, 2, [](int x, int y, int k) { return k == 0 ? (y == 0 ? x : 3 - x) : 0; }),
         "0000000000000010 0000000000000010  00000000 1110 1 1 1 0  00000000 000  00000000 000"},
        // Deltas up to 4 (codes up to 7) take 3 bits: +4 is code 7, -3 is 6.
        {"three-bit codes", makePicture(4, 1, [](int x, int, int k) { return k == 0 ? (x == 0 ? 0 : x == 1 ? 4 : 1) : 0; }),
         "0000000000000100 0000000000000001  00000000 001 111 110 000 000  00000000 000  00000000 000"},
    };
    for (const Case& c : cases) {
        const auto stream = encodeSpb(c.picture.view());
        EXPECT_EQ(stream, bitsToBytes(c.bits)) << c.what;
        EXPECT_EQ(decoded(stream).bits, c.picture.bits) << c.what;
    }
}

TEST(Spb, RoundTripsAtAwkwardAndLargeSizes) {
    std::mt19937 rng(17);
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1, 1}, Size{1, 2}, Size{1, 7}, Size{2, 1}, Size{2, 3}, Size{3, 3}, Size{5, 1},
                            Size{5, 4}, Size{3, 9}, Size{640, 480}, Size{1023, 17}}) {
        for (int kind = 0; kind < 3; ++kind) {
            // Noise (raw groups), gradients (small codes), flat areas with
            // edges (all header sizes).
            const Surface p = makePicture(size.w, size.h, [&](int x, int y, int k) -> int {
                if (kind == 0) return static_cast<int>(rng() & 0xFF);
                if (kind == 1) return x * (k + 1) + y * 3;
                return ((x / 7 + y / 5) % 3) * 60 + (rng() % 16 == 0 ? static_cast<int>(rng() % 40) : 0);
            });
            const auto stream = encodeSpb(p.view());
            const Surface back = decoded(stream);
            ASSERT_EQ(back.width, size.w);
            ASSERT_EQ(back.height, size.h);
            ASSERT_EQ(back.bits, p.bits) << size.w << "x" << size.h << " kind " << kind;
        }
    }
}

TEST(Spb, DamagedStreamsStayInsideThePicture) {
    const Surface p = makePicture(13, 11, [](int x, int y, int k) { return x * 20 + y * 7 + k; });
    const auto stream = encodeSpb(p.view());

    // Missing bits read as 1: a cut that leaves the least length of the
    // header's size gives a whole picture of that size; a shorter one cannot
    // hold the picture and gives nothing. 13 x 11: 142 scan positions, 36
    // groups, 32 + 3 * (8 + 3 * 36) = 380 bits = 48 bytes.
    ASSERT_EQ(spbLeastBytes(13, 11), 48u);
    for (std::size_t cut : {std::size_t{48}, std::size_t{49}, stream.size() - 1}) {
        DibBitmap b;
        EXPECT_TRUE(decodeSpb(std::span(stream).first(cut), b)) << cut;
        EXPECT_EQ(b.width, 13);
        EXPECT_EQ(b.height, 11);
    }
    for (std::size_t cut : {std::size_t{4}, std::size_t{5}, std::size_t{20}, std::size_t{47}}) {
        DibBitmap b;
        EXPECT_FALSE(decodeSpb(std::span(stream).first(cut), b)) << cut;
        EXPECT_TRUE(b.empty()) << cut;
    }
    // Rows keep their zero padding whatever the stream says.
    std::vector<std::uint8_t> ones(200, 0xFF);
    ones[0] = 0;
    ones[1] = 5;
    ones[2] = 0;
    ones[3] = 3;
    DibBitmap b;
    ASSERT_TRUE(decodeSpb(ones, b));
    for (int y = 0; y < 3; ++y) EXPECT_EQ(b.pixels[static_cast<std::size_t>(y) * b.stride + 15], 0);

    struct Header {
        std::vector<std::uint8_t> bytes;
        bool loads;
    };
    // {0, 1, 0x7F} reads as 1 x 32767 (the missing byte is ones): 8192
    // groups need 32 + 3 * (8 + 3 * 8192) bits = 9223 bytes, not 3. A 1 x 1
    // picture needs 32 + 3 * (8 + 3) bits = 9 bytes.
    const std::vector<std::uint8_t> oneByOne = {0, 1, 0, 1, 0xAA, 0, 0, 0, 0};
    for (const Header& h : {Header{{}, false}, Header{{0, 0, 0, 5}, false}, Header{{0, 5, 0, 0}, false},
                            Header{{0xFF, 0xFF, 0xFF, 0xFF}, false}, Header{{0, 1, 0x7F}, false},
                            Header{oneByOne, true}, Header{{oneByOne.begin(), oneByOne.end() - 1}, false}}) {
        DibBitmap none;
        EXPECT_EQ(decodeSpb(h.bytes, none), h.loads);
        EXPECT_EQ(none.empty(), !h.loads);
    }
}

TEST(Spb, TheLeastLengthIsThatOfAFlatPictureAndBoundsTheHeader) {
    // A picture in one colour is written in exactly the least length; one
    // byte less is refused before anything is allocated.
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1, 1}, Size{1, 6}, Size{2, 2}, Size{5, 3}, Size{13, 11}, Size{64, 33}}) {
        const Surface flat = makePicture(size.w, size.h, [](int, int, int k) { return 40 + k; });
        const auto stream = encodeSpb(flat.view());
        EXPECT_EQ(stream.size(), spbLeastBytes(size.w, size.h)) << size.w << "x" << size.h;
        DibBitmap b;
        EXPECT_TRUE(decodeSpb(stream, b)) << size.w << "x" << size.h;
        EXPECT_FALSE(decodeSpb(std::span(stream).first(stream.size() - 1), b)) << size.w << "x" << size.h;
        EXPECT_TRUE(b.empty());
    }

    // 20039 x 3338 is within the picture budget (60,120 * 3338 = 200,680,560 bytes at 24
    // bits) but needs 66,890,181 scan positions, 16,722,546 groups:
    // 32 + 3 * (8 + 3 * 16,722,546) = 150,502,970 bits = 18,812,872 bytes.
    // 13 KB of stream cannot hold it, from memory or from a stream.
    EXPECT_EQ(spbLeastBytes(20039, 3338), 18'812'872u);
    std::vector<std::uint8_t> wide(13 * 1024, 0);
    wide[0] = 20039 >> 8;
    wide[1] = 20039 & 0xFF;
    wide[2] = 3338 >> 8;
    wide[3] = 3338 & 0xFF;
    DibBitmap b;
    EXPECT_FALSE(decodeSpb(wide, b));
    std::istringstream in(std::string(wide.begin(), wide.end()));
    EXPECT_FALSE(decodeSpb(in, 0xFFFFFFFFu, b));  // a limit beyond the stream does not count
    EXPECT_TRUE(b.empty());
}

TEST(Spb, StreamAndFileVariants) {
    velk::testing::ScratchFolder folder;
    const Surface p = makePicture(7, 5, [](int x, int y, int k) { return x * y + k * 50; });
    auto stream = encodeSpb(p.view());
    velk::testing::writeFile(folder.path() / "Pic.spb", stream);

    DibBitmap b;
    velk::platform::GameFiles files;
    ASSERT_TRUE(loadSpbFile(files, "pic.SPB", b));
    EXPECT_EQ(b.pixels, p.bits);
    EXPECT_FALSE(loadSpbFile(files, "none.spb", b));
    EXPECT_TRUE(b.empty());

    // From an archive stream: only the member's bytes are read.
    std::string bytes = "xx" + std::string(stream.begin(), stream.end()) + std::string(50, '\x55');
    std::istringstream in(bytes);
    in.seekg(2);
    ASSERT_TRUE(decodeSpb(in, stream.size(), b));
    EXPECT_EQ(b.pixels, p.bits);

    // Pictures beyond the format's sizes are not written.
    EXPECT_TRUE(encodeSpb({}).empty());
}

}  // namespace
}  // namespace velk::archive
