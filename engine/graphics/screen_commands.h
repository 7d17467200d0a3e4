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
#include "engine/script/dispatcher.h"
#include "picture/surface.h"
#include "platform/platform.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

inline constexpr int kBarSlots = 100;
inline constexpr int kNumberSlots = 100;

struct Bar {
    int x = -1;  // -1: the slot is free
    int y = 0;
    int width = 0;
    int height = 0;
    int value = 0;
    int maximum = 0;
    std::uint32_t color = 0;  // 0xRRGGBB
};

struct NumberDisplay {
    int x = -1;  // -1: the slot is free
    int y = 0;
    int digitWidth = 0;
    int digitHeight = 0;
    int value = 0;
    std::uint32_t color = 0;  // 0xRRGGBB
};

// Bars and numbers: freed at every boot and at the start of every run.
struct ScreenOverlays {
    std::array<Bar, kBarSlots> bars;
    std::array<NumberDisplay, kNumberSlots> numbers;
};

struct ScreenExtras {
    ScreenOverlays overlays;
    std::optional<platform::CursorImage> cursor;  // mousecursor; none: the standard arrow
    bool cursorApplied = false;
    // The picture blt copies from: the button base image (btndef loads it here).
    picture::Surface buttonBaseImage;
    std::string buttonBaseName;  // its image tag, as the save files keep it
};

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
