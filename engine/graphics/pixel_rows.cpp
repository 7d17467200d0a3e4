// SPDX-License-Identifier: MIT
// Row kernels of the composition. Pixels are three bytes (blue, green, red);
// the vector kinds take blocks of 16 pixels (SSSE3, 48 bytes), 32 pixels
// (AVX2, 96 bytes) or 64 pixels (AVX-512, 192 bytes) and spread each
// pixel's one weight over its three bytes with byte shuffles. T(x, a) = floor(x * a / 255) is computed as
// (x * a * 0x8081) >> 23, which equals it for every product up to 65535
// (255 * 255 = 65025 is the largest).
#include "engine/graphics/pixel_rows.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/graphics/scene.h"
#include "picture/surface.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELK_X86_KERNELS 1
#endif

namespace velk::graphics {

using picture::blendT;

namespace {

// --- scalar ---------------------------------------------------------------

// Pixels [from, to) of an alpha row through the weight scratch.
void blendAlphaPixels(std::uint8_t* out, const std::uint8_t* colours, const std::uint8_t* mask, std::uint8_t* weights,
                      std::size_t from, std::size_t to, int alpha) {
    for (std::size_t k = from; k < to; ++k) {
        const unsigned opacity = 255u - mask[k * 3];
        const auto wt = static_cast<std::uint8_t>(alpha >= 0 ? blendT(opacity, static_cast<unsigned>(alpha)) : opacity);
        weights[k * 3] = weights[k * 3 + 1] = weights[k * 3 + 2] = wt;
    }
    blendBytes(out + from * 3, colours + from * 3, weights + from * 3, (to - from) * 3);
}

// True when the n bytes at p all equal v.
bool allBytesAreScalar(const std::uint8_t* p, std::size_t n, std::uint8_t v) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

// Pictures are mostly fully opaque or fully clear: blocks of 16 pixels
// whose mask is all 0 are copied (the blend with weight 255 is the source
// itself), those all 255 are left alone (weight 0 keeps the destination);
// the rest is blended.
void blendAlphaRowScalar(std::uint8_t* out, const std::uint8_t* colours, const std::uint8_t* mask,
                         std::uint8_t* weights, std::size_t n, int alpha) {
    constexpr std::size_t kBlock = 16, kBytes = kBlock * 3;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const std::size_t at = i * 3;
        if (allBytesAreScalar(mask + at, kBytes, 255)) continue;
        if (alpha < 0 && allBytesAreScalar(mask + at, kBytes, 0)) {
            std::memcpy(out + at, colours + at, kBytes);
            continue;
        }
        blendAlphaPixels(out, colours, mask, weights, i, i + kBlock, alpha);
    }
    if (i < n) blendAlphaPixels(out, colours, mask, weights, i, n, alpha);
}

void coverPixel(std::uint8_t* s, const std::uint8_t* l, unsigned own, unsigned left, bool shadow) {
    if (shadow && left != 0)
        for (int k = 0; k < 3; ++k) s[k] = blendT(s[k], 255u - left);
    if (own == 0) return;
    for (int k = 0; k < 3; ++k) s[k] = static_cast<std::uint8_t>(std::min(255u, l[k] + unsigned{blendT(s[k], 255u - own)}));
}

void coverRowScalar(std::uint8_t* screen, const std::uint8_t* layer, const std::uint8_t* coverage,
                    std::uint8_t leftOfFirst, std::size_t n, bool shadow) {
    for (std::size_t i = 0; i < n; ++i)
        coverPixel(screen + 3 * i, layer + 3 * i, coverage[i], i == 0 ? leftOfFirst : coverage[i - 1], shadow);
}

void tintRowScalar(std::uint8_t* p, std::size_t n, const std::array<std::uint8_t, 3>& multiplier) {
    for (std::size_t k = 0; k < 3; ++k) {
        const std::uint8_t* row = &picture::blendTable[static_cast<std::size_t>(multiplier[k]) << 8];
        for (std::size_t i = k; i < 3 * n; i += 3) p[i] = row[p[i]];
    }
}

#if defined(VELK_X86_KERNELS)

// --- SSSE3: blocks of 16 pixels -------------------------------------------

__attribute__((target("ssse3"))) inline __m128i div255(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

__attribute__((target("ssse3"))) inline bool allBytesAre(const std::uint8_t* p, std::uint8_t v) {
    const __m128i want = _mm_set1_epi8(static_cast<char>(v));
    const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), want);
    const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), want);
    const __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), want);
    return _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), c)) == 0xFFFF;
}

