// SPDX-License-Identifier: MIT
// The text window: geometry, the glyph renderer, the text layer and its
// composition, showing and hiding, and the window commands.
#include "engine/text/text_window.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/pixel_rows.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/menu_resource.h"
#include "engine/core/error_report.h"
#include "engine/core/args.h"
#include "engine/text/scene_link.h"
#include "engine/text/text_log.h"
#include "engine/text/text_printer.h"
#include "platform/encoding.h"
#include "platform/fonts.h"
#include "engine/core/check.h"

namespace velk::text {

namespace {

using picture::blendT;
using script::readNumber;

// The layers follow the screen size, which is known only after the scenario
// was read.
void ensureLayers(Engine& e) {
    const int w = e.screen.screenSurface.width;
    const int h = e.screen.screenSurface.height;
    picture::Surface& layer = e.text.layer;
    CoverageMap& coverage = e.text.coverage;
    // Each store is rebuilt only when its own size differs from the screen's, so a call with the
    // size unchanged leaves the text already kept in place.
    if (layer.width != w || layer.height != h) layer.create(w, h);
    if (coverage.width != w || coverage.height != h) {
        coverage.width = w;
        coverage.height = h;
        coverage.bytes = picture::PixelBytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(std::max(h, 0)));
        // A top below the bottom marks the empty range: a loop from row 0 to row -1 visits
        // nothing, and drawGlyph takes the next glyph's rows as the whole range.
        coverage.inkTop = 0;
        coverage.inkBottom = -1;
    }
}

// Merges by maximum instead of overwriting, so the second half-width character cannot wipe out ink
// of the first where their boxes overlap. Columns that fall outside the surface are dropped.
void pasteCoverage(GlyphSurface& glyph, const platform::GlyphCoverage& g, int dx) {
    for (int y = 0; y < g.height && y < glyph.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            int gx = dx + x;
            if (gx < 0 || gx >= glyph.width) continue;
            std::uint8_t& d = glyph.coverage[static_cast<std::size_t>(y * glyph.width + gx)];
            d = std::max(d, g.at(x, y));
        }
}

// The glyph surface at three times the cell, filled black, the unit drawn
// white at its top-left corner.
void renderUnit(platform::Fonts& fonts, GlyphSurface& glyph, std::string_view unit, const GlyphStyle& style) {
    int w = 3 * style.glyphWidth;
    int h = 3 * style.glyphHeight;
    // The surface only grows. After a glyph 72 wide, one 48 wide uses the left part of each row,
    // and the stride stays 72; filtered therefore steps by glyph.width and not by the width of the
    // unit.
    if (glyph.width < w || glyph.height < h) {
        glyph.width = std::max(glyph.width, w);
        glyph.height = std::max(glyph.height, h);
    }
    // The whole surface is cleared, because pasteCoverage keeps the larger value and would let the
    // previous glyph show through.
    glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * glyph.height, 0);
    platform::FontFace face = fonts.openFont(style.face);
    platform::CellSize size{w, h};
    // An empty unit leaves the surface black, which gives a cell without ink.
    if (unit.empty()) return;
    if (platform::isLeadByte(static_cast<unsigned char>(unit[0]))) {
        pasteCoverage(glyph, fonts.renderGlyph(face, unit.substr(0, 2), size, style.bold), 0);
        return;
    }
    // Two half-width characters share the cell.
    int x = 0;
    for (std::size_t i = 0; i < unit.size() && i < 2; ++i) {
        if (unit[i] == 0) break;
        platform::GlyphCoverage g = fonts.renderGlyph(face, unit.substr(i, 1), size, style.bold);
        pasteCoverage(glyph, g, x);
        // The advance is measured at three times the size, so the second character can start on a
        // third of a cell pixel; the filter evens that out.
        x += g.advance;
    }
}

