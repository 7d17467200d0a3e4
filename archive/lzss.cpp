// SPDX-License-Identifier: MIT
// LZSS over the decoder's 256-byte ring: one decoding loop for a member in
// memory, in a stream or written to a file, and the packer's encoder.
#include <algorithm>
#include <array>
#include <cstring>

#include "archive/byte_stream.h"
#include "archive/codecs.h"

namespace velk::archive {
namespace {

// The decoder's ring has a cell for each 8-bit position; its positions
// wrap as std::uint8_t does. A match token copies its 4-bit length plus 2
// bytes: 2 to 17.
constexpr int kRingBytes = 256;
constexpr int kMinMatch = 2;
constexpr int kMaxMatch = kMinMatch + 15;
static_assert(kRingBytes == 256, "ring positions are std::uint8_t");

// The decoder's first write lies a longest match short of the ring's end
// (256 - 17 = 239); the encoder looks back as far for its matches.
constexpr int kRingStart = kRingBytes - kMaxMatch;

// The decoding loop shared by every variant; `sink(byte)` returns false when
// no more output is taken.
template <typename Source, typename Sink>
void decodeLzssWith(Source& src, Sink&& sink) {
    std::array<std::uint8_t, kRingBytes> ring;
    ring.fill(0x20);
    std::uint8_t w = kRingStart;
    BitReader<Source> bits(src);
    for (;;) {
        if (bits.count() < 13) bits.available(56);
        if (bits.count() < 1) return;
        if (bits.peek(1)) {
            if (bits.count() < 9) return;
            const auto c = static_cast<std::uint8_t>(bits.take(9));
            if (!sink(c)) return;
            ring[w++] = c;
        } else {
            if (bits.count() < 13) return;
            const std::uint32_t token = bits.take(13);
            auto p = static_cast<std::uint8_t>(token >> 4);
            const int n = static_cast<int>(token & 0xF) + kMinMatch;
            for (int i = 0; i < n; ++i) {
                const std::uint8_t c = ring[p++];
                if (!sink(c)) return;
                ring[w++] = c;
            }
        }
    }
}

template <typename Source>
std::size_t decodeToSpan(Source& src, std::span<std::uint8_t> out) {
    std::uint8_t* p = out.data();
    std::uint8_t* const end = p + out.size();
    decodeLzssWith(src, [&](std::uint8_t c) {
        if (p == end) return false;
        *p++ = c;
        return true;
    });
    return static_cast<std::size_t>(p - out.data());
}

}  // namespace

std::size_t decodeLzss(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    MemorySource src(in);
    return decodeToSpan(src, out);
}

std::size_t decodeLzssToMemory(std::istream& in, std::uint32_t storedLength, std::span<std::uint8_t> out) {
    StreamSource src(in, storedLength);
    return decodeToSpan(src, out);
}

bool decodeLzssToFile(std::istream& in, std::uint32_t storedLength, std::ostream& out, std::uint64_t maxOutput) {
    StreamSource src(in, storedLength);
    std::vector<std::uint8_t> chunk(std::min<std::uint64_t>(maxOutput, kExtractChunkBytes));
    std::uint64_t left = maxOutput;
    bool ok = true;
    std::size_t used = 0;
    decodeLzssWith(src, [&](std::uint8_t c) {
        // Must come before the store: with a limit of 0 the buffer is empty.
        if (left == 0) return false;
        chunk[used++] = c;
        --left;
        if (used == chunk.size()) {
            ok = ok && static_cast<bool>(out.write(reinterpret_cast<const char*>(chunk.data()),
                                                   static_cast<std::streamsize>(used)));
            used = 0;
        }
        return ok;
    });
    if (used > 0 && ok)
        ok = static_cast<bool>(out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(used)));
    return ok && static_cast<bool>(out.flush());
}

std::vector<std::uint8_t> encodeLzss(std::span<const std::uint8_t> in, const LzssProgress& progress) {
    std::vector<std::uint8_t> out;
    if (in.empty()) return out;
    out.reserve(in.size() / 2 + 16);
    BitWriter bits(out);

    // Cell k of the buffer is ring cell k mod 256 of the decoder: the buffer
    // holds two rings and moves by exactly one. It moves once r reaches
    // 256 + 239 = 495, the first position whose window (the 239 bytes
    // before r) lies wholly in the second ring and so survives the move;
    // 495 + 17 = 512 is also the last position whose longest match still
    // ends inside the buffer.
    constexpr int kMoveAt = kRingBytes + kRingStart;
    static_assert(kMoveAt + kMaxMatch == 2 * kRingBytes);
    std::array<std::uint8_t, 2 * kRingBytes> buf;
    std::fill_n(buf.begin(), kRingStart, std::uint8_t{0x20});
    std::size_t consumed = std::min<std::size_t>(in.size(), buf.size() - kRingStart);
    std::copy_n(in.begin(), consumed, buf.begin() + kRingStart);
    int r = kRingStart, s = 0;
    int e = kRingStart + static_cast<int>(consumed);
    std::uint64_t tokens = 0;

    while (r < e) {
        if (progress && tokens % 5000 == 0) progress(consumed, in.size());
        ++tokens;
        const int maxLen = std::min(kMaxMatch, e - r);
        int best = 1, bestPos = 0;
        const std::uint8_t first = buf[r];
        // Candidates nearest first; memrchr skips the window's other bytes
        // many at a time.
        for (int k = r; k > s;) {
            const void* hit = memrchr(buf.data() + s, first, static_cast<std::size_t>(k - s));
            if (hit == nullptr) break;
            k = static_cast<int>(static_cast<const std::uint8_t*>(hit) - buf.data());
            int l = 1;
            while (l < maxLen && buf[k + l] == buf[r + l]) ++l;
            if (l > best) {
                best = l;
                bestPos = k;
                if (l == maxLen) break;  // no later candidate can be longer
            }
        }
        if (best >= kMinMatch) {
            bits.put(static_cast<std::uint32_t>(bestPos & 0xFF) << 4 | static_cast<std::uint32_t>(best - kMinMatch), 13);
        } else {
            bits.put(0x100u | first, 9);
        }
        r += best;
        s += best;
        if (r >= kMoveAt) {
            std::memmove(buf.data(), buf.data() + kRingBytes, kRingBytes);
            r -= kRingBytes;
            s -= kRingBytes;
            e -= kRingBytes;
            const std::size_t more = std::min<std::size_t>(in.size() - consumed, buf.size() - static_cast<std::size_t>(e));
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(consumed), more, buf.begin() + e);
            consumed += more;
            e += static_cast<int>(more);
        }
    }
    bits.finish();
    return out;
}

}  // namespace velk::archive