// One block of 16 pixels of an alpha picture (48 bytes), the weights taken
// from the mask's blue bytes with byte shuffles. `alpha` < 0: none.
__attribute__((target("ssse3"))) void blendAlphaBlock16(std::uint8_t* out, const std::uint8_t* colours,
                                                       const std::uint8_t* mask, int alpha) {
    // Byte t of the 16-byte part at `offset` takes the blue byte of its pixel,
    // read from a mask load at `base`.
    static constexpr std::array<int, 3> kOffsets = {0, 16, 32}, kBases = {0, 15, 30};
    struct Patterns {
        alignas(16) std::uint8_t idx[3][16];
    };
    static constexpr Patterns kPatterns = [] {
        Patterns p{};
        for (std::size_t part = 0; part < 3; ++part)
            for (int t = 0; t < 16; ++t)
                p.idx[part][t] = static_cast<std::uint8_t>((kOffsets[part] + t) / 3 * 3 - kBases[part]);
        return p;
    }();
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), ones = _mm_set1_epi8(-1);
    const __m128i a16 = _mm_set1_epi16(static_cast<short>(alpha));
    for (std::size_t part = 0; part < 3; ++part) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + kBases[part]));
        const __m128i pattern = _mm_load_si128(reinterpret_cast<const __m128i*>(kPatterns.idx[part]));
        const __m128i w8 = _mm_xor_si128(_mm_shuffle_epi8(m, pattern), ones);  // 255 - m
        __m128i wl = _mm_unpacklo_epi8(w8, zero), wh = _mm_unpackhi_epi8(w8, zero);
        if (alpha >= 0) {
            wl = div255(_mm_mullo_epi16(wl, a16));
            wh = div255(_mm_mullo_epi16(wh, a16));
        }
        std::uint8_t* d = out + kOffsets[part];
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + kOffsets[part]));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i lo = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), wl)),
                                         div255(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(full, wl))));
        const __m128i hi = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), wh)),
                                         div255(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(full, wh))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
}

__attribute__((target("ssse3"))) void blendAlphaRowSsse3(std::uint8_t* out, const std::uint8_t* colours,
                                                        const std::uint8_t* mask, std::uint8_t* weights, std::size_t n,
                                                        int alpha) {
    constexpr std::size_t kBlock = 16, kBytes = kBlock * 3;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const std::size_t at = i * 3;
        if (allBytesAre(mask + at, 255)) continue;
        if (alpha < 0 && allBytesAre(mask + at, 0)) {
            std::memcpy(out + at, colours + at, kBytes);
            continue;
        }
        blendAlphaBlock16(out + at, colours + at, mask + at, alpha);
    }
    if (i < n) blendAlphaPixels(out, colours, mask, weights, i, n, alpha);
}

// --- AVX2: blocks of 32 pixels --------------------------------------------

// The 96 bytes of a block are six 16-byte lanes; lane L holds the bytes of
// pixels floor(16L / 3) to floor((16L + 15) / 3), six pixels at most.
constexpr std::array<int, 6> kLanePixel = {0, 5, 10, 16, 21, 26};

struct LanePatterns {
    alignas(32) std::uint8_t idx[3][32];
};

// Byte t of lane L picks its pixel's byte out of a 16-byte load that begins
// at the lane's first pixel; `stride` is the bytes a pixel has there (3 for
// a mask's blue byte, 1 for a coverage row).
constexpr LanePatterns lanePatterns(int stride) {
    LanePatterns p{};
    for (std::size_t part = 0; part < 3; ++part)
        for (std::size_t half = 0; half < 2; ++half) {
            const int lane = static_cast<int>(2 * part + half);
            for (int t = 0; t < 16; ++t)
                p.idx[part][half * 16 + static_cast<std::size_t>(t)] =
                    static_cast<std::uint8_t>(((16 * lane + t) / 3 - kLanePixel[static_cast<std::size_t>(lane)]) * stride);
        }
    return p;
}

