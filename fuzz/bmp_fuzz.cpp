// SPDX-License-Identifier: MIT
// BMP files as the loader reads them: headers, colour tables and rows of
// every depth, then the expansion to the two layouts the engine draws, a
// copy through the colour table and a round trip through the writer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "picture/surface.h"

namespace {

// Pictures up to 256 x 256 make the round trip whole; larger ones give
// their corner of that size.
constexpr int kRoundTripSide = 256;
constexpr int kRoundTripPixels = kRoundTripSide * kRoundTripSide;

// The top-left corner of `picture` (first rows in memory, bottom-up), at its
// depth and with its colour table.
const velk::picture::Surface& corner(const velk::picture::Surface& picture) {
    static velk::picture::Surface out;  // kept: made anew for every input
    velk::picture::DibBitmap bitmap;
    const int w = std::min(picture.width, kRoundTripSide);
    const int h = std::min(picture.height, kRoundTripSide);
    bitmap.create(w, h, picture.bitCount);
    if (bitmap.empty()) std::abort();
    const std::size_t rowBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(picture.bitCount / 8);
    for (int y = 0; y < h; ++y)
        std::copy_n(picture.bits.begin() + static_cast<std::ptrdiff_t>(y) * picture.stride, rowBytes,
                    bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.stride);
    if (picture.bitCount == 8)
        std::copy_n(picture.colorTable.begin(), std::min(picture.colorTable.size(), bitmap.colorTable.size()),
                    bitmap.colorTable.begin());
    out.adopt(std::move(bitmap));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velk::picture::DibBitmap;
    using velk::picture::Surface;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)velk::picture::bmpLeastCompleteBytes(bytes);
    DibBitmap bitmap;
    if (!bitmap.loadMemory(bytes)) return 0;
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.stride) * static_cast<std::size_t>(bitmap.height) ||
        bitmap.pixels.size() > velk::picture::kMaxPictureBytes)
        std::abort();
    Surface picture;
    picture.adopt(std::move(bitmap));
    if (picture.empty()) std::abort();

    Surface canvas;
    canvas.create(16, 16);
    velk::picture::copyRect(canvas, -3, -2, 20, 20, picture, 1, 1);
    velk::picture::stretchRect(canvas, 0, 0, 16, 16, picture, 0, 0, picture.width, picture.height);

    // What the writer writes reads back the same. A large picture makes the
    // round trip on its top-left corner, at its depth and with its colours:
    // the writer takes the same way for any size, and writing, reading and
    // comparing up to 256 MB again only costs the fuzzer its speed.
    const Surface& sample = picture.width * picture.height <= kRoundTripPixels ? picture : corner(picture);
    DibBitmap again;
    std::vector<std::uint8_t> file = sample.toBitmap().encode();
    if (!again.loadMemory(file)) std::abort();
    Surface back;
    back.adopt(std::move(again));
    if (back.bits != sample.bits || back.colorTable.size() != sample.colorTable.size()) std::abort();
    for (std::size_t i = 0; i < back.colorTable.size(); ++i) {
        // The writer leaves the reserved byte of a colour zero.
        const velk::picture::RgbQuad& a = back.colorTable[i];
        const velk::picture::RgbQuad& b = sample.colorTable[i];
        if (a.blue != b.blue || a.green != b.green || a.red != b.red) std::abort();
    }
    return 0;
}