// Weighs the 3 by 3 block behind one cell pixel with 1 2 1, 2 4 2, 1 2 1. The weights add up to
// 16, hence the shift by 4: a block of 255 sums to 4080 and gives 255 again. The caller keeps cx
// and cy inside the cell, as nothing is checked here.
std::uint8_t filtered(const GlyphSurface& glyph, int cx, int cy) {
    const int stride = glyph.width;
    const std::uint8_t* p = glyph.coverage.data() + static_cast<std::size_t>(3 * cy * stride + 3 * cx);
    unsigned sum = p[0] + 2u * p[1] + p[2];
    p += stride;
    sum += 2u * p[0] + 4u * p[1] + 2u * p[2];
    p += stride;
    sum += p[0] + 2u * p[1] + p[2];
    return static_cast<std::uint8_t>(sum >> 4);
}

// The unit's coverage at its cell size, top row first: from the cache, or
// rendered and filtered now and kept.
const std::vector<std::uint8_t>& cellCoverage(Engine& e, std::string_view unit, const GlyphStyle& style) {
    GlyphCache& cache = e.text.glyphCache;
    // The key takes what shapes the coverage: face, unit, size and weight. Colour and shadow are
    // left out because drawGlyph applies them afterwards, so one cached cell serves every colour.
    const std::string key = GlyphCache::keyOf(style.face, unit, style.glyphWidth, style.glyphHeight, style.bold);
    if (const std::vector<std::uint8_t>* kept = cache.find(key)) return *kept;
    renderUnit(e.text.fonts, e.text.glyph, unit, style);
    // The cell is packed without padding: its stride is the glyph width, which drawGlyph counts on
    // when it steps through the rows.
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(style.glyphWidth) * static_cast<std::size_t>(style.glyphHeight));
    for (int cy = 0; cy < style.glyphHeight; ++cy)
        for (int cx = 0; cx < style.glyphWidth; ++cx)
            cell[static_cast<std::size_t>(cy * style.glyphWidth + cx)] = filtered(e.text.glyph, cx, cy);
    return cache.insert(key, std::move(cell));
}

// Tints `r` of the screen, inside the text window: each channel times the
// window colour's.
void tintWindowArea(Engine& e, const Rect& r) {
    picture::Surface& screen = e.screen.screenSurface;
    // The low byte comes first, in the order of a pixel's bytes: 0x112233 gives the multipliers
    // 0x33, 0x22, 0x11. The window must have a colour here, since a negative value stands for a
    // picture.
    const auto c = static_cast<std::uint32_t>(e.text.window.windowColor);
    const std::array<std::uint8_t, 3> multiplier = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                                    static_cast<std::uint8_t>(c >> 16)};
    const graphics::RowKernel kernel = graphics::bestRowKernel();
    for (int y = r.top; y <= r.bottom; ++y)
        graphics::tintRow(kernel, screen.pixel(r.left, y), static_cast<std::size_t>(r.right - r.left + 1), multiplier);
}

void hideNow(Engine& e) {
    TextWindow& w = e.text.window;
    // Both flags fall before the refresh, because composeTextWindow draws nothing once
    // inComposition is false; the refreshed area then holds the scene without the window.
    w.shown = false;
    w.inComposition = false;
    // Checking mode keeps the state and draws nothing: the command that
    // hides the window has its arguments still to read.
    if (script::checking(e)) return;
    Rect r{w.x1, w.y1, w.x2, w.y2};
    graphics::refreshScreen(e, r);
    playWindowEffect(e, r);
}

// Shows the result at once, without the window effect. The whole screen is taken because the
// window may have moved, so its old and new places can differ.
void repaintWholeScreen(Engine& e) {
    graphics::refreshScreen(e);
    showAtOnce(e, Rect{0, 0, e.screen.screenSurface.width - 1, e.screen.screenSurface.height - 1});
}

// --- commands ---

struct WindowBackground {
    // When this is set, the window is a tint of that colour; when it is empty, `image` holds the
    // tag of a picture.
    std::optional<std::uint32_t> color;
    std::string image;
};

WindowBackground readWindowBackground(Engine& e) {
    WindowBackground b;
    b.color = readColorOrString(e, b.image);
    return b;
}

// The loader reports a missing picture; when it is told to stay silent, the
// window is left without a rectangle and text lines print nothing.
void setWindowImage(Engine& e, const std::string& tag) {
    // A negative colour makes composeTextWindow use the picture. It is set before the load, so the
    // previous tint is gone even if no picture arrives.
    e.text.window.windowColor = -1;
    loadPicture(e, e.text.window.windowImage, tag);
}