// Byte b of a block of pixels is channel b % 3: an index into the three
// multipliers (which every lane and every dword of a register holds).
struct ChannelBytes {
    alignas(64) std::array<std::uint8_t, 192> bytes;
    const std::uint8_t* data() const { return bytes.data(); }
};
constexpr ChannelBytes kChannelBytes = [] {
    ChannelBytes c{};
    for (std::size_t b = 0; b < c.bytes.size(); ++b) c.bytes[b] = static_cast<std::uint8_t>(b % 3);
    return c;
}();

__attribute__((target("avx2"))) inline __m256i div255x(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

// The 32 weights of part `part` (bytes 32 * part to 32 * part + 31 of a
// block), each pixel's value from `row` (`stride` bytes a pixel) repeated
// over its three bytes.
__attribute__((target("avx2"))) inline __m256i spread(const std::uint8_t* row, int stride, std::size_t part,
                                                     const LanePatterns& patterns) {
    const int lo = kLanePixel[2 * part] * stride, hi = kLanePixel[2 * part + 1] * stride;
    const __m256i both = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + lo))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + hi)), 1);
    return _mm256_shuffle_epi8(both, _mm256_load_si256(reinterpret_cast<const __m256i*>(patterns.idx[part])));
}

// T(x, w) byte by byte.
__attribute__((target("avx2"))) inline __m256i scaleBytes(__m256i x, __m256i w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(w, zero)));
    const __m256i hi = div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(w, zero)));
    return _mm256_packus_epi16(lo, hi);
}

// T(s, w) + T(d, 255 - w) byte by byte (never above 255).
__attribute__((target("avx2"))) inline __m256i blendVectors(__m256i s, __m256i d, __m256i w) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    const __m256i wl = _mm256_unpacklo_epi8(w, zero), wh = _mm256_unpackhi_epi8(w, zero);
    const __m256i lo =
        _mm256_add_epi16(div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), wl)),
                         div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, wl))));
    const __m256i hi =
        _mm256_add_epi16(div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), wh)),
                         div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, wh))));
    return _mm256_packus_epi16(lo, hi);
}

__attribute__((target("avx2"))) inline __m256i load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
__attribute__((target("avx2"))) inline void store32(std::uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

constexpr LanePatterns kMaskPatterns = lanePatterns(3);
constexpr LanePatterns kCoveragePatterns = lanePatterns(1);

__attribute__((target("avx2"))) void blendAlphaRowAvx2(std::uint8_t* out, const std::uint8_t* colours,
                                                      const std::uint8_t* mask, std::uint8_t* weights, std::size_t n,
                                                      int alpha) {
    constexpr std::size_t kBlock = 32, kBytes = kBlock * 3;
    const __m256i ones = _mm256_set1_epi8(-1);
    const __m256i alphaBytes = _mm256_set1_epi8(static_cast<char>(alpha));
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const std::size_t at = i * 3;
        const std::uint8_t* m = mask + at;
        const __m256i m0 = load32(m), m1 = load32(m + 32), m2 = load32(m + 64);
        const __m256i all = _mm256_and_si256(_mm256_and_si256(m0, m1), m2);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, ones)) == -1) continue;  // clear throughout
        const __m256i any = _mm256_or_si256(_mm256_or_si256(m0, m1), m2);
        if (alpha < 0 && _mm256_testz_si256(any, any)) {
            std::memcpy(out + at, colours + at, kBytes);
            continue;
        }
        // A block on a picture's edge is mostly clear or opaque still: each
        // third of it is looked at alone.
        for (std::size_t part = 0; part < 3; ++part) {
            const __m256i blue = spread(m, 3, part, kMaskPatterns);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(blue, ones)) == -1) continue;
            const std::uint8_t* c = colours + at + 32 * part;
            std::uint8_t* d = out + at + 32 * part;
            if (alpha < 0 && _mm256_testz_si256(blue, blue)) {
                store32(d, load32(c));
                continue;
            }
            __m256i w = _mm256_xor_si256(blue, ones);  // 255 - blue
            if (alpha >= 0) w = scaleBytes(w, alphaBytes);
            store32(d, blendVectors(load32(c), load32(d), w));
        }
    }
    if (i < n) blendAlphaRowSsse3(out + i * 3, colours + i * 3, mask + i * 3, weights, n - i, alpha);
}

