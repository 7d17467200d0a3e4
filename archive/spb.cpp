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

// Walks one plane in the serpentine scan: row 0 from column 1 rightwards,
// row 1 leftwards, and so on. Positions outside the picture (column 1 of a
// picture one pixel wide, and everything after the bottom row) are visited
// but hold no pixel.
class PlaneScan {
public:
    PlaneScan(std::uint8_t* topLeft, int width, int height, int stride) : stride_(stride), width_(width) {
        p_ = width > 1 ? topLeft + 3 : topLeft;
        colsLeft_ = width - 1;
        rowsLeft_ = height;
        if (width == 1) {
            skip_ = true;  // column 1 of row 0 is outside
            nextRow();
        }
    }
    bool done() const { return rowsLeft_ == 0; }
    // The pixel byte of the current position, or null outside the picture.
    std::uint8_t* current() const { return skip_ || rowsLeft_ == 0 ? nullptr : p_; }
    void advance() {
        if (skip_) {
            skip_ = false;
            return;
        }
        if (rowsLeft_ == 0) return;
        if (--colsLeft_ > 0) {
            p_ += step_;
            return;
        }
        nextRow();
    }

private:
    // The next row begins under the column where this one ended, and runs the
    // other way; rows are bottom-up in memory.
    void nextRow() {
        if (--rowsLeft_ == 0) return;
        p_ -= stride_;
        step_ = -step_;
        colsLeft_ = width_;
    }

    std::uint8_t* p_;
    std::ptrdiff_t stride_;
    std::ptrdiff_t step_ = 3;
    int width_;
    int colsLeft_;
    int rowsLeft_;
    bool skip_ = false;
};

template <typename Source>
bool decodeSpbWith(Source& src, picture::DibBitmap& target) {
    target.release();
    BitReader<Source> bits(src);
    bits.fillWithOnes(32);
    const int width = static_cast<int>(bits.take(16));
    const int height = static_cast<int>(bits.take(16));
    if (width == 0 || height == 0) return false;
    target.create(width, height, 24);
    if (target.empty()) return false;

    std::uint8_t* const topRow = target.pixels.data() + static_cast<std::size_t>(height - 1) * target.stride;
    for (int plane = 0; plane < 3; ++plane) {
        bits.fillWithOnes(8);
        unsigned v = bits.take(8);
        topRow[plane] = static_cast<std::uint8_t>(v);
        PlaneScan scan(topRow + plane, width, height, target.stride);
        do {
            bits.fillWithOnes(3 + 1 + 4 * 8);
            const unsigned h = bits.take(3);
            int n;
            if (h == 7) {
                n = static_cast<int>(bits.take(1)) + 1;
            } else {
                n = kCodeBits[h];
            }
            for (int i = 0; i < 4; ++i) {
                if (h == 6) {
                    v = bits.take(8);
                } else if (n > 0) {
                    const unsigned t = bits.take(n);
                    // Odd codes step up, even codes step down; only the low
                    // eight bits of the running value matter.
                    v = (t & 1) ? v + ((t + 1) >> 1) : v - (t >> 1);
                }
                if (std::uint8_t* p = scan.current()) *p = static_cast<std::uint8_t>(v);
                scan.advance();
            }
        } while (!scan.done());
    }
    return true;
}

}  // namespace

bool decodeSpb(std::span<const std::uint8_t> in, picture::DibBitmap& target) {
    MemorySource src(in);
    return decodeSpbWith(src, target);
}

bool decodeSpb(std::istream& in, std::uint64_t limit, picture::DibBitmap& target) {
    StreamSource src(in, limit);
    return decodeSpbWith(src, target);
}

bool loadSpbFile(std::string_view cp932Path, picture::DibBitmap& target) {
    target.release();
    std::ifstream in(platform::resolveGamePath(cp932Path), std::ios::binary);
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

    // The scan only reads, but shares its walk with the decoder.
    auto* topRow = const_cast<std::uint8_t*>(picture.bits) + static_cast<std::size_t>(height - 1) * picture.stride;
    for (int plane = 0; plane < 3; ++plane) {
        unsigned prev = topRow[plane];
        bits.put(prev, 8);
        PlaneScan scan(topRow + plane, width, height, picture.stride);
        do {
            std::array<unsigned, 4> codes{}, raws{};
            unsigned m = 0;
            for (int i = 0; i < 4; ++i) {
                if (scan.done()) break;  // codes after the last pixel are 0
                const std::uint8_t* p = scan.current();
                // A position outside the picture repeats the previous value.
                const unsigned cur = p ? *p : prev;
                codes[i] = cur <= prev ? 2 * (prev - cur) : 2 * (cur - prev) - 1;
                raws[i] = cur;
                m = std::max(m, codes[i]);
                prev = cur;
                scan.advance();
            }
            int n;
            if (m == 0) {
                bits.put(0, 3);
                n = 0;
            } else if (m == 1) {
                bits.put(0xE, 4);
                n = 1;
            } else if (m <= 3) {
                bits.put(0xF, 4);
                n = 2;
            } else if (m >= 128) {
                bits.put(6, 3);
                for (unsigned raw : raws) bits.put(raw, 8);
                continue;
            } else {
                n = 3;
                while ((1u << n) <= m) ++n;
                bits.put(static_cast<std::uint32_t>(n - 2), 3);
            }
            for (unsigned code : codes) bits.put(code, n);
        } while (!scan.done());
    }
    bits.finish();
    return out;
}

}  // namespace velk::archive
