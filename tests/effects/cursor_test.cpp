// SPDX-License-Identifier: MIT
// Cursor files as colour cursors: the pixels, the transparency from the
// alpha bytes or the AND mask, the hot spot, and damaged files.
#include <gtest/gtest.h>

#include "engine/graphics/screen_commands.h"
#include "tests/effects/cursor_files.h"

using velk::graphics::decodeCursorFile;
using namespace velk::effects::testing;

namespace {

std::optional<velk::platform::CursorImage> decode(const std::string& file) {
    return decodeCursorFile(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
}

std::vector<std::uint8_t> rgbaOf(const std::vector<std::uint32_t>& argb) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : argb)
        for (int shift : {16, 8, 0, 24}) out.push_back(static_cast<std::uint8_t>(v >> shift));
    return out;
}

TEST(CursorFile, ColourPicturesKeepTheirPixelsAndHotSpot) {
    // Top row: opaque blue-ish, half-transparent red; bottom row: clear.
    const auto file = cursorFile(2, 2, 32, {0xFF102030u, 0x80FF0000u, 0x00000000u, 0x00000000u}, {0, 0, 1, 1}, 1, 0);
    const auto img = decode(file);
    ASSERT_TRUE(img);
    EXPECT_EQ(std::make_tuple(img->width, img->height, img->hotX, img->hotY), std::make_tuple(2, 2, 1, 0));
    EXPECT_EQ(img->rgba, rgbaOf({0xFF102030u, 0x80FF0000u, 0, 0}));
}

TEST(CursorFile, MonochromeAndAlphalessPicturesUseTheAndMask) {
    // 1-bit: white where the index is 1, clear where the mask bit is set.
    const auto mono = decode(cursorFile(3, 1, 1, {1, 0, 1}, {0, 0, 1}, 0, 0));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->rgba, rgbaOf({0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu}));
    // 32-bit without any alpha byte: the mask decides.
    const auto flat = decode(cursorFile(2, 1, 32, {0x00ABCDEFu, 0x00ABCDEFu}, {1, 0}, 0, 0));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->rgba, rgbaOf({0x00ABCDEFu, 0xFFABCDEFu}));
    // An icon has no hot spot.
    const auto icon = decode(cursorFile(1, 1, 32, {0xFF010203u}, {0}, 5, 5, true));
    ASSERT_TRUE(icon);
    EXPECT_EQ(std::make_pair(icon->hotX, icon->hotY), std::make_pair(0, 0));
}

TEST(CursorFile, AnimatedCursorsGiveTheirFirstFrame) {
    const auto first = cursorFile(1, 1, 32, {0xFF0000FFu}, {0}, 0, 0);
    const auto second = cursorFile(1, 1, 32, {0xFFFF0000u}, {0}, 0, 0);
    const auto img = decode(animatedCursor({first, second}));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->rgba, rgbaOf({0xFF0000FFu}));
}

TEST(CursorFile, DamagedFilesGiveNothing) {
    const auto good = cursorFile(2, 2, 32, {1, 2, 3, 4}, {0, 0, 0, 0}, 0, 0);
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{21}, std::size_t{30}, std::size_t{61}})
        EXPECT_FALSE(decode(good.substr(0, cut))) << cut;
    std::string wrongOffset = good;
    wrongOffset[18] = '\x7F';
    EXPECT_FALSE(decode(wrongOffset));
    EXPECT_FALSE(decode(animatedCursor({})));
    EXPECT_FALSE(decode(std::string("RIFF\x04\0\0\0ACON", 12)));
}

}  // namespace
