// SPDX-License-Identifier: MIT
#pragma once
// The pixel work of the transitions and of the commands that draw straight
// onto the window, apart from their timing.
#include <cstdint>
#include <vector>

#include "engine/graphics/scene.h"
#include "picture/surface.h"

namespace velk {
struct Engine;
}

namespace velk::graphics::fx {

// Puts the picture on the window. Showing e.screen.windowSurface ends what
// e.screen.windowFrame held (see Screen).
void show(Engine& e, const picture::Surface& s);
// The same for windowSurface changed only inside `changed` since it was
// last shown.
void showChanged(Engine& e, const Rect& changed);
// e.screen.windowFrame at the size of windowSurface, holding what it holds.
void frameFromWindowSurface(Engine& e);

// Copies the columns x0, x0 + step, ... up to right (rows top..bottom) from
// src to dst; with `rows` the same for rows y0, y0 + step, ... up to bottom.
void copyLines(picture::Surface& dst, const picture::Surface& src, const Rect& area, int first, int step, bool rows);

// One cross-fade frame: every second byte of the area of `work`, starting
// with the odd or the even offsets, becomes T(new, level) + T(old, 255 - level).
void crossFadeFrame(picture::Surface& work, const picture::Surface& newPic, const picture::Surface& oldPic,
                    const Rect& area, int level, bool odd);

// One mask frame: the pixels of the area whose mask (blue byte of `mask`)
// is at most `level` take the new picture; their mask becomes 255.
void maskFrame(picture::Surface& window, picture::Surface& mask, const picture::Surface& newPic, const Rect& area,
               int level);

// One soft-mask frame: each pixel not yet done fades from `oldPic` to
// `newPic` by level - mask; past 254 it is the new pixel and done.
void softMaskFrame(picture::Surface& window, const picture::Surface& oldPic, const picture::Surface& newPic,
                   const picture::Surface& mask, std::vector<std::uint8_t>& done, const Rect& area, int level);

// Every block x block square of dst (grid from the bottom-left corner, cut
// at the edges) takes the colour of the bottom-left pixel of the same block
// in src.
void mosaic(picture::Surface& dst, const picture::Surface& src, int block);

// The first cell of `tile` repeated over `dst` from the top-left corner;
// where there is no tile, 0.
void tileMask(picture::Surface& dst, const picture::Surface& tile);

// Moves the whole picture by dx, dy; what is uncovered keeps its old pixels.
void scrollPicture(picture::Surface& s, int dx, int dy);

}  // namespace velk::graphics::fx