// One block of 32 pixels of the text layer; `cover` points at the coverage
// of the pixel left of the block, 48 bytes of it readable.
__attribute__((target("avx2"))) inline void coverBlockAvx2(std::uint8_t* s, const std::uint8_t* l,
                                                          const std::uint8_t* cover, bool shadow) {
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
    for (std::size_t part = 0; part < 3; ++part) {
        __m256i sv = load32(s + 32 * part);
        if (shadow) sv = scaleBytes(sv, _mm256_xor_si256(spread(cover, 1, part, kCoveragePatterns), ones));
        const __m256i own = spread(cover + 1, 1, part, kCoveragePatterns);
        // A pixel without coverage takes nothing of the layer.
        const __m256i ink = _mm256_andnot_si256(_mm256_cmpeq_epi8(own, zero), load32(l + 32 * part));
        store32(s + 32 * part, _mm256_adds_epu8(ink, scaleBytes(sv, _mm256_xor_si256(own, ones))));
    }
}

__attribute__((target("avx2"))) void coverRowAvx2(std::uint8_t* screen, const std::uint8_t* layer,
                                                 const std::uint8_t* coverage, std::uint8_t leftOfFirst, std::size_t n,
                                                 bool shadow) {
    constexpr std::size_t kBlock = 32, kBytes = kBlock * 3;
    // A block reads the coverage from its left neighbour to 16 bytes past
    // its last lane's first pixel: 1 + 26 + 1 + 16 bytes in all (see spread).
    constexpr std::size_t kCoverRead = 48;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const std::uint8_t left = i == 0 ? leftOfFirst : coverage[i - 1];
        // Nothing to do where neither a pixel nor its left neighbour has ink.
        const __m256i own = load32(coverage + i);
        if (left == 0 && _mm256_testz_si256(own, own)) continue;
        std::uint8_t* s = screen + 3 * i;
        const std::uint8_t* l = layer + 3 * i;
        if (i > 0 && i - 1 + kCoverRead <= n) {
            coverBlockAvx2(s, l, coverage + i - 1, shadow);
            continue;
        }
        // The first block, or one near the end of the row: the coverage it
        // reads, copied with its left neighbour and padded.
        alignas(32) std::array<std::uint8_t, kCoverRead> cover{};
        cover[0] = left;
        std::memcpy(cover.data() + 1, coverage + i, std::min(kCoverRead - 1, n - i));
        coverBlockAvx2(s, l, cover.data(), shadow);
    }
    if (i == n) return;
    // The last pixels, fewer than a block, through a padded copy.
    alignas(32) std::array<std::uint8_t, kBytes> s{}, l{};
    alignas(32) std::array<std::uint8_t, kCoverRead> cover{};
    const std::size_t rest = n - i;
    std::memcpy(s.data(), screen + 3 * i, 3 * rest);
    std::memcpy(l.data(), layer + 3 * i, 3 * rest);
    cover[0] = i == 0 ? leftOfFirst : coverage[i - 1];
    std::memcpy(cover.data() + 1, coverage + i, rest);
    coverBlockAvx2(s.data(), l.data(), cover.data(), shadow);
    std::memcpy(screen + 3 * i, s.data(), 3 * rest);
}