// Reads the whole statement into locals before it touches the window, so the old window can still
// be hidden and its page logged with the old geometry.
void cmdSetwindow(Engine& e, bool) {
    int v[11];
    for (int i = 0; i < 11; ++i) {
        if (i) script::expectComma(e);
        v[i] = readNumber(e);
    }
    script::expectComma(e);
    WindowBackground bg = readWindowBackground(e);
    script::expectComma(e);
    int x1 = readNumber(e);
    script::expectComma(e);
    int y1 = readNumber(e);
    int x2 = 0;
    int y2 = 0;
    // Only the colour form states its right and bottom edges; with a picture they follow from the
    // picture's size, and no further arguments are read.
    if (bg.color) {
        script::expectComma(e);
        x2 = readNumber(e);
        script::expectComma(e);
        y2 = readNumber(e);
    }
    if (v[2] < 0 || v[3] < 0) shell::reportErrorf(e, "エラー", "setwindowの縦横文字数指定が間違っています。");
    // Hiding comes first, while x1 to y2 still name the area the old window covers. With the
    // window hidden, clearTextPage resets the cursor and the layers without repainting.
    forceHideTextWindow(e);
    clearTextPage(e);
    flushTextLog(e);
    TextWindow& w = e.text.window;
    w.originX = v[0];
    w.originY = v[1];
    w.columns = v[2];
    w.rows = v[3];
    w.glyphWidth = v[4];
    w.glyphHeight = v[5];
    // The script gives the gap between cells, while the pitch is the distance from one cell to the
    // next: a gap of 2 with a glyph 24 wide gives 26. The sum is taken in 64 bits because both are
    // arbitrary script numbers.
    w.pitchX = screenCoordinate(std::int64_t{v[6]} + v[4]);
    w.pitchY = screenCoordinate(std::int64_t{v[7]} + v[5]);
    w.speed = v[8];
    w.bold = v[9];
    w.shadow = v[10];
    // The sprite font is a copy, so it is renewed only after size, pitch, weight and shadow are
    // set.
    syncTextSpriteFont(e);
    w.x1 = x1;
    w.y1 = y1;
    if (bg.color) {
        w.windowColor = static_cast<std::int32_t>(*bg.color);
        w.windowImage.reset();
        w.x2 = x2;
        w.y2 = y2;
    } else {
        setWindowImage(e, bg.image);
        // The edges are inclusive: x1 = 10 and a width of 200 give x2 = 209. A width of 0 gives x2
        // = x1 - 1, for which clampedWindowRect finds no rectangle.
        w.x2 = x1 + w.windowImage.cellWidth() - 1;
        w.y2 = y1 + w.windowImage.height - 1;
    }
    repaintWholeScreen(e);
}

// Exchanges the background alone. The rectangle, the cursor and the text stay, even when the new
// picture has another size.
void cmdSetwindow2(Engine& e, bool) {
    WindowBackground bg = readWindowBackground(e);
    if (bg.color) {
        e.text.window.windowColor = static_cast<std::int32_t>(*bg.color);
        e.text.window.windowImage.reset();
    } else {
        setWindowImage(e, bg.image);
    }
    repaintWholeScreen(e);
}

// A speed of -1 makes characterDelay use the menu's speed; 0 and other negative values print
// without a delay.
void cmdTextspeed(Engine& e, bool) { e.text.window.speed = readNumber(e); }

// Sets the three delays, in milliseconds, among which characterDelay chooses by the player's text
// speed while the window's speed is -1.
void cmdDefaultspeed(Engine& e, bool) {
    for (int i = 0; i < 3; ++i) {
        if (i) script::expectComma(e);
        e.text.window.menuSpeeds[static_cast<std::size_t>(i)] = readNumber(e);
    }
}

// The cell is not compared with the window here; printUnit reports a character that would fall
// outside it.
void cmdLocate(Engine& e, bool) {
    int c = readNumber(e);
    script::expectComma(e);
    int r = readNumber(e);
    e.text.window.column = c;
    e.text.window.row = r;
}

void cmdBr(Engine& e, bool) { newLine(e); }

void cmdPuttext(Engine& e, bool) {
    printText(e, script::readString(e));
    // The restart is done after printText has returned, not from inside its walk over the line.
    if (e.script.rightClickRestartRequest) shell::startScenario(e);
}

