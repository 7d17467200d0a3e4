// SPDX-License-Identifier: MIT
// Windows cursor files as colour cursors: .cur and .ico (their first
// picture, 1-, 4-, 8-, 24- or 32-bit with the 1-bit AND mask) and the first
// frame of an animated .ani. PNG-compressed entries are not read.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "engine/graphics/screen_commands.h"

namespace velk::graphics {

namespace {

// Little-endian reads; a position past the end gives 0 instead of failing, so callers' checks on
// the value also catch short files.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return at + 2 <= b.size() ? static_cast<std::uint32_t>(b[at] | b[at + 1] << 8) : 0;
}
// All four bytes are checked first, so a number cut off by the end of the data is 0 and not half a
// value.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return at + 4 <= b.size() ? (u16(b, at) | u16(b, at + 2) << 16) : 0;
}

// One DIB of an icon directory entry: the header's height counts the colour
// picture and the mask together.
std::optional<platform::CursorImage> decodeDib(std::span<const std::uint8_t> dib, int hotX, int hotY) {
    if (dib.size() < 40 || u32(dib, 0) < 40) return std::nullopt;
    const std::size_t headerSize = u32(dib, 0);
    // Read as signed, so a negative size, such as the height of a top-down bitmap, is refused
    // below.
    const auto width = static_cast<std::int32_t>(u32(dib, 4));
    const auto doubled = static_cast<std::int32_t>(u32(dib, 8));
    const std::uint32_t bits = u16(dib, 14);
    if (width <= 0 || width > 256 || doubled <= 1 || doubled > 512) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    // A 32-pixel-high cursor has 64 in its header.
    const int height = doubled / 2;
    // A colour count of 0 in the header means the full palette for the depth, for example 16
    // entries at 4 bits. Deeper pictures are read without a palette.
    std::size_t colours = bits <= 8 ? (u32(dib, 32) ? u32(dib, 32) : 1u << bits) : 0;
    if (colours > 256) return std::nullopt;
    const std::size_t palette = headerSize;
    const std::size_t xorAt = palette + colours * 4;
    // Rows are padded to four bytes: 33 pixels at 1 bit take 8 bytes, 32 pixels at 4 bits take 16.
    const std::size_t xorStride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t andAt = xorAt + xorStride * static_cast<std::size_t>(height);
    const std::size_t andStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    // A mask that is missing or cut short is ignored as a whole, and the picture is still decoded.
    const bool hasMask = andAt + andStride * static_cast<std::size_t>(height) <= dib.size();
    // With this check the palette and all colour rows lie inside the data, so the loops below
    // index them unchecked.
    if (andAt > dib.size()) return std::nullopt;

    platform::CursorImage img;
    img.width = width;
    img.height = height;
    // Keeps the hot spot inside the picture.
    img.hotX = std::min(hotX, width - 1);
    img.hotY = std::min(hotY, height - 1);
    img.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = xorAt + xorStride * static_cast<std::size_t>(height - 1 - y);
        const std::size_t maskRow = andAt + andStride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* out = img.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            std::uint8_t b = 0, g = 0, r = 0, a = 255;
            if (bits <= 8) {
                const std::size_t bitPos = static_cast<std::size_t>(x) * bits;
                const std::uint8_t byte = dib[row + bitPos / 8];
                // The leftmost pixel is in the highest bits. At 4 bits, x = 2 shifts byte 1 by 4
                // for its upper half, and x = 3 shifts it by 0 for the lower.
                const unsigned index = (byte >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
                // An index beyond a shortened palette stays black.
                if (index < colours) {
                    b = dib[palette + index * 4];
                    g = dib[palette + index * 4 + 1];
                    r = dib[palette + index * 4 + 2];
                }
            } else {
                const std::uint8_t* p = dib.data() + row + static_cast<std::size_t>(x) * (bits / 8);
                b = p[0];
                g = p[1];
                r = p[2];
                if (bits == 32) {
                    a = p[3];
                    // Looks at the stored alpha before the mask clears any of it.
                    anyAlpha = anyAlpha || a != 0;
                }
            }
            // A set mask bit makes the pixel transparent, even over a stored alpha.
            if (hasMask && (dib[maskRow + static_cast<std::size_t>(x) / 8] >> (7 - x % 8) & 1)) a = 0;
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = a;
        }
    }
    // A 32-bit picture without any alpha relies on its mask alone.
    if (bits == 32 && !anyAlpha)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // This needs a second pass because only the whole picture shows whether any alpha
                // was stored.
                const std::size_t maskRow = andAt + andStride * static_cast<std::size_t>(height - 1 - y);
                const bool clear = hasMask && (dib[maskRow + static_cast<std::size_t>(x) / 8] >> (7 - x % 8) & 1);
                img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3] =
                    clear ? 0 : 255;
            }
    return img;
}

std::optional<platform::CursorImage> decodeIconDirectory(std::span<const std::uint8_t> b) {
    // 22 bytes are the 6-byte header and one 16-byte entry. Type 1 is an icon, type 2 a cursor.
    if (b.size() < 22 || u16(b, 0) != 0 || (u16(b, 2) != 1 && u16(b, 2) != 2) || u16(b, 4) == 0) return std::nullopt;
    const bool cursor = u16(b, 2) == 2;
    const std::size_t size = u32(b, 14), offset = u32(b, 18);
    // The offset is checked first so that the subtraction cannot wrap around.
    if (offset >= b.size() || size > b.size() - offset) return std::nullopt;
    // Only cursors keep a hot spot in these two fields; an icon gets 0, 0.
    return decodeDib(b.subspan(offset, size), cursor ? static_cast<int>(u16(b, 10)) : 0,
                     cursor ? static_cast<int>(u16(b, 12)) : 0);
}

// The first "icon" chunk of an animated cursor's RIFF form.
std::optional<platform::CursorImage> decodeAnimated(std::span<const std::uint8_t> b) {
    // Skips "RIFF", the form's size and "ACON".
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::size_t size = u32(b, at + 4);
        // Lists are entered rather than skipped, since the frames lie inside one. Their chunks are
        // then walked like those at the top level.
        if (std::memcmp(b.data() + at, "LIST", 4) == 0) {
            at += 12;  // into the list: id, size, list type
            continue;
        }
        // The loop condition guarantees the 8 header bytes, so the subtraction cannot wrap.
        if (size > b.size() - at - 8) return std::nullopt;
        if (std::memcmp(b.data() + at, "icon", 4) == 0) return decodeIconDirectory(b.subspan(at + 8, size));
        // Chunks are padded to an even length: one of 5 bytes advances by 14.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace

// Goes by the content and not by a file extension. Whatever is not a RIFF "ACON" form is tried as
// an icon directory, which returns nullopt if its header does not fit.
std::optional<platform::CursorImage> decodeCursorFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "ACON", 4) == 0)
        return decodeAnimated(bytes);
    return decodeIconDirectory(bytes);
}

}  // namespace velk::graphics
