// SPDX-License-Identifier: MIT
// blitSurface: one routine draws every picture of the scene, in each of its
// transparency modes, with its translucency.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/graphics/screen.h"

#include "engine/graphics/pixel_rows.h"
#include "engine/graphics/scene.h"
#include "engine/core/engine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velk::graphics {

using picture::blendT;
using picture::Surface;
using picture::TransMode;

namespace {

#if defined(__SSE2__)
// floor(x / 255) for x up to 255 * 255, the same value as the table.
inline __m128i div255(__m128i x) {
    // With x = 254 the sum is 255 and the shift gives 0; with x = 255 it is 256 and gives 1. The
    // largest input, 65025, adds up to 65280, which still fits an unsigned 16-bit lane.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
#endif

// An 8-bit picture needs all 256 palette entries because blitSurface looks up pixel bytes in the
// table without a range check.
bool drawable(const Surface& s) {
    if (s.empty()) return false;
    return s.bitCount == 24 || (s.bitCount == 8 && s.colorTable.size() == 256);
}

}  // namespace

// Weights are per byte, not per pixel: 255 takes the source and 0 keeps the destination.
void blendBytesScalar(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* weights, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned w = weights[i];
        dst[i] = static_cast<std::uint8_t>(blendT(src[i], w) + blendT(dst[i], 255 - w));
    }
}

// Blends 16 bytes at a time where SSE2 exists and leaves the rest to the scalar loop. Both must
// round alike, or the last bytes of a row would differ visibly from the others.
void blendBytes(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* weights, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    for (; i + 16 <= n; i += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i wl = _mm_unpacklo_epi8(w, zero), wh = _mm_unpackhi_epi8(w, zero);
        // The two products are divided separately, each rounding down. Source and destination both
        // 100 at weight 128 give 50 + 49 = 99, so this must not be merged into one division
        // without changing the scalar version too.
        const __m128i lo = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), wl)),
                                         div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, wl))));
        const __m128i hi = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), wh)),
                                         div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, wh))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // Without SSE2, i is still 0 and this call does the whole run.
    blendBytesScalar(dst + i, src + i, weights + i, n - i);
}

