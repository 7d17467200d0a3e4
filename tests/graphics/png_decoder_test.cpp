// SPDX-License-Identifier: MIT
// PNG decoding against the tests' own writer: every colour type, bit depth
// and interlace, compared pixel by pixel with the samples the file was made
// from, transparency composed over black as the loader always composed it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "engine/graphics/image_decoders.h"
#include "tests/graphics/png_writer.h"

namespace velk::graphics::testing {
namespace {

using picture::DibBitmap;

struct Rgb8 {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb8& c) { return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

// A picture of random samples. Alpha samples are 0, full or anything, a third
// each, so that all three ways of composing are met. With `transparent`, a
// tRNS chunk: for a palette, alpha for the first entries (the others stay
// opaque); for grey and RGB, the colour of the picture's first pixel, which a
// quarter of the pixels then share.
PngPicture randomPicture(PngColour colour, int depth, bool transparent, bool interlaced, int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    PngPicture p{colour, depth, w, h, interlaced, {}, {}, {}};
    const int channels = pngChannels(colour);
    const unsigned top = (1u << depth) - 1;
    const bool alpha = colour == PngColour::greyAlpha || colour == PngColour::rgba;
    if (colour == PngColour::palette) {
        for (unsigned i = 0; i <= top; ++i)
            p.palette.push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())});
        if (transparent)
            for (unsigned i = 0; i < (top + 1) / 2 + 1 && i <= top; ++i)
                p.trns.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 0 : rng()));
    }
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < channels; ++c) {
            unsigned v = rng() & top;
            if (alpha && c == channels - 1) v = rng() % 3 == 0 ? 0 : rng() % 2 ? top : v;
            p.samples.push_back(static_cast<std::uint16_t>(v));
        }
    if (transparent && colour != PngColour::palette) {
        for (int i = 0; i < w * h; ++i)
            if (rng() % 4 == 0)
                for (int c = 0; c < channels; ++c) p.samples[i * channels + c] = p.samples[c];
        for (int c = 0; c < channels; ++c) {
            p.trns.push_back(static_cast<std::uint8_t>(p.samples[c] >> 8));
            p.trns.push_back(static_cast<std::uint8_t>(p.samples[c]));
        }
    }
    return p;
}

// Colours of a file without gAMA are encoded with the power 0.45455 (1/2.2
// to five places); transparency is composed over black in linear light and
// each step rounded to 8 bits: into linear light with the inverse power
// (2.19998), c * a / 255, and back.
int toLinear(int c) { return c == 0 || c == 255 ? c : static_cast<int>(std::floor(255 * std::pow(c / 255.0, 2.19998) + 0.5)); }
int fromLinear(int w) { return w == 0 || w == 255 ? w : static_cast<int>(std::floor(255 * std::pow(w / 255.0, 0.45455) + 0.5)); }
int overBlack(int c, int a) {
    if (a == 255 || a == 0) return a == 255 ? c : 0;
    return fromLinear(static_cast<int>(std::lround(toLinear(c) * a / 255.0)));  // never halfway: 255 is odd
}

// The pixel from the samples the file was made from: each sample as a
// fraction of its depth's full scale, rounded to 8 bits (16-bit samples too:
// a 16-bit file gives what the same picture at 8 bits gives), then composed.
Rgb8 expectedPixel(const PngPicture& p, int x, int y) {
    const int channels = pngChannels(p.colour);
    const double top = static_cast<double>((1u << p.depth) - 1);
    const std::uint16_t* s = p.samples.data() + (static_cast<std::size_t>(y) * p.width + x) * channels;
    const auto eightBits = [top](unsigned v) { return static_cast<int>(std::lround(v / top * 255)); };
    int rgb[3] = {};
    int alpha = 255;
    switch (p.colour) {
        case PngColour::palette: {
            const auto& entry = p.palette[s[0]];
            for (int c = 0; c < 3; ++c) rgb[c] = entry[c];
            if (s[0] < p.trns.size()) alpha = p.trns[s[0]];
            break;
        }
        case PngColour::grey:
        case PngColour::greyAlpha:
            rgb[0] = rgb[1] = rgb[2] = eightBits(s[0]);
            if (p.colour == PngColour::greyAlpha) alpha = eightBits(s[1]);
            break;
        case PngColour::rgb:
        case PngColour::rgba:
            for (int c = 0; c < 3; ++c) rgb[c] = eightBits(s[c]);
            if (p.colour == PngColour::rgba) alpha = eightBits(s[3]);
            break;
    }
    if (!p.trns.empty() && p.colour != PngColour::palette) {
        bool same = true;
        for (int c = 0; c < channels; ++c) same = same && s[c] == (p.trns[2 * c] << 8 | p.trns[2 * c + 1]);
        if (same) alpha = 0;
    }
    return {overBlack(rgb[0], alpha), overBlack(rgb[1], alpha), overBlack(rgb[2], alpha)};
}

Rgb8 decodedPixel(const DibBitmap& b, int x, int y) {
    const std::uint8_t* p = b.pixels.data() + static_cast<std::size_t>(b.height - 1 - y) * b.stride + x * 3;
    return {p[2], p[1], p[0]};
}

struct Format {
    PngColour colour;
    int depth;
    bool transparent;
};

