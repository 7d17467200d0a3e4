// SPDX-License-Identifier: MIT
#pragma once
// The screen beside the scene: shakes and the flash drawn on the window,
// bars and numbers drawn at the end of every recomposition, the colour
// filters' commands, direct window copies and the mouse cursor.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/scene.h"
#include "engine/core/command_entry.h"
#include "picture/surface.h"
#include "platform/platform.h"
#include "engine/core/graphics_state.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

// Bars, then numbers, onto screenSurface inside the area (inclusive);
// refreshScreen calls it after the filters.
void drawBarsAndNumbers(Engine& e, const Rect& area);

// The window procedure, for every message but the timer's: the custom cursor
// while the pointer is inside the client area.
void applyCustomCursor(Engine& e, int mouseX, int mouseY);

// A Windows cursor (.cur, or an icon) or the first frame of an animated
// cursor (.ani) as a colour cursor; nothing when the bytes are none of these.
std::optional<platform::CursorImage> decodeCursorFile(std::span<const std::uint8_t> bytes);

// quake, quakex, quakey, flushout, yugami, monocro, nega, bar, barclear,
// prnum, prnumclear, blt, ofscpy, mousecursor.
std::span<const script::CommandEntry> screenCommands();

}  // namespace velk::graphics