__attribute__((target("avx2"))) void tintRowAvx2(std::uint8_t* p, std::size_t n,
                                                const std::array<std::uint8_t, 3>& multiplier) {
    constexpr std::size_t kBlock = 32;
    // A block begins with a pixel: byte b of it is channel b % 3, picked out
    // of the three multipliers.
    const __m256i three = _mm256_set1_epi32(static_cast<int>(multiplier[0] | multiplier[1] << 8 | multiplier[2] << 16));
    const __m256i w0 = _mm256_shuffle_epi8(three, load32(kChannelBytes.data())),
                  w1 = _mm256_shuffle_epi8(three, load32(kChannelBytes.data() + 32)),
                  w2 = _mm256_shuffle_epi8(three, load32(kChannelBytes.data() + 64));
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        std::uint8_t* b = p + 3 * i;
        store32(b, scaleBytes(load32(b), w0));
        store32(b + 32, scaleBytes(load32(b + 32), w1));
        store32(b + 64, scaleBytes(load32(b + 64), w2));
    }
    if (i < n) tintRowScalar(p + 3 * i, n - i, multiplier);
}

// --- AVX-512 (with byte permutes): blocks of 64 pixels --------------------

#define VELK_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The 192 bytes of a block are three parts of 64; part k holds the bytes of
// pixels floor(64k / 3) to floor((64k + 63) / 3), 22 pixels at most.
constexpr std::array<int, 3> kPartPixel = {0, 21, 42};

struct PartPatterns {
    alignas(64) std::uint8_t idx[3][64];
};

// Byte t of part k picks its pixel's byte out of 64 bytes that begin at
// byte `from(k)` of the row: a mask's blue bytes from the part's first
// pixel (stride 3), a block's 64 coverage bytes from the block's first
// pixel (stride 1, from 0).
constexpr PartPatterns partPatterns(bool mask) {
    PartPatterns p{};
    for (std::size_t part = 0; part < 3; ++part)
        for (int t = 0; t < 64; ++t) {
            const int pixel = (64 * static_cast<int>(part) + t) / 3;
            p.idx[part][t] =
                static_cast<std::uint8_t>(mask ? 3 * (pixel - kPartPixel[part]) : pixel);
        }
    return p;
}
constexpr PartPatterns kMaskParts = partPatterns(true);
constexpr PartPatterns kCoverageParts = partPatterns(false);

VELK_AVX512 inline __m512i load64(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
VELK_AVX512 inline void store64(std::uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }
VELK_AVX512 inline __m512i pattern64(const PartPatterns& patterns, std::size_t part) {
    return _mm512_load_si512(patterns.idx[part]);
}

// Byte t of the result is byte pattern[t] of v. (The zero-masking form: the
// plain one leaves GCC 12 seeing an uninitialised operand.)
VELK_AVX512 inline __m512i permute64(__m512i pattern, __m512i v) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, pattern, v);
}

VELK_AVX512 inline __m512i div255z(__m512i x) {
    return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(static_cast<short>(0x8081))), 7);
}

VELK_AVX512 inline __m512i scaleBytes64(__m512i x, __m512i w) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lo = div255z(_mm512_mullo_epi16(_mm512_unpacklo_epi8(x, zero), _mm512_unpacklo_epi8(w, zero)));
    const __m512i hi = div255z(_mm512_mullo_epi16(_mm512_unpackhi_epi8(x, zero), _mm512_unpackhi_epi8(w, zero)));
    return _mm512_packus_epi16(lo, hi);
}

VELK_AVX512 inline __m512i blendVectors64(__m512i s, __m512i d, __m512i w) {
    const __m512i zero = _mm512_setzero_si512(), full = _mm512_set1_epi16(255);
    const __m512i wl = _mm512_unpacklo_epi8(w, zero), wh = _mm512_unpackhi_epi8(w, zero);
    const __m512i lo =
        _mm512_add_epi16(div255z(_mm512_mullo_epi16(_mm512_unpacklo_epi8(s, zero), wl)),
                         div255z(_mm512_mullo_epi16(_mm512_unpacklo_epi8(d, zero), _mm512_sub_epi16(full, wl))));
    const __m512i hi =
        _mm512_add_epi16(div255z(_mm512_mullo_epi16(_mm512_unpackhi_epi8(s, zero), wh)),
                         div255z(_mm512_mullo_epi16(_mm512_unpackhi_epi8(d, zero), _mm512_sub_epi16(full, wh))));
    return _mm512_packus_epi16(lo, hi);
}

