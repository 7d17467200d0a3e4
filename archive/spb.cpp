// SPDX-License-Identifier: MIT
// SPB, the delta codec of 24-bit pictures (each colour plane in a serpentine
// scan, four positions a group): its decoder, loose .spb files, its encoder.
#include <algorithm>
#include <array>
#include <fstream>

#include "archive/byte_stream.h"
#include "archive/codecs.h"
#include "platform/files.h"

namespace velk::archive {
namespace {

// Bits per code for the group headers 0-6 (6: raw values).
constexpr std::array<int, 7> kCodeBits = {0, 3, 4, 5, 6, 7, 8};

// The serpentine scan: row 0 from column 1 rightwards, row 1 leftwards, row 2
// rightwards, and so on. Scan index 0 is the top-left pixel; in a picture one
// pixel wide, index 1 (column 1 of row 0) lies outside and holds no pixel.
struct ScanRun {
    int y;
    int x;
    int step;  // +1 or -1
    int count;
    std::size_t index;  // scan index of the first pixel of the run
};

template <typename F>
void forEachScanRun(int width, int height, F&& run) {
    run(ScanRun{0, 0, 1, 1, 0});
    std::size_t index = 2;
    if (width > 1) {
        run(ScanRun{0, 1, 1, width - 1, 1});
        index = static_cast<std::size_t>(width);
    }
    for (int y = 1; y < height; ++y, index += static_cast<std::size_t>(width))
        run(y & 1 ? ScanRun{y, width - 1, -1, width, index} : ScanRun{y, 0, 1, width, index});
}

// Scan positions after the top-left pixel, the outside one included.
std::size_t scanPositions(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) - 1 + (width == 1 ? 1 : 0);
}

// Groups of four codes per plane; a plane has at least one.
std::size_t groupCount(int width, int height) { return std::max<std::size_t>(1, (scanPositions(width, height) + 3) / 4); }

template <typename Source>
bool decodeSpbWith(Source& src, std::uint64_t inputBytes, picture::DibBitmap& target) {
    target.release();
    BitReader<Source> bits(src);
    bits.fillWithOnes(32);
    const int width = static_cast<int>(bits.take(16));
    const int height = static_cast<int>(bits.take(16));
    if (width == 0 || height == 0) return false;
    // Both before anything the size decides is allocated: the planes below
    // and the bitmap.
    if (!picture::pictureFits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), 24)) return false;
    if (inputBytes < spbLeastBytes(width, height)) return false;
    target.create(width, height, 24);
    if (target.empty()) return false;

    // Each plane is decoded in scan order first, then the three are laid
    // into the pixels together.
    const std::size_t groups = groupCount(width, height);
    std::array<std::vector<std::uint8_t>, 3> planes;
    for (auto& values : planes) {
        values.resize(1 + groups * 4);
        bits.fillWithOnes(8);
        std::uint8_t v = static_cast<std::uint8_t>(bits.take(8));
        values[0] = v;
        std::uint8_t* out = values.data() + 1;
        for (std::size_t g = 0; g < groups; ++g, out += 4) {
            bits.fillWithOnes(3 + 1 + 4 * 8);
            const unsigned h = bits.take(3);
            if (h == 0) {
                out[0] = out[1] = out[2] = out[3] = v;
                continue;
            }
            if (h == 6) {
                const std::uint32_t raw = bits.take(32);
                out[0] = static_cast<std::uint8_t>(raw >> 24);
                out[1] = static_cast<std::uint8_t>(raw >> 16);
                out[2] = static_cast<std::uint8_t>(raw >> 8);
                v = out[3] = static_cast<std::uint8_t>(raw);
                continue;
            }
            const int n = h == 7 ? static_cast<int>(bits.take(1)) + 1 : kCodeBits[h];
            const std::uint32_t codes = bits.take(4 * n);
            const std::uint32_t mask = (1u << n) - 1;
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t t = codes >> (n * (3 - i)) & mask;
                // Odd codes step up, even codes step down; only the low eight
                // bits of the running value matter.
                const auto half = static_cast<std::uint8_t>((t + 1) >> 1);
                v = static_cast<std::uint8_t>(t & 1 ? v + half : v - half);
                out[i] = v;
            }
        }
    }

    std::uint8_t* const pixels = target.pixels.data();
    const std::size_t stride = static_cast<std::size_t>(target.stride);
    forEachScanRun(width, height, [&](const ScanRun& r) {
        std::uint8_t* p = pixels + static_cast<std::size_t>(height - 1 - r.y) * stride + static_cast<std::size_t>(r.x) * 3;
        const std::ptrdiff_t step = r.step * 3;
        const std::uint8_t* b = planes[0].data() + r.index;
        const std::uint8_t* g = planes[1].data() + r.index;
        const std::uint8_t* red = planes[2].data() + r.index;
        for (int k = 0; k < r.count; ++k, p += step) {
            p[0] = b[k];
            p[1] = g[k];
            p[2] = red[k];
        }
    });
    return true;
}

}  // namespace