TEST(PngDecoding, EveryColourTypeDepthAndInterlaceGivesItsSamples) {
    const Format formats[] = {
        {PngColour::grey, 1, false},      {PngColour::grey, 2, false},      {PngColour::grey, 4, false},
        {PngColour::grey, 8, false},      {PngColour::grey, 16, false},     {PngColour::grey, 8, true},
        {PngColour::grey, 16, true},      {PngColour::rgb, 8, false},       {PngColour::rgb, 16, false},
        {PngColour::rgb, 8, true},        {PngColour::rgb, 16, true},       {PngColour::palette, 1, false},
        {PngColour::palette, 2, false},   {PngColour::palette, 4, false},   {PngColour::palette, 8, false},
        {PngColour::palette, 2, true},    {PngColour::palette, 8, true},    {PngColour::greyAlpha, 8, false},
        {PngColour::greyAlpha, 16, false}, {PngColour::rgba, 8, false},     {PngColour::rgba, 16, false},
    };
    // Odd sizes leave Adam7 passes of every shape, empty ones included (a
    // picture 1 pixel wide has no pixel in passes 2, 4 and 6).
    const std::pair<int, int> sizes[] = {{13, 11}, {1, 1}, {1, 9}, {9, 2}, {33, 17}};
    unsigned seed = 1;
    for (const Format& f : formats)
        for (const bool interlaced : {false, true})
            for (const auto& [w, h] : sizes) {
                std::ostringstream what;
                what << "colour type " << static_cast<int>(f.colour) << ", " << f.depth << " bits"
                     << (f.transparent ? ", tRNS" : "") << (interlaced ? ", interlaced " : ", ") << w << "x" << h;
                SCOPED_TRACE(what.str());
                const PngPicture p = randomPicture(f.colour, f.depth, f.transparent, interlaced, w, h, seed++);
                DibBitmap b;
                ASSERT_TRUE(decodePng(pngFile(p), b));
                ASSERT_EQ(std::make_tuple(b.width, b.height, b.bitCount), std::make_tuple(w, h, 24));
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (decodedPixel(b, x, y) != expectedPixel(p, x, y) && ++wrong <= 3)
                            ADD_FAILURE() << x << "," << y << " is " << decodedPixel(b, x, y) << ", want "
                                          << expectedPixel(p, x, y);
                EXPECT_EQ(wrong, 0);
            }
}

// The bytes of a literal, inner zero bytes included, the final one not.
template <std::size_t N>
std::vector<std::uint8_t> bytesOf(const char (&s)[N]) {
    return {s, s + N - 1};
}

TEST(PngDecoding, AncillaryChunksAreSkippedUnread) {
    const PngPicture p = randomPicture(PngColour::rgba, 8, false, false, 13, 11, 7);
    DibBitmap plain;
    ASSERT_TRUE(decodePng(pngFile(p), plain));

    // A gAMA of 1.0 would change every colour and sRGB, iCCP would bring
    // colour management; the text would take memory (the zTXt inflates to
    // 16 MiB, twice libpng's chunk limit). None of it is read.
    std::vector<std::uint8_t> ztxt = bytesOf("Comment\0\0");
    const std::vector<std::uint8_t> inflated = deflate(std::vector<std::uint8_t>(16u << 20, 'z'));
    ztxt.insert(ztxt.end(), inflated.begin(), inflated.end());
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks = {
        {"gAMA", {0, 1, 0x86, 0xA0}},  // 100000: gamma 1.0
        {"sRGB", {0}},
        {"iCCP", bytesOf("profile\0\0not a deflate stream")},
        {"tEXt", bytesOf("Title\0hostile")},
        {"zTXt", ztxt},
        {"iTXt", bytesOf("Title\0\0\0ja\0\0x")},
        {"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}},
        {"vpAg", {1, 2, 3}},  // unknown, safe to copy
    };
    for (const auto& chunk : chunks) {
        DibBitmap b;
        ASSERT_TRUE(decodePng(pngFile(p, {chunk}), b)) << chunk.first;
        EXPECT_TRUE(b.pixels == plain.pixels) << chunk.first;
    }
    DibBitmap all;
    ASSERT_TRUE(decodePng(pngFile(p, chunks), all));
    EXPECT_TRUE(all.pixels == plain.pixels);
}

TEST(PngDecoding, DamagedFilesGiveNothing) {
    const std::vector<std::uint8_t> good = pngFile(randomPicture(PngColour::rgb, 8, false, true, 33, 17, 9));
    const std::size_t idat = 8 + 25;  // signature, then the 25 bytes of IHDR
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> badCrc = good;
    badCrc[idat + 20] ^= 0x40;  // inside the image data: its checksum fails
    const PngPicture tiny = randomPicture(PngColour::grey, 8, false, false, 2, 2, 3);
    const Case cases[] = {
        {"cut in the image data", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat + 30)}},
        {"image data checksum", badCrc},
        {"unknown critical chunk", pngFile(tiny, {{"CRIT", {1}}})},
        {"no signature", {good.begin() + 8, good.end()}},
        {"palette picture without a palette", [] {
             PngPicture p = randomPicture(PngColour::palette, 4, false, false, 3, 3, 5);
             p.palette.clear();
             return pngFile(p);
         }()},
    };
    for (const Case& c : cases) {
        DibBitmap b;
        EXPECT_FALSE(decodePng(c.bytes, b)) << c.what;
        EXPECT_TRUE(b.empty()) << c.what;
    }
}

}  // namespace
}  // namespace velk::graphics::testing