void cmdClickstr(Engine& e, bool) {
    std::string s = script::readString(e);
    script::expectComma(e);
    // The margin counts rows from the bottom in which a clickstr character gives a page wait
    // instead of a click wait. With 8 rows and a margin of 2, rows 0 to 5 wait for a click and
    // rows 6 and 7 end the page.
    e.text.window.clickstrMargin = readNumber(e);
    e.text.window.clickstr = std::move(s);
}

void cmdLinepage(Engine& e, bool) { e.text.window.linePage = true; }
// An empty segment is enough to show the window. It also meets the end of a line at once, so a
// cursor past column 0 moves to the next row.
void cmdTexton(Engine& e, bool) { printText(e, ""); }
void cmdTextoff(Engine& e, bool) { forceHideTextWindow(e); }

void cmdTextclear(Engine& e, bool) {
    // The page is closed in the log before the window is cleared; textcommit does this first half
    // alone and leaves the text standing.
    logPageBreak(e);
    clearTextPage(e);
}

void cmdTextcommit(Engine& e, bool) { logPageBreak(e); }

void cmdTextmode(Engine& e, bool) {
    int n = readNumber(e);
    // The window is not shown again here; the next printText does that when it finds the window
    // hidden.
    if (e.text.window.shown) forceHideTextWindow(e);
    e.text.window.textMode = n;
}

void cmdErasetextwindow(Engine& e, bool) { e.text.window.eraseMode = readNumber(e); }
void cmdWindowback(Engine& e, bool) { e.text.window.windowBehind = true; }
// The text does not change face yet: faceInUse takes this name in clearTextPage, so one page keeps
// one face.
void cmdSetfont(Engine& e, bool) { e.text.window.currentFace = script::readString(e); }
void cmdDefaultfont(Engine& e, bool) { e.text.window.defaultFace = script::readString(e); }

void cmdLinkcolor(Engine& e, bool) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (i) script::expectComma(e);
        // Red comes first, as rgb() in the printer expects. Only the low eight bits are kept, so
        // 256 becomes 0.
        e.text.window.linkColor[i] = static_cast<std::uint8_t>(readNumber(e));
    }
}

void cmdGetcursorpos(Engine& e, bool) {
    // Both variables are taken as references before either is written, so a wrong second argument
    // is met while the first still has its old value.
    std::int32_t& x = readNumVarArg(e, "getcurposの第１，２引数は数字変数です。");
    script::expectComma(e);
    std::int32_t& y = readNumVarArg(e, "getcurposの第１，２引数は数字変数です。");
    x = cellX(e);
    y = cellY(e);
}

void cmdGetnextline(Engine& e, bool) {
    std::int32_t& x = readNumVarArg(e, "getnextlineの第１，２引数は数字変数です。");
    script::expectComma(e);
    std::int32_t& y = readNumVarArg(e, "getnextlineの第１，２引数は数字変数です。");
    x = e.text.window.originX;
    // The row below the cursor, whatever the column: with originY 20, pitchY 30 and row 2 this is
    // 20 + 3 * 30 = 110.
    y = screenCoordinate(std::int64_t{e.text.window.originY} + (std::int64_t{e.text.window.row} + 1) * e.text.window.pitchY);
}

void cmdSpfont(Engine& e, bool) {
    // Filled as a local and moved into place at the end, so the font in use is not replaced until
    // every argument has been read.
    graphics::TextSpriteFont f;
    f.face = script::readString(e);
    int v[6];
    for (int& n : v) {
        script::expectComma(e);
        n = readNumber(e);
    }
    f.glyphWidth = v[0];
    f.glyphHeight = v[1];
    f.pitch = screenCoordinate(std::int64_t{v[2]} + v[0]);
    f.bold = v[4] != 0;
    f.shadow = v[5] != 0;
    e.images.spriteFont = std::move(f);
}

