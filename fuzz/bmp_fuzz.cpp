// BMP files as the loader reads them: headers, colour tables and rows of
// every depth, then the expansion to the two layouts the engine draws, a
// copy through the colour table and a round trip through the writer.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "picture/surface.h"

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

    // What the writer writes reads back the same.
    DibBitmap again;
    std::vector<std::uint8_t> file = picture.toBitmap().encode();
    if (!again.loadMemory(file)) std::abort();
    Surface back;
    back.adopt(std::move(again));
    if (back.bits != picture.bits || back.colorTable.size() != picture.colorTable.size()) std::abort();
    for (std::size_t i = 0; i < back.colorTable.size(); ++i) {
        // The writer leaves the reserved byte of a colour zero.
        const velk::picture::RgbQuad& a = back.colorTable[i];
        const velk::picture::RgbQuad& b = picture.colorTable[i];
        if (a.blue != b.blue || a.green != b.green || a.red != b.red) std::abort();
    }
    return 0;
}
