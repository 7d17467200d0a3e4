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
#include "engine/script/dispatcher.h"
#include "picture/surface.h"

namespace velk {
struct Engine;
}

namespace velk::text {

using graphics::Rect;

inline constexpr int kMaxLinks = 256;

struct LinkArea {
    int number = 0;
    int x = 0;
    int y = 0;
    int endX = 0;
};

// The window as every run starts it: geometry, font size, speed, colours,
// modes and the page. The run reset puts the screen size in x2, y2 and the
// current face in faceInUse.
struct TextWindowPerRun {
    int originX = 8;
    int originY = 16;
    int columns = 23;
    int rows = 16;
    int glyphWidth = 26;
    int glyphHeight = 26;
    int pitchX = 26;
    int pitchY = 28;
    // 20 ms per character: 50 characters a second, the menu's normal speed.
    // -1: the speed chosen in the menu.
    int speed = 20;
    int bold = 1;
    int shadow = 1;
    int x1 = 0;
    int y1 = 0;
    int x2 = 640;
    int y2 = 480;
    std::int32_t windowColor = 0x999999;  // -1: the window image is drawn
    picture::Surface windowImage;
    int column = 0;
    int row = 0;
    std::array<std::uint8_t, 3> textColor{255, 255, 255};  // R, G, B
    std::string faceInUse;  // the page's face; a new page takes currentFace
    bool shown = false;
    bool inComposition = false;
    int textMode = 1;
    int eraseMode = 1;
    int charactersInLine = 0;
    int linkCount = 0;
    bool linkOpen = false;
};

// The whole window; what lies outside TextWindowPerRun is set by the define
// block and the menu and outlives runs.
struct TextWindow : TextWindowPerRun {
    std::string currentFace;
    std::string defaultFace;
    bool windowBehind = false;
    std::string clickstr;
    int clickstrMargin = 0;
    bool linePage = false;
    std::array<LinkArea, kMaxLinks> links{};  // the first linkCount are in use
    std::array<std::uint8_t, 3> linkColor{255, 255, 64};
    // defaultspeed, ms per character: slow, normal, fast; twice and half the
    // normal 20 ms.
    std::array<int, 3> menuSpeeds{40, 20, 10};
};

// The text layer (TextState::layer) holds the text colour of every text
// pixel times its coverage (24-bit, screen size); the coverage map the
// coverage itself, one byte per pixel, rows bottom-up.
struct CoverageMap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    // The rows that may hold text, in the layer as here (none: bottom < top);
    // kept with the coverage, as a copy of both must keep it too. A page
    // clear then clears only these rows, and a composition looks only at them.
    int inkTop = 0;
    int inkBottom = -1;
    std::uint8_t& at(int x, int y) {
        return bytes[static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
};

// The window's tint as last applied: the scene under the window and the
// same pixels tinted, rows of the clamped window rectangle top first, three
// bytes a pixel. A recomposition over an unchanged row copies the tinted row
// instead of tinting it again; a changed row is tinted and kept. The pair
// always holds a pixel and its tint, so it is never stale and needs no reset.
struct TintedBackdrop {
    Rect area{};
    std::int32_t color = -1;
    std::vector<std::uint8_t> scene;
    std::vector<std::uint8_t> tinted;
};

// Glyphs are drawn at three times their size and filtered down 1-2-1.
struct GlyphSurface {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  // top row first
};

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

std::span<const script::CommandEntry> textWindowCommands();

}  // namespace velk::text