using script::CommandEntry;
using script::CommandGroup;
constexpr std::array kCommands{
    CommandEntry{"setwindow", CommandGroup::RunOnly, cmdSetwindow},
    CommandEntry{"setwindow2", CommandGroup::RunOnly, cmdSetwindow2},
    CommandEntry{"textspeed", CommandGroup::RunOnly, cmdTextspeed},
    CommandEntry{"defaultspeed", CommandGroup::DefineOnly, cmdDefaultspeed},
    CommandEntry{"locate", CommandGroup::RunOnly, cmdLocate},
    CommandEntry{"br", CommandGroup::RunOnly, cmdBr},
    CommandEntry{"puttext", CommandGroup::RunOnly, cmdPuttext},
    CommandEntry{"clickstr", CommandGroup::DefineOnly, cmdClickstr},
    CommandEntry{"linepage", CommandGroup::DefineOnly, cmdLinepage},
    CommandEntry{"texton", CommandGroup::RunOnly, cmdTexton},
    CommandEntry{"textoff", CommandGroup::RunOnly, cmdTextoff},
    CommandEntry{"textclear", CommandGroup::RunOnly, cmdTextclear},
    CommandEntry{"textcommit", CommandGroup::RunOnly, cmdTextcommit},
    CommandEntry{"textmode", CommandGroup::RunOnly, cmdTextmode},
    CommandEntry{"erasetextwindow", CommandGroup::RunOnly, cmdErasetextwindow},
    CommandEntry{"windowback", CommandGroup::DefineOnly, cmdWindowback},
    CommandEntry{"setfont", CommandGroup::RunOnly, cmdSetfont},
    CommandEntry{"defaultfont", CommandGroup::DefineOnly, cmdDefaultfont},
    CommandEntry{"linkcolor", CommandGroup::DefineOnly, cmdLinkcolor},
    CommandEntry{"getcursorpos", CommandGroup::RunOnly, cmdGetcursorpos},
    CommandEntry{"getnextline", CommandGroup::RunOnly, cmdGetnextline},
    CommandEntry{"spfont", CommandGroup::DefineOnly, cmdSpfont},
};

}  // namespace

// The left edge of the cursor's cell: originX 10, column 3 and pitchX 26 give 88. The product is
// formed in 64 bits, since locate and setwindow accept any int.
int cellX(const Engine& e) {
    const TextWindow& w = e.text.window;
    return screenCoordinate(std::int64_t{w.originX} + std::int64_t{w.column} * w.pitchX);
}
int cellY(const Engine& e) {
    const TextWindow& w = e.text.window;
    return screenCoordinate(std::int64_t{w.originY} + std::int64_t{w.row} * w.pitchY);
}

// Takes faceInUse, not currentFace, so a setfont in the middle of a page does not alter the
// characters still to come on it.
GlyphStyle windowStyle(const Engine& e, std::uint32_t color) {
    return glyphStyleOf(e.text.window, e.text.window.faceInUse, color);
}