VELK_AVX512 void blendAlphaRowAvx512(std::uint8_t* out, const std::uint8_t* colours, const std::uint8_t* mask,
                                     std::uint8_t* weights, std::size_t n, int alpha) {
    constexpr std::size_t kBlock = 64, kBytes = kBlock * 3;
    const __m512i ones = _mm512_set1_epi8(-1);
    const __m512i alphaBytes = _mm512_set1_epi8(static_cast<char>(alpha));
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const std::size_t at = i * 3;
        const std::uint8_t* m = mask + at;
        const __m512i m0 = load64(m), m1 = load64(m + 64), m2 = load64(m + 128);
        const __m512i all = _mm512_and_si512(_mm512_and_si512(m0, m1), m2);
        if (_mm512_cmpneq_epi8_mask(all, ones) == 0) continue;  // clear throughout
        const __m512i any = _mm512_or_si512(_mm512_or_si512(m0, m1), m2);
        if (alpha < 0 && _mm512_test_epi8_mask(any, any) == 0) {
            std::memcpy(out + at, colours + at, kBytes);
            continue;
        }
        // As in the 32-pixel kind, each third of the block alone.
        for (std::size_t part = 0; part < 3; ++part) {
            const __m512i blue =
                permute64(pattern64(kMaskParts, part), load64(m + 3 * static_cast<std::size_t>(kPartPixel[part])));
            if (_mm512_cmpneq_epi8_mask(blue, ones) == 0) continue;
            const std::uint8_t* c = colours + at + 64 * part;
            std::uint8_t* d = out + at + 64 * part;
            if (alpha < 0 && _mm512_test_epi8_mask(blue, blue) == 0) {
                store64(d, load64(c));
                continue;
            }
            __m512i w = _mm512_xor_si512(blue, ones);  // 255 - blue
            if (alpha >= 0) w = scaleBytes64(w, alphaBytes);
            store64(d, blendVectors64(load64(c), load64(d), w));
        }
    }
    if (i < n) blendAlphaRowAvx2(out + i * 3, colours + i * 3, mask + i * 3, weights, n - i, alpha);
}

VELK_AVX512 void coverRowAvx512(std::uint8_t* screen, const std::uint8_t* layer, const std::uint8_t* coverage,
                                std::uint8_t leftOfFirst, std::size_t n, bool shadow) {
    constexpr std::size_t kBlock = 64;
    const __m512i zero = _mm512_setzero_si512(), ones = _mm512_set1_epi8(-1);
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const __m512i own = load64(coverage + i);
        const std::uint8_t left = i == 0 ? leftOfFirst : coverage[i - 1];
        // Nothing to do where neither a pixel nor its left neighbour has ink.
        if (left == 0 && _mm512_test_epi8_mask(own, own) == 0) continue;
        // The left neighbours' coverage: the row one pixel further left.
        __m512i lefts;
        if (i > 0) {
            lefts = load64(coverage + i - 1);
        } else {
            alignas(64) std::array<std::uint8_t, kBlock> first{};
            first[0] = leftOfFirst;
            std::memcpy(first.data() + 1, coverage, kBlock - 1);
            lefts = _mm512_load_si512(first.data());
        }
        std::uint8_t* s = screen + 3 * i;
        const std::uint8_t* l = layer + 3 * i;
        for (std::size_t part = 0; part < 3; ++part) {
            const __m512i pattern = pattern64(kCoverageParts, part);
            __m512i sv = load64(s + 64 * part);
            if (shadow) sv = scaleBytes64(sv, _mm512_xor_si512(permute64(pattern, lefts), ones));
            const __m512i ownBytes = permute64(pattern, own);
            // A pixel without coverage takes nothing of the layer.
            const __m512i ink = _mm512_maskz_mov_epi8(_mm512_cmpneq_epi8_mask(ownBytes, zero), load64(l + 64 * part));
            store64(s + 64 * part, _mm512_adds_epu8(ink, scaleBytes64(sv, _mm512_xor_si512(ownBytes, ones))));
        }
    }
    if (i < n)
        coverRowAvx2(screen + 3 * i, layer + 3 * i, coverage + i, i == 0 ? leftOfFirst : coverage[i - 1], n - i, shadow);
}

