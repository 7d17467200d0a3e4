// SPDX-License-Identifier: MIT
#pragma once
// Windows cursor files built byte by byte for the tests.
#include <cstdint>
#include <string>
#include <vector>

namespace velk::effects::testing {

struct CursorBytes {
    std::string bytes;
    void u16(unsigned v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8 & 0xFF);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
};

// A .cur (or .ico with `icon`) of one w x h picture: `bits` 32 (pixels as
// 0xAARRGGBB) or 1 (pixels as palette indices 0/1, palette black and white),
// with the AND mask (1 = clear); rows given top first.
inline std::string cursorFile(int w, int h, int bits, const std::vector<std::uint32_t>& pixels,
                              const std::vector<int>& andMask, int hotX, int hotY, bool icon = false) {
    CursorBytes picture;
    // The height field is doubled because the colour rows and the AND mask rows count as one
    // bitmap: a 2 x 2 picture says 4.
    for (std::uint32_t v : {40u, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(2 * h)}) picture.u32(v);
    picture.u16(1);
    picture.u16(static_cast<unsigned>(bits));
    for (int i = 0; i < 6; ++i) picture.u32(0);
    if (bits == 1) {
        picture.u32(0x000000);
        picture.u32(0xFFFFFF);
    }
    const auto packBits = [&](const std::vector<std::uint32_t>& values, int row) {
        // Mask and 1-bit rows are padded to 4 bytes: w = 3 gives 34 / 32 * 4 = 4, w = 33 gives 8.
        const int stride = (w + 31) / 32 * 4;
        std::string out(static_cast<std::size_t>(stride), '\0');
        for (int x = 0; x < w; ++x)
            if (values[static_cast<std::size_t>(row * w + x)]) out[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        return out;
    };
    for (int y = h - 1; y >= 0; --y) {
        if (bits == 32)
            for (int x = 0; x < w; ++x) picture.u32(pixels[static_cast<std::size_t>(y * w + x)]);
        else
            picture.bytes += packBits(pixels, y);
    }
    const std::vector<std::uint32_t> mask(andMask.begin(), andMask.end());
    for (int y = h - 1; y >= 0; --y) picture.bytes += packBits(mask, y);

    CursorBytes file;
    file.u16(0);
    file.u16(icon ? 1 : 2);
    file.u16(1);
    file.bytes += static_cast<char>(w);
    file.bytes += static_cast<char>(h);
    file.u16(0);
    file.u16(static_cast<unsigned>(hotX));
    file.u16(static_cast<unsigned>(hotY));
    file.u32(static_cast<std::uint32_t>(picture.bytes.size()));
    // The picture starts after the 6-byte header and its one 16-byte entry, 6 + 16 = 22.
    file.u32(22);
    return file.bytes + picture.bytes;
}

// An animated cursor whose frames are the given cursor files.
inline std::string animatedCursor(const std::vector<std::string>& frames) {
    CursorBytes anih;
    for (int i = 0; i < 9; ++i) anih.u32(i == 0 ? 36 : 0);
    CursorBytes list;
    list.bytes = "fram";
    for (const std::string& f : frames) {
        list.bytes += "icon";
        list.u32(static_cast<std::uint32_t>(f.size()));
        list.bytes += f;
        // The padding byte keeps the next chunk on an even offset; the frame's own size leaves it
        // out, the LIST size includes it.
        if (f.size() % 2) list.bytes += '\0';
    }
    CursorBytes body;
    body.bytes = "ACON";
    body.bytes += "anih";
    body.u32(36);
    body.bytes += anih.bytes;
    body.bytes += "LIST";
    body.u32(static_cast<std::uint32_t>(list.bytes.size()));
    body.bytes += list.bytes;
    CursorBytes file;
    file.bytes = "RIFF";
    file.u32(static_cast<std::uint32_t>(body.bytes.size()));
    return file.bytes + body.bytes;
}

}  // namespace velk::effects::testing