// Blends one unit onto the screen now and, with `toLayer`, also keeps its ink and coverage, from
// which composeTextWindow can put the text back over a changed scene. The layer holds the colour
// already multiplied by the coverage. The clip's edges are inclusive.
void drawGlyph(Engine& e, std::string_view unit, int x, int y, const GlyphStyle& style, bool toLayer,
               const std::optional<Rect>& clip) {
    picture::Surface& screen = e.screen.screenSurface;
    const Rect box = clip.value_or(Rect{0, 0, screen.width - 1, screen.height - 1});
    // A glyph larger than the screen cannot be seen; it is not rendered either.
    if (style.glyphWidth <= 0 || style.glyphHeight <= 0 || style.glyphWidth > screen.width ||
        style.glyphHeight > screen.height)
        return;
    if (toLayer) ensureLayers(e);
    const std::vector<std::uint8_t>& cell = cellCoverage(e, unit, style);
    const std::uint8_t color[3] = {static_cast<std::uint8_t>(style.color), static_cast<std::uint8_t>(style.color >> 8),
                                   static_cast<std::uint8_t>(style.color >> 16)};
    // The columns on the screen and in the clip; a shadow pixel must be
    // inside both too.
    const int lastX = std::min(box.right, screen.width - 1);
    const int lastY = std::min(box.bottom, screen.height - 1);
    // The columns are cut once for all rows. With x = -3 and a glyph 24 wide, left is 0 and right
    // is 20.
    const auto left = static_cast<int>(std::max<std::int64_t>({x, box.left, 0}));
    const auto right = static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + style.glyphWidth - 1, lastX));
    if (left > right) return;
    if (toLayer) {
        // The rows this cell may write, on the screen.
        CoverageMap& coverage = e.text.coverage;
        const auto top = static_cast<int>(std::max<std::int64_t>({y, box.top, 0}));
        const auto bottom = static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + style.glyphHeight - 1, lastY));
        if (top <= bottom) {
            // The first glyph after a clear sets the range as it is; a minimum with the empty
            // range's top of 0 would stretch it up to the top of the screen.
            if (coverage.inkBottom < coverage.inkTop) {
                coverage.inkTop = top;
                coverage.inkBottom = bottom;
            } else {
                coverage.inkTop = std::min(coverage.inkTop, top);
                coverage.inkBottom = std::max(coverage.inkBottom, bottom);
            }
        }
    }
    for (int cy = 0; cy < style.glyphHeight; ++cy) {
        const std::int64_t row = std::int64_t{y} + cy;
        if (row < 0 || row < box.top || row > lastY) continue;
        const auto py = static_cast<int>(row);
        // Skips the columns cut off on the left: with x = -3 and left = 0, reading starts at the
        // fourth value of the cell's row.
        const std::uint8_t* a = cell.data() + static_cast<std::size_t>(cy * style.glyphWidth + (left - x));
        std::uint8_t* s = screen.pixel(left, py);
        std::uint8_t* l = toLayer ? e.text.layer.pixel(left, py) : nullptr;
        std::uint8_t* c = toLayer ? &e.text.coverage.at(left, py) : nullptr;
        for (int px = left; px <= right; ++px, ++a, s += 3) {
            if (*a == 0) {
                // T(x, 0) is 0 and T(x, 255) is x: no ink, and neither this
                // pixel nor its shadow changes.
                if (l) {
                    // The layer is overwritten even where there is no ink, so a glyph drawn over
                    // another replaces it there, while the screen keeps its pixel.
                    l[0] = l[1] = l[2] = 0;
                    l += 3;
                    *c++ = 0;
                }
                continue;
            }
            // T is symmetric: the row of the table at a holds T(x, a) for
            // every x, so a pixel's lookups share two rows.
            const std::uint8_t* inkOf = &picture::blendTable[static_cast<std::size_t>(*a) << 8];
            const std::uint8_t* keepOf = &picture::blendTable[static_cast<std::size_t>(255u - *a) << 8];
            for (int k = 0; k < 3; ++k) {
                std::uint8_t ink = inkOf[color[k]];
                if (l) l[k] = ink;
                // Ink plus what remains of the old pixel: at coverage 255 the result is the colour
                // itself. The cap keeps a sum that rounding takes past 255 from wrapping to a dark
                // value.
                s[k] = static_cast<std::uint8_t>(std::min(255, ink + keepOf[s[k]]));
            }
            if (l) {
                l += 3;
                *c++ = *a;
            }
            // The shadow darkens the pixel to the right by this pixel's coverage. The row runs
            // from left to right, so the neighbour's own ink is laid over the shadow afterwards.
            if (style.shadow && px < lastX)
                for (int k = 3; k < 6; ++k) s[k] = keepOf[s[k]];
        }
    }
}

// Turns a size into inclusive edges; printUnit passes one column more than the glyph's width,
// which takes in the shadow.
void showScreenArea(Engine& e, int x, int y, int w, int h) { showAtOnce(e, Rect{x, y, x + w - 1, y + h - 1}); }

std::optional<Rect> clampedWindowRect(const Engine& e) {
    const TextWindow& w = e.text.window;
    const picture::Surface& screen = e.screen.screenSurface;
    Rect r{std::max(w.x1, 0), std::max(w.y1, 0), std::min(w.x2, screen.width - 1), std::min(w.y2, screen.height - 1)};
    // A window wholly off the screen, or with its edges reversed, has no rectangle, and printText
    // then prints nothing.
    if (r.right < r.left || r.bottom < r.top) return std::nullopt;
    return r;
}

