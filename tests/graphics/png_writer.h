// SPDX-License-Identifier: MIT
#pragma once
// A PNG writer of the tests' own, independent of the decoder: any colour type,
// bit depth and interlace, every row filter, extra chunks placed where asked,
// and chunks with any declared length for damaged files. zlib does the
// deflating and the checksums.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace velk::graphics::testing {

enum class PngColour : std::uint8_t { grey = 0, rgb = 2, palette = 3, greyAlpha = 4, rgba = 6 };

inline int pngChannels(PngColour c) {
    switch (c) {
        case PngColour::grey: return 1;
        case PngColour::rgb: return 3;
        case PngColour::palette: return 1;
        case PngColour::greyAlpha: return 2;
        case PngColour::rgba: return 4;
    }
    return 0;
}

// The picture as samples: `samples[(y * width + x) * channels + c]`, each below
// 2^depth (palette: the index).
struct PngPicture {
    PngColour colour = PngColour::rgb;
    int depth = 8;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    std::vector<std::uint16_t> samples;
    std::vector<std::array<std::uint8_t, 3>> palette;  // PLTE, for palette pictures
    std::vector<std::uint8_t> trns;                     // the tRNS chunk's data, when not empty
};

inline void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// A chunk: its length, type, data and CRC. `declaredLength` replaces the
// real length in the header when given (a damaged file).
inline void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data,
                     std::int64_t declaredLength = -1) {
    putBig32(out, static_cast<std::uint32_t>(declaredLength >= 0 ? declaredLength : static_cast<std::int64_t>(data.size())));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

inline std::vector<std::uint8_t> pngHeader(int width, int height, int depth, PngColour colour, bool interlaced) {
    std::vector<std::uint8_t> ihdr;
    putBig32(ihdr, static_cast<std::uint32_t>(width));
    putBig32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colour), 0, 0,
                             static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    return ihdr;
}

inline std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) std::abort();
    out.resize(size);
    return out;
}

namespace png_detail {

inline int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The packed row of `count` pixels from (x0, y) stepping dx.
inline std::vector<std::uint8_t> packRow(const PngPicture& p, int x0, int dx, int count, int y) {
    const int channels = pngChannels(p.colour);
    std::vector<std::uint8_t> row;
    unsigned acc = 0;
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        const int x = x0 + i * dx;
        for (int c = 0; c < channels; ++c) {
            const std::uint16_t v = p.samples[(static_cast<std::size_t>(y) * p.width + x) * channels + c];
            if (p.depth == 16) {
                row.push_back(static_cast<std::uint8_t>(v >> 8));
                row.push_back(static_cast<std::uint8_t>(v));
                continue;
            }
            acc = acc << p.depth | v;
            bits += p.depth;
            if (bits == 8) {
                row.push_back(static_cast<std::uint8_t>(acc));
                acc = 0;
                bits = 0;
            }
        }
    }
    if (bits > 0) row.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
    return row;
}

// Filter `type` (0 none, 1 sub, 2 up, 3 average, 4 paeth) over the row, with
// the previous row of the same (sub-)picture.
inline std::vector<std::uint8_t> filterRow(int type, const std::vector<std::uint8_t>& row,
                                           const std::vector<std::uint8_t>& previous, int bytesPerPixel) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(type)};
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int a = i >= static_cast<std::size_t>(bytesPerPixel) ? row[i - bytesPerPixel] : 0;
        const int b = previous.empty() ? 0 : previous[i];
        const int c = previous.empty() || i < static_cast<std::size_t>(bytesPerPixel) ? 0 : previous[i - bytesPerPixel];
        int predicted = 0;
        switch (type) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = paeth(a, b, c); break;
            default: break;
        }
        out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
    }
    return out;
}

}  // namespace png_detail

// The filtered scanlines of the picture (its seven passes when interlaced),
// the row filters taken in turn.
inline std::vector<std::uint8_t> pngScanlines(const PngPicture& p) {
    const int channels = pngChannels(p.colour);
    const int bytesPerPixel = std::max(1, channels * p.depth / 8);
    struct Pass {
        int x0, y0, dx, dy;
    };
    const std::vector<Pass> passes =
        p.interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                     : std::vector<Pass>{{0, 0, 1, 1}};
    std::vector<std::uint8_t> raw;
    int filter = 0;
    for (const Pass& pass : passes) {
        const int columns = p.width > pass.x0 ? (p.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        if (columns == 0) continue;
        std::vector<std::uint8_t> previous;
        for (int y = pass.y0; y < p.height; y += pass.dy) {
            const std::vector<std::uint8_t> row = png_detail::packRow(p, pass.x0, pass.dx, columns, y);
            const std::vector<std::uint8_t> filtered = png_detail::filterRow(filter++ % 5, row, previous, bytesPerPixel);
            raw.insert(raw.end(), filtered.begin(), filtered.end());
            previous = row;
        }
    }
    return raw;
}

// The whole file; `beforeData` chunks (type, data) go between the header
// (and palette) and the image data.
inline std::vector<std::uint8_t> pngFile(const PngPicture& p,
                                         const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& beforeData = {}) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(out, "IHDR", pngHeader(p.width, p.height, p.depth, p.colour, p.interlaced));
    for (const auto& [type, data] : beforeData) putChunk(out, type.c_str(), data);
    if (!p.palette.empty()) {
        std::vector<std::uint8_t> plte;
        for (const auto& entry : p.palette) plte.insert(plte.end(), entry.begin(), entry.end());
        putChunk(out, "PLTE", plte);
    }
    if (!p.trns.empty()) putChunk(out, "tRNS", p.trns);
    putChunk(out, "IDAT", deflate(pngScanlines(p)));
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace velk::graphics::testing
