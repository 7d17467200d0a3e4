// SPDX-License-Identifier: MIT
// What a backend keeps of a presented picture: an exact copy, and the box
// around what changed since the last one (the window uploads only that).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace velk::platform {
namespace {

// A bottom-up 24-bit picture; 10x6 with rows padded to 32 bytes.
struct Picture {
    int width = 10;
    int height = 6;
    int stride = 32;
    std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(32 * 6, 0x20);
    PictureView view() const { return {bits.data(), width, height, stride}; }
    // Client coordinates: row 0 is the top, the last row in memory.
    std::uint8_t* pixel(int x, int y) { return bits.data() + (height - 1 - y) * stride + x * 3; }
};

bool sameRows(const PictureView& a, const PictureView& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.bits + y * a.stride, b.bits + y * b.stride, static_cast<std::size_t>(a.width) * 3) != 0)
            return false;
    return true;
}

TEST(PresentedPicture, UpdateKeepsTheWholePictureAndBoxesWhatChanged) {
    struct Change {
        int x, y, channel;  // one byte of one pixel; x -1: nothing
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        PictureArea expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"top-left pixel, blue", {{0, 0, 0}}, {0, 0, 1, 1}},
        {"bottom-right pixel, red", {{9, 5, 2}}, {9, 5, 1, 1}},
        {"two corners", {{1, 4, 1}, {7, 2, 0}}, {1, 2, 7, 3}},
        {"a whole row", {{0, 3, 0}, {9, 3, 2}}, {0, 3, 10, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        PresentedPicture kept;
        PictureArea changed;
        ASSERT_TRUE(kept.update(p.view(), changed));
        EXPECT_EQ(changed.width, 10) << "a first picture changes all";
        EXPECT_EQ(changed.height, 6);
        for (const Change& ch : c.changes) p.pixel(ch.x, ch.y)[ch.channel] ^= 0xFF;
        ASSERT_TRUE(kept.update(p.view(), changed));
        EXPECT_EQ(changed.x, c.expected.x);
        EXPECT_EQ(changed.y, c.expected.y);
        EXPECT_EQ(changed.width, c.expected.width);
        EXPECT_EQ(changed.height, c.expected.height);
        EXPECT_TRUE(sameRows(kept.view(), p.view()));
    }
}

TEST(PresentedPicture, ANewSizeChangesAllAndABadPictureIsIgnored) {
    Picture p;
    PresentedPicture kept;
    PictureArea changed;
    ASSERT_TRUE(kept.update(p.view(), changed));
    Picture wide;
    wide.width = 12;
    wide.stride = 36;
    wide.bits.assign(36 * 6, 0x20);
    ASSERT_TRUE(kept.update(wide.view(), changed));
    EXPECT_EQ(changed.x, 0);
    EXPECT_EQ(changed.y, 0);
    EXPECT_EQ(changed.width, 12);
    EXPECT_EQ(changed.height, 6);
    // A stride shorter than a row: ignored, the last picture kept.
    const PictureView bad{wide.bits.data(), 12, 6, 30};
    EXPECT_FALSE(kept.update(bad, changed));
    EXPECT_TRUE(changed.empty());
    EXPECT_TRUE(sameRows(kept.view(), wide.view()));
}

// The engine names the area it redrew (a page clear names the whole text
// window); only what changed inside it is taken, and nothing outside it.
TEST(PresentedPicture, UpdateAreaTakesWhatChangedInsideTheArea) {
    struct Change {
        int x, y, channel;
    };
    struct Case {
        const char* name;
        PictureArea area;
        std::vector<Change> changes;
        PictureArea expected;
    };
    const Case cases[] = {
        {"nothing changed", {0, 0, 10, 6}, {}, {}},
        {"one pixel in the whole picture", {0, 0, 10, 6}, {{4, 2, 1}}, {4, 2, 1, 1}},
        {"two pixels in a part", {1, 1, 8, 4}, {{2, 1, 0}, {6, 3, 2}}, {2, 1, 5, 3}},
        {"a change outside the area", {0, 0, 5, 6}, {{7, 2, 0}}, {}},
        {"inside and outside", {0, 0, 5, 3}, {{4, 2, 2}, {8, 5, 0}}, {4, 2, 1, 1}},
        {"the area's corners", {2, 1, 6, 4}, {{2, 1, 0}, {7, 4, 2}}, {2, 1, 6, 4}},
        {"an area past the picture", {8, 4, 10, 10}, {{9, 5, 1}}, {9, 5, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        PresentedPicture kept;
        PictureArea taken;
        ASSERT_TRUE(kept.update(p.view(), taken));
        const Picture before = p;
        for (const Change& ch : c.changes) p.pixel(ch.x, ch.y)[ch.channel] ^= 0xFF;
        ASSERT_TRUE(kept.updateArea(p.view(), c.area, taken));
        EXPECT_EQ(taken.x, c.expected.x);
        EXPECT_EQ(taken.y, c.expected.y);
        EXPECT_EQ(taken.width, c.expected.width);
        EXPECT_EQ(taken.height, c.expected.height);
        // Inside the area the copy is the new picture, outside it the old one.
        Picture want = before;
        for (int y = std::max(c.area.y, 0); y < std::min(c.area.y + c.area.height, p.height); ++y)
            for (int x = std::max(c.area.x, 0); x < std::min(c.area.x + c.area.width, p.width); ++x)
                std::memcpy(want.pixel(x, y), p.pixel(x, y), 3);
        EXPECT_TRUE(sameRows(kept.view(), want.view()));
    }
}

TEST(PresentedPicture, UniteHoldsBothAndIgnoresEmpty) {
    const PictureArea a{2, 3, 4, 5};
    const PictureArea b{10, 1, 2, 2};
    const PictureArea u = a.unite(b);
    EXPECT_EQ(u.x, 2);
    EXPECT_EQ(u.y, 1);
    EXPECT_EQ(u.width, 10);   // 2 to 12
    EXPECT_EQ(u.height, 7);   // 1 to 8
    for (const PictureArea& kept : {a.unite({}), PictureArea{}.unite(a)}) {
        EXPECT_EQ(kept.x, a.x);
        EXPECT_EQ(kept.y, a.y);
        EXPECT_EQ(kept.width, a.width);
        EXPECT_EQ(kept.height, a.height);
    }
}

}  // namespace
}  // namespace velk::platform
