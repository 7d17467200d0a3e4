// SPDX-License-Identifier: MIT
#pragma once
// The text window: its geometry, font and colours, the text layer kept for
// recomposition, and the anti-aliased glyph renderer shared by the printer,
// the selections and the text log.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/scene.h"
#include "engine/graphics/text_layer.h"
#include "engine/core/command_entry.h"
#include "picture/surface.h"
#include "platform/platform.h"
#include "engine/core/text_state.h"

namespace velk {
struct Engine;
}

namespace velk::text {

// How one cell is drawn.
struct GlyphStyle {
    std::string_view face;  // cp932
    int glyphWidth = 26;
    int glyphHeight = 26;
    bool bold = true;
    bool shadow = true;
    std::uint32_t color = 0xFFFFFF;  // 0xRRGGBB
};

// Draws the unit (a double-byte character or two single bytes) at (x, y) of
// screenSurface; `toLayer` also writes the text layer and the coverage map.
// Pixels outside the screen or the clip are left out. The cell is not copied
// to the window.
void drawGlyph(Engine& e, std::string_view unit, int x, int y, const GlyphStyle& style, bool toLayer,
               const std::optional<Rect>& clip = std::nullopt);
// Copies a rectangle of screenSurface to the window picture and shows it.
void showScreenArea(Engine& e, int x, int y, int w, int h);
// The style of a window record (the text window or the menu window): its
// glyph size, bold and shadow, in the current face and the given colour.
template <typename Window>
GlyphStyle glyphStyleOf(const Window& w, std::string_view face, std::uint32_t color) {
    GlyphStyle s;
    s.face = face;
    s.glyphWidth = w.glyphWidth;
    s.glyphHeight = w.glyphHeight;
    s.bold = w.bold != 0;
    s.shadow = w.shadow != 0;
    s.color = color;
    return s;
}
// The text window's style with the current colour.
GlyphStyle windowStyle(const Engine& e, std::uint32_t color);

// The window rectangle clamped to the screen; nothing when it is empty.
std::optional<Rect> clampedWindowRect(const Engine& e);
// The window rectangle extended by two pixels right and below.
Rect windowEffectRect(const Engine& e);

// Puts the window into the composition and shows it with the window effect.
void showTextWindow(Engine& e);
// Ends the current line: a line end in the text log, next row.
void newLine(Engine& e);
// A new page: position 0, 0, the text layer cleared, the face chosen for the
// next page taken; a shown window is redrawn at once.
void clearTextPage(Engine& e);
// Takes the window off the screen unless the erase mode keeps it there.
void hideTextWindow(Engine& e);
// The same whatever the erase mode.
void forceHideTextWindow(Engine& e);

// Pixel position of the next character cell.
// A position or size the script's numbers add up to (origin + column x
// pitch, a cursor's offset from it), worked out in 64 bits and kept within
// 2^30 either way: far outside any screen, and two of them still add up
// inside an int.
inline int screenCoordinate(std::int64_t v) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 30;
    return static_cast<int>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}

int cellX(const Engine& e);
int cellY(const Engine& e);

// The face of a window fresh from a boot (cp932).
const std::string& defaultFaceName();
// Text sprites without a font of their own take the window's.
void syncTextSpriteFont(Engine& e);
// The text layer and the coverage map at the screen size, cleared.
void clearTextLayers(Engine& e);
// The end of the define block: the default face becomes current.
void applyDefaultFace(Engine& e);

// The font menu's choices (cp932 faces, ids 0...998) and the default (40004).
void selectMenuFont(Engine& e, int index);
void selectDefaultFont(Engine& e);
// The faces for the font menu, by menu id.
const std::vector<std::string>& menuFontFaces();
// Puts the faces into a font pop-up before the item "デフォルト", their index
// as the command id.
void fillFontItems(std::vector<platform::MenuItem>& popup);

std::span<const script::CommandEntry> textWindowCommands();

}  // namespace velk::text
