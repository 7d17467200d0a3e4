// SPDX-License-Identifier: MIT
// Cursor files (.cur, .ico, .ani) as the custom cursor command reads them.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/graphics/screen_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<velk::platform::CursorImage> image =
        velk::graphics::decodeCursorFile(std::span<const std::uint8_t>(data, size));
    if (!image) return 0;
    // Width and height are tested before the product, so a negative size aborts by itself instead
    // of turning into a huge size_t; the pixels must then be exactly four bytes each, with no row
    // padding.
    if (image->width <= 0 || image->height <= 0 ||
        image->rgba.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4 ||
        image->hotX >= image->width || image->hotY >= image->height)
        std::abort();
    return 0;
}