VELK_AVX512 void tintRowAvx512(std::uint8_t* p, std::size_t n, const std::array<std::uint8_t, 3>& multiplier) {
    constexpr std::size_t kBlock = 64;
    // A block begins with a pixel: byte b of it is channel b % 3, picked out
    // of the three multipliers.
    const __m512i three = _mm512_set1_epi32(static_cast<int>(multiplier[0] | multiplier[1] << 8 | multiplier[2] << 16));
    const __m512i w0 = permute64(load64(kChannelBytes.data()), three),
                  w1 = permute64(load64(kChannelBytes.data() + 64), three),
                  w2 = permute64(load64(kChannelBytes.data() + 128), three);
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        std::uint8_t* b = p + 3 * i;
        store64(b, scaleBytes64(load64(b), w0));
        store64(b + 64, scaleBytes64(load64(b + 64), w1));
        store64(b + 128, scaleBytes64(load64(b + 128), w2));
    }
    if (i < n) tintRowAvx2(p + 3 * i, n - i, multiplier);
}

#endif  // VELK_X86_KERNELS

}  // namespace

bool rowKernelRuns(RowKernel kind) {
    switch (kind) {
        case RowKernel::scalar: return true;
#if defined(VELK_X86_KERNELS)
        case RowKernel::ssse3: return __builtin_cpu_supports("ssse3");
        case RowKernel::avx2: return __builtin_cpu_supports("avx2");
        case RowKernel::avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
#else
        default: return false;
#endif
    }
    return false;
}

RowKernel bestRowKernel() {
    static const RowKernel best = rowKernelRuns(RowKernel::avx512)  ? RowKernel::avx512
                                  : rowKernelRuns(RowKernel::avx2)  ? RowKernel::avx2
                                  : rowKernelRuns(RowKernel::ssse3) ? RowKernel::ssse3
                                                                    : RowKernel::scalar;
    return best;
}

void blendAlphaRow(RowKernel kind, std::uint8_t* out, const std::uint8_t* colours, const std::uint8_t* mask,
                   std::uint8_t* weights, std::size_t n, int alpha) {
#if defined(VELK_X86_KERNELS)
    if (kind == RowKernel::avx512) return blendAlphaRowAvx512(out, colours, mask, weights, n, alpha);
    if (kind == RowKernel::avx2) return blendAlphaRowAvx2(out, colours, mask, weights, n, alpha);
    if (kind == RowKernel::ssse3) return blendAlphaRowSsse3(out, colours, mask, weights, n, alpha);
#endif
    (void)kind;
    blendAlphaRowScalar(out, colours, mask, weights, n, alpha);
}

void coverRow(RowKernel kind, std::uint8_t* screen, const std::uint8_t* layer, const std::uint8_t* coverage,
              std::uint8_t leftOfFirst, std::size_t n, bool shadow) {
#if defined(VELK_X86_KERNELS)
    // The 16-pixel kind adds little to the scalar one here: the text's rows
    // are mostly empty where it would help.
    if (kind == RowKernel::avx512) return coverRowAvx512(screen, layer, coverage, leftOfFirst, n, shadow);
    if (kind == RowKernel::avx2) return coverRowAvx2(screen, layer, coverage, leftOfFirst, n, shadow);
#endif
    (void)kind;
    coverRowScalar(screen, layer, coverage, leftOfFirst, n, shadow);
}

void tintRow(RowKernel kind, std::uint8_t* pixels, std::size_t n, const std::array<std::uint8_t, 3>& multiplier) {
#if defined(VELK_X86_KERNELS)
    if (kind == RowKernel::avx512) return tintRowAvx512(pixels, n, multiplier);
    if (kind == RowKernel::avx2) return tintRowAvx2(pixels, n, multiplier);
#endif
    (void)kind;
    tintRowScalar(pixels, n, multiplier);
}

}  // namespace velk::graphics