// Reaches two pixels past the window on the right and at the bottom, and is not cut to the screen,
// unlike clampedWindowRect.
Rect windowEffectRect(const Engine& e) {
    const TextWindow& w = e.text.window;
    return Rect{w.x1, w.y1, w.x2 + 2, w.y2 + 2};
}

void composeTextWindow(Engine& e, const Rect& area, TextLayerPass pass) {
    TextWindow& tw = e.text.window;
    picture::Surface& screen = e.screen.screenSurface;
    if (!tw.inComposition || screen.empty()) return;
    // Of the two passes only one draws: the one behind the front sprites when windowBehind is set,
    // the other when it is not. Without this the tint would be applied twice.
    if ((pass == TextLayerPass::BehindFrontSprites) != tw.windowBehind) return;
    ensureLayers(e);
    Rect a{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, screen.width - 1),
           std::min(area.bottom, screen.height - 1)};
    // The background is limited to the window, but the text below is limited only to `area`, since
    // a shadow may leave the window.
    if (auto w = clampedWindowRect(e)) {
        Rect r{std::max(a.left, w->left), std::max(a.top, w->top), std::min(a.right, w->right),
               std::min(a.bottom, w->bottom)};
        if (tw.windowColor >= 0 && r.left <= r.right && r.top <= r.bottom) {
            tintWindowArea(e, r);
        } else if (tw.windowColor < 0 && !tw.windowImage.empty() && r.left <= r.right && r.top <= r.bottom) {
            // The picture is anchored at the window's corner and not at the corner of `r`, so a
            // partial redraw shows the matching part of it.
            graphics::blitSurface(e, tw.windowImage, screen, r, tw.x1, tw.y1);
        }
        tw.shown = true;
    }
    // The text log viewer draws its page over the bare window.
    if (tw.textMode != 1 || e.text.lookback.viewerActive) return;
    CoverageMap& coverage = e.text.coverage;
    const graphics::RowKernel kernel = graphics::bestRowKernel();
    // Rows outside the ink rows hold no text.
    for (int y = std::max(a.top, coverage.inkTop); y <= std::min(a.bottom, coverage.inkBottom); ++y) {
        // Pixels without text, most of a page, are passed over by the row's
        // kernel; a shadow reaches one pixel to the right.
        const std::uint8_t* cov = &coverage.at(0, y);
        // The coverage just left of the area is handed over because its shadow falls into the
        // first column; without it, a redraw that starts inside a glyph would lose that shadow. At
        // the screen's left edge there is no neighbour, hence 0.
        graphics::coverRow(kernel, screen.pixel(a.left, y), e.text.layer.pixel(a.left, y), cov + a.left,
                           a.left > 0 ? cov[a.left - 1] : std::uint8_t{0}, static_cast<std::size_t>(a.right - a.left + 1),
                           tw.shadow != 0);
    }
}

void showTextWindow(Engine& e) {
    if (script::checking(e)) {
        e.text.window.shown = true;
        return;
    }
    // Must be set before the refresh, or composeTextWindow would leave the window out and the
    // effect would have nothing new to show.
    e.text.window.inComposition = true;
    graphics::refreshScreen(e);
    e.text.window.shown = true;
    playWindowEffect(e, windowEffectRect(e));
}

void newLine(Engine& e) {
    if (!script::checking(e)) logLineEnd(e);
    TextWindow& w = e.text.window;
    w.column = 0;
    ++w.row;
    // With 8 rows, numbered 0 to 7, leaving row 7 is what gets reported.
    if (w.row >= w.rows) shell::reportErrorf(e, "エラー", "文字が枠をはみ出してしまいました。");
}

void clearTextPage(Engine& e) {
    TextWindow& w = e.text.window;
    w.column = 0;
    w.row = 0;
    // The layers are emptied before the refresh below, which would otherwise compose the old text
    // again.
    clearTextLayers(e);
    // A new page is where a face chosen by setfont or from the menu takes effect; the sprite font
    // is copied after it so that both agree.
    w.faceInUse = w.currentFace;
    syncTextSpriteFont(e);
    if (!w.shown) return;
    Rect r = windowEffectRect(e);
    graphics::refreshScreen(e, r);
    showAtOnce(e, r);
    w.shown = true;
}

