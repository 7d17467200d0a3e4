// SPDX-License-Identifier: MIT
// Sixteen pixels at a time with byte shuffles where the processor has them
// (SSSE3), one at a time otherwise and for the last few.
#include "platform/pixel_upload.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELK_X86_UPLOAD 1
#endif

namespace velk::platform {
namespace {

void bgrToXrgbScalar(const std::uint8_t* bgr, std::uint32_t* xrgb, int pixels) {
    for (int x = 0; x < pixels; ++x, bgr += 3)
        xrgb[x] = 0xFF000000u | (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | std::uint32_t{bgr[0]};
}

#if defined(VELK_X86_UPLOAD)
__attribute__((target("ssse3"))) void bgrToXrgbSsse3(const std::uint8_t* bgr, std::uint32_t* xrgb, int pixels) {
    // Four pixels (12 bytes) of a 16-byte load become four 32-bit pixels;
    // the index -1 gives the zero that the alpha byte is ORed into.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // Each load reads 16 bytes for 12: the last block stops 4 bytes early.
    for (; x + 16 <= pixels && (x + 16) * 3 + 4 <= pixels * 3; x += 16) {
        const std::uint8_t* s = bgr + 3 * x;
        for (int k = 0; k < 4; ++k) {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12 * k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(xrgb + x + 4 * k), _mm_or_si128(_mm_shuffle_epi8(in, spread), alpha));
        }
    }
    bgrToXrgbScalar(bgr + 3 * x, xrgb + x, pixels - x);
}

bool haveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

}  // namespace

void bgrToXrgb(const std::uint8_t* bgr, std::uint32_t* xrgb, int pixels) {
#if defined(VELK_X86_UPLOAD)
    if (haveSsse3()) return bgrToXrgbSsse3(bgr, xrgb, pixels);
#endif
    bgrToXrgbScalar(bgr, xrgb, pixels);
}

}  // namespace velk::platform
