// SPDX-License-Identifier: MIT
// The pixel work of the transitions. Every routine clips to both pictures,
// so an area that reaches past a smaller picture reads nothing outside it.
#include "engine/graphics/effects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/engine.h"

namespace velk::graphics::fx {

using picture::Surface;

namespace {

// The area cut to every picture given.
Rect clipTo(Rect r, std::initializer_list<const Surface*> pictures) {
    // Edges are inclusive, hence the - 1. With a 640-wide picture, columns 600..700 become
    // 600..639; with a 500-wide one they become 600..499, which empty() reports as nothing to
    // draw.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    for (const Surface* s : pictures) {
        r.right = std::min(r.right, s->width - 1);
        r.bottom = std::min(r.bottom, s->height - 1);
    }
    return r;
}

bool empty(const Rect& r) { return r.left > r.right || r.top > r.bottom; }

// Row pointer of T(., w): T(a, w) == blendRow(w)[a].
const std::uint8_t* blendRow(unsigned w) { return picture::blendTable.data() + (static_cast<std::size_t>(w & 0xFF) << 8); }

}  // namespace

void show(Engine& e, const Surface& s) {
    // The test compares addresses, so showing a copy of windowSurface with equal pixels leaves
    // windowFrameDrawnOn as it is.
    if (&s == &e.screen.windowSurface) e.screen.windowFrameDrawnOn = false;
    if (s.empty() || s.bitCount != 24) return;
    shell::present(e, s);
}

void showChanged(Engine& e, const Rect& changed) {
    Screen& screen = e.screen;
    // Presenting only `changed` is enough only while the rest of the window already shows
    // windowSurface. If it was not shown yet, or windowFrame was drawn on since, the whole surface
    // goes out through show, which also clears windowFrameDrawnOn.
    if (!screen.windowSurfaceShown || screen.windowFrameDrawnOn) {
        show(e, screen.windowSurface);
        return;
    }
    if (screen.windowSurface.empty() || screen.windowSurface.bitCount != 24) return;
    shell::presentChanged(e, screen.windowSurface, changed);
}

void frameFromWindowSurface(Engine& e) {
    const Surface& w = e.screen.windowSurface;
    Surface& frame = e.screen.windowFrame;
    // The sizes must agree before the whole pixel buffer is copied, or the frame's width and
    // height would no longer describe its bits.
    if (frame.width != w.width || frame.height != w.height) frame.create(w.width, w.height);
    frame.bits = w.bits;
}

void copyLines(Surface& dst, const Surface& src, const Rect& area, int first, int step, bool rows) {
    const Rect r = clipTo(area, {&dst, &src});
    // A step of 0 or less would keep the loops below from ever passing the far edge.
    if (empty(r) || step <= 0) return;
    if (rows) {
        // Lines are counted from the unclipped top, so clipping does not shift the pattern: top
        // -3, first 0 and step 4 give rows -3, 1, 5, of which -3 is skipped. Counting from the
        // clipped top would give 0, 4, 8 instead. Columns below work the same way.
        for (int y = area.top + first; y <= r.bottom; y += step)
            if (y >= r.top) std::memcpy(dst.pixel(r.left, y), src.pixel(r.left, y), static_cast<std::size_t>(r.right - r.left + 1) * 3);
        return;
    }
    for (int x = area.left + first; x <= r.right; x += step) {
        if (x < r.left) continue;
        for (int y = r.top; y <= r.bottom; ++y) std::memcpy(dst.pixel(x, y), src.pixel(x, y), 3);
    }
}

