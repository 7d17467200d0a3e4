// SPDX-License-Identifier: MIT
#pragma once
// The scene behind the screen picture: background, three standing pictures,
// 256 sprites and the switches that change what a recomposition draws. A
// command changes the scene and marks the rectangle it touched; refreshScreen
// recomposes marked areas of screenSurface from the whole scene.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "picture/surface.h"
#include "engine/core/graphics_state.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

// After the screen size is known: centres of the three slots and the base line.
void layoutScene(Engine& e);

bool dirtyEmpty(const Engine& e);
void addDirtyRect(Engine& e, int left, int top, int right, int bottom);
// The rectangle a picture at (x, y) covers, as it is marked dirty.
void markSurface(Engine& e, const picture::Surface& s, int x, int y);
void markWholeScreen(Engine& e);

// Draws the current cell of `src` at (x, y) into the 24-bit `dst`, with its
// transparency mode and alpha, inside `clip` (inclusive; none: all of dst,
// always within the screen size).
void blitSurface(Engine& e, const picture::Surface& src, picture::Surface& dst, const std::optional<Rect>& clip, int x,
                 int y);

// Recomposes the area of screenSurface (none: the whole screen). The window is
// not touched.
void refreshScreen(Engine& e, const std::optional<Rect>& area = std::nullopt);

// One step of the cell animation of sprites and standing pictures; shows what
// changed at once. Waits call it between messages.
void animateCells(Engine& e);
// Milliseconds until animateCells next has a cell to change (0: now);
// UINT32_MAX when nothing animates.
std::uint32_t msUntilNextCell(Engine& e);

// While an effect runs, the animation holds still: an effect pumps messages,
// and a nested recomposition would show half of its picture.
class AnimationPause {
public:
    explicit AnimationPause(Engine& e);
    ~AnimationPause();
    AnimationPause(const AnimationPause&) = delete;
    AnimationPause& operator=(const AnimationPause&) = delete;

private:
    Engine& e_;
};

// The blend of one row of bytes: out = T(src, w) + T(dst, 255 - w), w the
// weight of each byte. Shared by every drawing mode; exposed for the tests
// that hold it against the table.
void blendBytes(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* weights, std::size_t n);
void blendBytesScalar(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* weights, std::size_t n);

}  // namespace velk::graphics
