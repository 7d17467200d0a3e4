// SPDX-License-Identifier: MIT
#pragma once
// The screen surfaces: the composed screen, the picture the window shows, the
// background picture and scratch for effects and tools, all at the screen
// size; and the frame that effects draw on the window.
#include <cstdint>
#include <vector>

#include "picture/surface.h"
#include "engine/core/graphics_state.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

// The four screen surfaces at the screen size, 24-bit, black.
void createScreenSurfaces(Engine& e, int width, int height);

}  // namespace velk::graphics