void crossFadeFrame(Surface& work, const Surface& newPic, const Surface& oldPic, const Rect& area, int level, bool odd) {
    const Rect r = clipTo(area, {&work, &newPic, &oldPic});
    if (empty(r) || work.stride != newPic.stride || work.stride != oldPic.stride) return;
    // The weights add up to 255, for example 64 for the new picture and 191 for the old. blendRow
    // keeps only the low 8 bits, so level must stay within 0..255: 256 would wrap to weight 0 for
    // the new picture and 255 for the old.
    const std::uint8_t* tNew = blendRow(static_cast<unsigned>(level));
    const std::uint8_t* tOld = blendRow(static_cast<unsigned>(255 - level));
    const std::size_t n = static_cast<std::size_t>(r.right - r.left + 1) * 3;
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint8_t* w = work.pixel(r.left, y);
        const std::uint8_t* a = newPic.pixel(r.left, y);
        const std::uint8_t* b = oldPic.pixel(r.left, y);
        // Parity of the byte offset in the whole picture.
        const std::size_t offset = static_cast<std::size_t>(w - work.bits.data());
        // Starts on the first byte whose offset has the wanted parity. If the row begins at offset
        // 9, odd takes 9, 11, 13 and even takes 10, 12, 14. Two calls with opposite parity are
        // needed to touch every byte of the area.
        std::size_t i = (offset % 2 == 1) == odd ? 0 : 1;
        for (; i < n; i += 2) w[i] = static_cast<std::uint8_t>(tNew[a[i]] + tOld[b[i]]);
    }
}

// The mask is used up as the effect runs, so each run needs a fresh one. A mask value of 40 is
// copied at level 50 and set to 255, so level 60 passes it by. Level 255 matches every pixel,
// finished ones included, and so completes the area.
void maskFrame(Surface& window, Surface& mask, const Surface& newPic, const Rect& area, int level) {
    const Rect r = clipTo(area, {&window, &mask, &newPic});
    if (empty(r)) return;
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint8_t* w = window.pixel(r.left, y);
        std::uint8_t* m = mask.pixel(r.left, y);
        const std::uint8_t* s = newPic.pixel(r.left, y);
        for (int x = r.left; x <= r.right; ++x, w += 3, m += 3, s += 3)
            if (*m <= level) {
                w[0] = s[0];
                w[1] = s[1];
                w[2] = s[2];
                *m = 255;
            }
    }
}

void softMaskFrame(Surface& window, const Surface& oldPic, const Surface& newPic, const Surface& mask,
                   std::vector<std::uint8_t>& done, const Rect& area, int level) {
    const Rect r = clipTo(area, {&window, &oldPic, &newPic, &mask});
    // `done` holds one byte per pixel of the whole window, not of the area, and is indexed by y *
    // window.width + x. It has to persist between the frames of one effect and start out as zeros.
    if (empty(r) || done.size() < static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height)) return;
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint8_t* w = window.pixel(r.left, y);
        const std::uint8_t* o = oldPic.pixel(r.left, y);
        const std::uint8_t* s = newPic.pixel(r.left, y);
        const std::uint8_t* m = mask.pixel(r.left, y);
        std::uint8_t* d = done.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width);
        for (int x = r.left; x <= r.right; ++x, w += 3, o += 3, s += 3, m += 3) {
            if (d[x]) continue;
            const int diff = level - *m;
            // The fade of this pixel has not begun, so the window keeps what it shows there.
            if (diff < 0) continue;
            // A pixel finishes at level mask + 255, so levels must run up to 510 before a mask
            // value of 255 is done.
            if (diff > 254) {
                w[0] = s[0];
                w[1] = s[1];
                w[2] = s[2];
                d[x] = 1;
                continue;
            }
            // Blends from oldPic rather than from the window, so earlier frames do not accumulate.
            // Mask 100 at level 150 gives a difference of 50: weight 50 for the new picture, 205
            // for the old.
            const std::uint8_t* tNew = blendRow(static_cast<unsigned>(diff));
            const std::uint8_t* tOld = blendRow(static_cast<unsigned>(255 - diff));
            w[0] = static_cast<std::uint8_t>(tOld[o[0]] + tNew[s[0]]);
            w[1] = static_cast<std::uint8_t>(tOld[o[1]] + tNew[s[1]]);
            w[2] = static_cast<std::uint8_t>(tOld[o[2]] + tNew[s[2]]);
        }
    }
}