void hideTextWindow(Engine& e) {
    // Respects the erasetextwindow setting, which forceHideTextWindow passes over.
    if (e.text.window.shown && e.text.window.eraseMode != kEraseNever) hideNow(e);
}

void forceHideTextWindow(Engine& e) {
    // Either flag is enough, as a window can be in the composition without being marked as shown.
    if (e.text.window.shown || e.text.window.inComposition) hideNow(e);
}

const std::string& defaultFaceName() {
    // Converted once, on the first call; the returned reference stays valid for the rest of the
    // run.
    static const std::string face = platform::sj("ＭＳ ゴシック");
    return face;
}

// Copies the values, so a later change to the window's face or cell reaches the text sprites only
// with another call.
void syncTextSpriteFont(Engine& e) {
    const TextWindow& w = e.text.window;
    graphics::TextSpriteFont& f = e.images.textWindowFont;
    f.face = w.faceInUse;
    f.glyphWidth = w.glyphWidth;
    f.glyphHeight = w.glyphHeight;
    f.pitch = w.pitchX;
    f.bold = w.bold != 0;
    f.shadow = w.shadow != 0;
}

void clearTextLayers(Engine& e) {
    ensureLayers(e);
    CoverageMap& coverage = e.text.coverage;
    e.text.layer.name.clear();
    if (coverage.inkTop <= coverage.inkBottom) {
        // The fills below index by these rows without a further check, so the range has to lie
        // inside the map.
        VELK_ASSERT(coverage.inkTop >= 0 && coverage.inkBottom < coverage.height);
        // Only the rows a glyph wrote; the rest are clear already.
        for (int y = coverage.inkTop; y <= coverage.inkBottom; ++y) {
            std::fill_n(e.text.layer.pixel(0, y), static_cast<std::size_t>(coverage.width) * 3, std::uint8_t{0});
            std::fill_n(&coverage.at(0, y), static_cast<std::size_t>(coverage.width), std::uint8_t{0});
        }
    }
    coverage.inkTop = 0;
    coverage.inkBottom = -1;
}

void applyDefaultFace(Engine& e) {
    TextWindow& w = e.text.window;
    w.currentFace = w.defaultFace;
    // The face is in use at once, without waiting for the next page as setfont does.
    w.faceInUse = w.defaultFace;
}

const std::vector<std::string>& menuFontFaces() {
    // Listed once and then kept, because a menu id is an index into this list and has to name the
    // same face when it is chosen. The limit of 999 gives ids 0 to 998, below the 40001 that
    // fillFontItems tests for.
    static const std::vector<std::string> faces = [] {
        std::vector<std::string> f = platform::listFixedPitchJapaneseFonts();
        if (f.size() > 999) f.resize(999);
        return f;
    }();
    return faces;
}

void selectMenuFont(Engine& e, int index) {
    const auto& faces = menuFontFaces();
    // An index outside the list leaves the face as it was.
    if (index >= 0 && static_cast<std::size_t>(index) < faces.size())
        e.text.window.currentFace = faces[static_cast<std::size_t>(index)];
}

void selectDefaultFont(Engine& e) { e.text.window.currentFace = e.text.window.defaultFace; }

// The span refers to kCommands itself, which exists for the whole run.
std::span<const script::CommandEntry> textWindowCommands() { return kCommands; }

// Inserts the fixed-pitch Japanese faces before "デフォルト", their index as
// the command id.
void fillFontItems(std::vector<platform::MenuItem>& popup) {
    // Takes out the faces a previous call inserted, so that filling the same menu again does not
    // double them. Every command with an id below 40001 goes with them.
    std::erase_if(popup, [](const platform::MenuItem& it) { return it.isCommand() && it.id < 40001; });
    // Without a default item this is the end of the menu, and the faces are appended there.
    auto at = std::find_if(popup.begin(), popup.end(), [](const platform::MenuItem& it) { return it.id == resources::kMenuDefaultFont; });
    const auto& faces = menuFontFaces();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        platform::MenuItem item;
        item.id = static_cast<int>(i);
        item.caption = faces[i];
        // Inserting can invalidate the old iterator, so the returned one is used; the step past
        // the new item keeps the faces in the order of their ids.
        at = popup.insert(at, item) + 1;
    }
}

}  // namespace velk::text
