// SPDX-License-Identifier: MIT
// The window's upload of a row: every length around the 16-pixel blocks,
// each pixel 0xFF, red, green, blue from its blue-green-red bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/pixel_upload.h"

namespace velk::platform {
namespace {

TEST(PixelUpload, EveryLengthGivesEachPixelItsOwnBytes) {
    std::mt19937 rng(3);
    for (int pixels = 0; pixels <= 100; ++pixels) {
        // The row's bytes and nothing past them: a read beyond shows under
        // the address sanitizer.
        std::vector<std::uint8_t> bgr(static_cast<std::size_t>(pixels) * 3);
        for (auto& b : bgr) b = static_cast<std::uint8_t>(rng());
        // One pixel more than the row, which must stay as it was.
        std::vector<std::uint32_t> xrgb(static_cast<std::size_t>(pixels) + 1, 0x12345678u);
        bgrToXrgb(bgr.data(), xrgb.data(), pixels);
        for (int x = 0; x < pixels; ++x) {
            const std::uint8_t* p = bgr.data() + 3 * x;
            const std::uint32_t want = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            ASSERT_EQ(xrgb[static_cast<std::size_t>(x)], want) << pixels << " pixels, pixel " << x;
        }
        EXPECT_EQ(xrgb.back(), 0x12345678u) << pixels << " pixels";
    }
}

}  // namespace
}  // namespace velk::platform