void mosaic(Surface& dst, const Surface& src, int block) {
    if (block <= 0 || dst.empty() || src.empty()) return;
    const int W = std::min(dst.width, src.width), H = std::min(dst.height, src.height);
    // Rows counted in memory order, from the bottom of the picture.
    const auto rowOf = [](Surface& s, int memoryRow) { return s.bits.data() + static_cast<std::size_t>(memoryRow) * s.stride; };
    for (int by = 0; by < H; by += block) {
        // The last block is cut at the edge: with H 480 and block 50 it starts at row 450 and has
        // 30 rows. Columns are cut likewise.
        const int rows = std::min(block, H - by);
        const std::uint8_t* srcRow = src.bits.data() + static_cast<std::size_t>(by) * src.stride;
        for (int bx = 0; bx < W; bx += block) {
            const int cols = std::min(block, W - bx);
            const std::uint8_t* c = srcRow + static_cast<std::size_t>(bx) * 3;
            // The colour is taken before the block is written, and each block reads only its own
            // corner pixel, so dst and src may be the same surface.
            const std::uint8_t b = c[0], g = c[1], red = c[2];
            for (int y = by; y < by + rows; ++y) {
                std::uint8_t* p = rowOf(dst, y) + static_cast<std::size_t>(bx) * 3;
                for (int x = 0; x < cols; ++x, p += 3) {
                    p[0] = b;
                    p[1] = g;
                    p[2] = red;
                }
            }
        }
    }
}

void tileMask(Surface& dst, const Surface& tile) {
    // Clearing comes first so that a missing tile leaves a mask of zeros, which maskFrame replaces
    // in full at level 0.
    std::fill(dst.bits.begin(), dst.bits.end(), std::uint8_t{0});
    const int tw = tile.cellWidth(), th = tile.height;
    // A zero tile width or height would make the loops below endless.
    if (tile.empty() || tw <= 0 || th <= 0) return;
    for (int y = 0; y < dst.height; y += th)
        for (int x = 0; x < dst.width; x += tw) picture::copyRect(dst, x, y, tw, th, tile, 0, 0);
}

void scrollPicture(Surface& s, int dx, int dy) {
    if (s.empty()) return;
    const int W = s.width, H = s.height;
    // A shift by the full width or more leaves no pixel to keep, so the picture stays unmoved on
    // that axis; the vertical shift is treated the same way.
    if (dx != 0 && std::abs(dx) < W) {
        // With W 640 and dx 10, 630 pixels (1890 bytes) of each row move. Source and target
        // overlap within the row, hence memmove.
        const std::size_t keep = static_cast<std::size_t>(W - std::abs(dx)) * 3;
        for (int y = 0; y < H; ++y) {
            std::uint8_t* row = s.pixel(0, y);
            if (dx > 0)
                std::memmove(row + static_cast<std::size_t>(dx) * 3, row, keep);
            else
                std::memmove(row, row - static_cast<std::ptrdiff_t>(dx) * 3, keep);
        }
    }
    if (dy != 0 && std::abs(dy) < H) {
        const std::size_t rowBytes = static_cast<std::size_t>(W) * 3;
        // Row y takes row y - dy, so each source row must be read before it is overwritten. With
        // dy 3, row 5 takes row 2; going from the top down, row 2 could already hold moved pixels.
        // A negative dy needs the opposite order.
        if (dy > 0)  // down on the screen: from the bottom row up
            for (int y = H - 1; y >= dy; --y) std::memmove(s.pixel(0, y), s.pixel(0, y - dy), rowBytes);
        else
            for (int y = 0; y < H + dy; ++y) std::memmove(s.pixel(0, y), s.pixel(0, y - dy), rowBytes);
    }
}

}  // namespace velk::graphics::fx