std::uint64_t spbLeastBytes(int width, int height) {
    const std::uint64_t bits = 32 + 3 * (8 + 3 * static_cast<std::uint64_t>(groupCount(width, height)));
    return (bits + 7) / 8;
}

bool decodeSpb(std::span<const std::uint8_t> in, picture::DibBitmap& target) {
    MemorySource src(in);
    return decodeSpbWith(src, in.size(), target);
}

bool decodeSpb(std::istream& in, std::uint64_t limit, picture::DibBitmap& target) {
    // The bytes really there: an archive's table may claim more than its
    // file holds.
    target.release();
    const std::istream::pos_type start = in.tellg();
    if (start < 0 || !in.seekg(0, std::ios::end)) return false;
    const std::istream::pos_type end = in.tellg();
    if (end < start || !in.seekg(start)) return false;
    const auto available = static_cast<std::uint64_t>(end - start);
    StreamSource src(in, std::min(limit, available));
    return decodeSpbWith(src, std::min(limit, available), target);
}

bool loadSpbFile(platform::GameFiles& files, std::string_view cp932Path, picture::DibBitmap& target) {
    target.release();
    std::ifstream in(files.resolve(cp932Path), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) return false;
    return decodeSpb(in, static_cast<std::uint64_t>(size), target);
}

std::vector<std::uint8_t> encodeSpb(const platform::PictureView& picture) {
    std::vector<std::uint8_t> out;
    const int width = picture.width, height = picture.height;
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || !picture.bits) return out;
    out.reserve(static_cast<std::size_t>(width) * height * 3 / 2 + 16);
    BitWriter bits(out);
    bits.put(static_cast<std::uint32_t>(width), 16);
    bits.put(static_cast<std::uint32_t>(height), 16);

    const std::size_t positions = scanPositions(width, height);
    const std::size_t groups = groupCount(width, height);
    std::vector<std::uint8_t> values(1 + groups * 4);
    for (int plane = 0; plane < 3; ++plane) {
        forEachScanRun(width, height, [&](const ScanRun& r) {
            const std::uint8_t* p = picture.bits + static_cast<std::size_t>(height - 1 - r.y) * picture.stride +
                                    static_cast<std::size_t>(r.x) * 3 + plane;
            for (int k = 0; k < r.count; ++k, p += r.step * 3) values[r.index + static_cast<std::size_t>(k)] = *p;
        });
        // The outside position of a picture one pixel wide repeats the
        // previous value.
        if (width == 1) values[1] = values[0];
        bits.put(values[0], 8);
        for (std::size_t g = 0; g < groups; ++g) {
            std::array<unsigned, 4> codes{}, raws{};
            unsigned m = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                const std::size_t at = 1 + g * 4 + i;
                if (at > positions) break;  // after the last pixel: code and raw value 0
                const unsigned prev = values[at - 1], cur = values[at];
                codes[i] = cur <= prev ? 2 * (prev - cur) : 2 * (cur - prev) - 1;
                raws[i] = cur;
                m = std::max(m, codes[i]);
            }
            int n;
            if (m == 0) {
                bits.put(0, 3);
                continue;
            }
            if (m >= 128) {
                bits.put(6, 3);
                for (unsigned raw : raws) bits.put(raw, 8);
                continue;
            }
            if (m == 1) {
                bits.put(0xE, 4);
                n = 1;
            } else if (m <= 3) {
                bits.put(0xF, 4);
                n = 2;
            } else {
                n = 3;
                while ((1u << n) <= m) ++n;
                bits.put(static_cast<std::uint32_t>(n - 2), 3);
            }
            for (unsigned code : codes) bits.put(code, n);
        }
    }
    bits.finish();
    return out;
}

}  // namespace velk::archive