void blitSurface(Engine& e, const Surface& src, Surface& dst, const std::optional<Rect>& clip, int x, int y) {
    if (!drawable(src) || dst.empty() || dst.bitCount != 24) return;
    const bool alphaMode = src.transMode == TransMode::alpha;
    // Alpha mode reads its mask as three-byte pixels beside the colours, so it has no meaning for
    // palette indices.
    if (alphaMode && src.bitCount != 24) return;

    // The screen bounds the clip; the destination too, for pictures smaller
    // than the screen.
    int left = 0, top = 0, right = dst.width - 1, bottom = dst.height - 1;
    // Right and bottom are inclusive, here and in the clamping below.
    if (clip) {
        left = std::max(clip->left, 0);
        top = std::max(clip->top, 0);
        right = clip->right;
        bottom = clip->bottom;
    }
    right = std::min({right, e.shell.screenWidth - 1, dst.width - 1});
    bottom = std::min({bottom, e.shell.screenHeight - 1, dst.height - 1});

    // At least one cell, so the division below cannot be by zero.
    const int cells = std::max(src.cells, 1);
    const int pitch = src.width / cells;
    // A cell beyond the count (set by command) lies outside the bitmap: it
    // is not drawn.
    if (src.cell < 0 || src.cell >= cells) return;
    // 64-bit arithmetic keeps positions far off the screen from overflowing in the clipping sums.
    std::int64_t w = src.cellWidth();
    std::int64_t h = src.height;
    std::int64_t x0 = static_cast<std::int64_t>(src.cell) * pitch;
    std::int64_t skipRows = 0;
    std::int64_t dx = x, dy = y;
    // Cutting on the left moves the source start by the same amount: x = -10 with w = 100 and left
    // = 0 starts 10 pixels into the cell, 90 wide.
    if (dx < left) {
        x0 += left - dx;
        w -= left - dx;
        dx = left;
    }
    if (dy < top) {
        skipRows = top - dy;
        h -= top - dy;
        dy = top;
    }
    // With dx = 600, w = 100 and right = 639, the last column would be 699, so w becomes 40.
    if (dx + w - 1 > right) w = right - dx + 1;
    if (dy + h - 1 > bottom) h = bottom - dy + 1;
    // Pictures wholly outside the clip end here, before w is converted to an unsigned byte count.
    if (w <= 0 || h <= 0) return;
    const int cellWidth = src.cellWidth();
    const auto bytes = static_cast<std::size_t>(w) * 3;

    // A negative alpha means no translucency at all; values above 255 count as 255.
    int alpha = src.alpha;
    if (alpha > 255) alpha = 255;
    const bool translucent = alpha >= 0;

    // The key of the left-up and right-up modes is a pixel of the whole
    // bitmap, whatever the cell.
    bool keyed = false;
    // No byte equals -1, so a key part left unset matches no pixel.
    int keyB = -1, keyG = -1, keyR = -1, keyIndex = -1;
    // Rows are stored bottom-up, so the top row of the picture is the last one in memory.
    const std::uint8_t* topRow = src.bits.data() + static_cast<std::size_t>(src.height - 1) * src.stride;
    switch (src.transMode) {
        case TransMode::leftup:
        case TransMode::rightup: {
            keyed = true;
            const int kx = src.transMode == TransMode::leftup ? 0 : src.width - 1;
            if (src.bitCount == 8) {
                keyIndex = topRow[kx];
            } else {
                keyB = topRow[kx * 3];
                keyG = topRow[kx * 3 + 1];
                keyR = topRow[kx * 3 + 2];
            }
            break;
        }
        case TransMode::keyColor:
            keyed = true;
            keyB = src.keyBlue;
            keyG = src.keyGreen;
            keyR = src.keyRed;
            keyIndex = src.keyIndex;
            break;
        default: break;
    }

    BlitScratch& scratch = e.screen.blitScratch;
    // The buffers live in the engine's screen state and are reused from call to call; each holds
    // one clipped row.
    scratch.colours.resize(bytes);
    scratch.weights.resize(bytes);
    const bool plainCopy = !alphaMode && !keyed && !translucent;
    const RowKernel kernel = bestRowKernel();
    // One weight serves the whole picture here, so it is filled once before the loop. Keyed
    // pictures write their weights anew for every row.
    if (!alphaMode && !keyed && translucent) std::fill(scratch.weights.begin(), scratch.weights.end(), static_cast<std::uint8_t>(alpha));

    for (std::int64_t row = 0; row < h; ++row) {
        const std::int64_t sy = skipRows + row;
        // sy counts from the top of the picture, and the subtraction turns it into the bottom-up
        // row.
        const std::uint8_t* srow = src.bits.data() + static_cast<std::size_t>(src.height - 1 - sy) * src.stride;
        std::uint8_t* out = dst.pixel(static_cast<int>(dx), static_cast<int>(dy + row));
        const std::uint8_t* colours = srow + x0 * 3;
        // Only the visible pixels of the row go through the palette. From here on both depths are
        // three bytes per pixel in blue, green, red order.
        if (src.bitCount == 8) {
            for (std::int64_t i = 0; i < w; ++i) {
                const picture::RgbQuad& q = src.colorTable[srow[x0 + i]];
                scratch.colours[i * 3] = q.blue;
                scratch.colours[i * 3 + 1] = q.green;
                scratch.colours[i * 3 + 2] = q.red;
            }
            colours = scratch.colours.data();
        }
        if (plainCopy) {
            std::memcpy(out, colours, bytes);
            continue;
        }
        std::uint8_t* weights = scratch.weights.data();
        if (alphaMode) {
#if defined(__SSE2__)
            // The next source row is far from this one: ask for it early.
            if (row + 1 < h) {
                // The next row down lies at a lower address. The check on h keeps this pointer
                // from leaving the bitmap after the last row.
                const std::uint8_t* next = srow - src.stride + x0 * 3;
                // Reaches from the first colour pixel to the end of its mask, one cell width
                // further on.
                const std::size_t span = static_cast<std::size_t>(cellWidth + w) * 3;
                for (std::size_t b = 0; b < span; b += 64) _mm_prefetch(reinterpret_cast<const char*>(next + b), _MM_HINT_T0);
            }
#endif
            // The mask lies one cell width to the right; its blue byte is 0
            // where the picture is opaque.
            blendAlphaRow(kernel, out, colours, srow + (x0 + cellWidth) * 3, weights, static_cast<std::size_t>(w), alpha);
            continue;
        }
        if (keyed) {
            const auto on = static_cast<std::uint8_t>(translucent ? alpha : 255);
            for (std::int64_t i = 0; i < w; ++i) {
                bool transparent;
                if (src.bitCount == 8) {
                    // The index is compared, not the colour: another palette entry of the same
                    // colour stays visible.
                    transparent = srow[x0 + i] == keyIndex;
                } else {
                    const std::uint8_t* p = colours + i * 3;
                    transparent = p[0] == keyB && p[1] == keyG && p[2] == keyR;
                }
                // All three bytes of a pixel get the same weight; 0 leaves the destination pixel
                // as it was.
                weights[i * 3] = weights[i * 3 + 1] = weights[i * 3 + 2] = transparent ? 0 : on;
            }
        }
        // Reached by keyed pictures and by unkeyed translucent ones, whose weights were filled
        // before the loop.
        blendBytes(out, colours, weights, bytes);
    }
}

}  // namespace velk::graphics
