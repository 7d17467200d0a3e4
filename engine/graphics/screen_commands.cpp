// SPDX-License-Identifier: MIT
// Shakes, the flash, bars, numbers, the filters' commands, direct window
// copies and the mouse cursor.
#include "engine/graphics/screen_commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "archive/archive.h"
#include "engine/graphics/effects.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/player_input.h"
#include "engine/core/error_report.h"
#include "platform/ascii.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/fonts.h"

namespace velk::graphics {

using picture::Surface;
using script::CommandEntry;
using script::CommandGroup;

namespace {

// The limit passed to every read of a cursor file, 4 MiB.
constexpr std::size_t kMaxCursorFile = std::size_t{4} << 20;
// The largest digit width or height that drawNumber accepts; its triple-size canvas then needs at
// most 9 * 4096 = 36864 columns, far from overflowing an int.
constexpr int kMaxDigit = 4096;

// Platform colour value (red in the low byte) of 0xRRGGBB.
std::uint32_t colorRef(std::uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

// "#rrggbb" read in place: the seven bytes are consumed.
std::uint32_t readHashColor(Engine& e) {
    script::skipBlanks(e);
    // A reference to the script's own position, so the += 7 below moves the script. The loop
    // starts at 1 to pass over the '#' under the position.
    auto& pos = e.script.buffer.position;
    std::string digits;
    for (int i = 1; i <= 6; ++i) digits.push_back(static_cast<char>(script::scriptByte(e, pos + i)));
    const std::uint32_t c = script::readColor(e, digits);
    pos += 7;
    script::skipBlanks(e);
    return c;
}

// Reads n numbers separated by commas.
template <std::size_t N>
std::array<std::int32_t, N> readNumbers(Engine& e) {
    std::array<std::int32_t, N> v{};
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) script::expectComma(e);
        v[i] = script::readNumber(e);
    }
    return v;
}

// The right and bottom edges of the area are inclusive. A box that merely touches the area on the
// left or top is not counted as outside; the drawing code clips it anyway.
bool outside(const Rect& area, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return x + w < area.left || y + h < area.top || area.right < x || area.bottom < y;
}

// The limit of 2^30 leaves room to add a screen size to the result without overflowing an int.
int clampInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); }

// Sums are formed in 64 bits and clamped afterwards, so extreme coordinates from the script still
// give an ordered rectangle.
void markBox(Engine& e, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    addDirtyRect(e, clampInt(x), clampInt(y), clampInt(x + w), clampInt(y + h));
}

// --- Shakes and flash ----------------------------------------------------------------

// The window shows windowSurface moved by dx, dy over black. `blackEdge`:
// the swings to the left (up) of quakex (quakey) black the last column
// (row) that the moved picture still covers as well.
enum class ShiftEdge : std::uint8_t { none, column, row };

// Draws into windowFrame and leaves windowSurface as it is, so each call shifts the original
// picture and offsets do not add up. Showing windowSurface again ends the shake.
void showShifted(Engine& e, int dx, int dy, ShiftEdge blackEdge = ShiftEdge::none) {
    const Surface& w = e.screen.windowSurface;
    Surface& f = e.screen.windowFrame;
    if (f.width != w.width || f.height != w.height) f.create(w.width, w.height);
    // The whole frame is blackened first, because the moved copy covers only part of it and the
    // rest would still show the previous drawing.
    std::fill(f.bits.begin(), f.bits.end(), std::uint8_t{0});
    picture::copyRect(f, dx, dy, w.width, w.height, w, 0, 0);
    // The black strip begins at W + x - 1 (H + y - 1), one short of the
    // uncovered part.
    if (blackEdge == ShiftEdge::column) f.fillRect(f.width + dx - 1, 0, f.width + dx, f.height, 0);
    if (blackEdge == ShiftEdge::row) f.fillRect(0, f.height + dy - 1, f.width, f.height + dy, 0);
    fx::show(e, f);
}

// Skipping (the mode, or Ctrl held) cuts a shake or a flash short, however
// long the scenario made it.
bool skipping(Engine& e) { return e.input.skipMode || input::ctrlSkipHeld(e); }

// Takes a point in time, not a duration, so the time spent on drawing counts towards the interval.
// When that point has passed there is no sleep.
void sleepUntil(Engine& e, std::int64_t due) {
    const std::int64_t now = shell::ticks(e);
    if (due > now) shell::sleepMs(e, static_cast<std::uint32_t>(due - now));
}

void cmdQuake(Engine& e, bool) {
    const auto [a, t] = readNumbers<2>(e);
    // One random shift every 100 ms: t / 100 of them.
    for (std::int32_t i = 0; i < t / 100; ++i) {
        const std::int64_t start = shell::ticks(e);
        const std::int64_t r1 = script::nextRandom(e), r2 = script::nextRandom(e);
        // For a non-negative random number, r % 7 - 3 lies between -3 and 3, so a = 5 moves the
        // picture by at most 15 pixels on each axis.
        showShifted(e, clampInt(a * (r1 % 7 - 3)), clampInt(a * (r2 % 7 - 3)));
        shell::pumpMessages(e);
        if (skipping(e)) break;
        sleepUntil(e, start + 100);
    }
    // Puts the unmoved picture back, also after a skip or when t is below 100 and no shift was
    // drawn at all.
    fx::show(e, e.screen.windowSurface);
}

// quakex and quakey: passes of decreasing amplitude, 16 drawings each.
void shakeAxis(Engine& e, bool vertical) {
    const auto [n, t] = readNumbers<2>(e);
    if (n <= 0) return;
    // The n passes of 16 drawings share the time equally.
    const std::int64_t step = std::max<std::int64_t>(t, 0) / (16 * static_cast<std::int64_t>(n));
    const int unit = vertical ? 3 : 4;
    for (std::int32_t r = n; r >= 1; --r) {
        // The sideways unit is 4: pass r = 2 has inc = 8 and A = 32. Its offsets run 0 to 24, 32
        // to 8, 0 to -24 and -32 to -8, four in each run, and the next pass swings half as far.
        const std::int64_t A = 4LL * unit * r, inc = static_cast<std::int64_t>(unit) * r;
        // Each offset, and whether it belongs to the two phases on the
        // negative side, whose black strip starts one line early.
        std::vector<std::pair<std::int64_t, bool>> offsets;
        for (std::int64_t x = 0; x < A; x += inc) offsets.emplace_back(x, false);
        for (std::int64_t x = A; x > 0; x -= inc) offsets.emplace_back(x, false);
        for (std::int64_t x = 0; x > -A; x -= inc) offsets.emplace_back(x, true);
        for (std::int64_t x = -A; x < 0; x += inc) offsets.emplace_back(x, true);
        const ShiftEdge edge = vertical ? ShiftEdge::row : ShiftEdge::column;
        for (const auto& [x, negativeSide] : offsets) {
            const std::int64_t start = shell::ticks(e);
            showShifted(e, vertical ? 0 : clampInt(x), vertical ? clampInt(x) : 0,
                        negativeSide ? edge : ShiftEdge::none);
            shell::pumpMessages(e);
            if (skipping(e)) break;
            sleepUntil(e, start + step);
        }
        // The break above leaves only the current pass, so the test is repeated here to end the
        // remaining passes too.
        if (skipping(e)) break;
    }
    fx::show(e, e.screen.windowSurface);
}

void cmdQuakex(Engine& e, bool) { shakeAxis(e, false); }
void cmdQuakey(Engine& e, bool) { shakeAxis(e, true); }

void cmdFlushout(Engine& e, bool) {
    const std::int32_t t = script::readNumber(e);
    Surface& work = e.screen.workSurface;
    Surface& screen = e.screen.screenSurface;
    const int W = screen.width, H = screen.height;
    // Each of the 28 drawings (i = 4 ... 31) holds t / 27 ms: 27 intervals
    // between the first drawing and the last.
    const std::int64_t step = std::max<std::int32_t>(t, 0) / 27;
    // workSurface is shared scratch. The settings that the blit reads are saved here and restored
    // after the loop, also when a skip ends it early.
    const picture::TransMode mode = work.transMode;
    const int alpha = work.alpha, cells = work.cells, cell = work.cell;
    work.transMode = picture::TransMode::copy;
    // A low alpha lets much of the earlier drawing remain in screenSurface, so the successive
    // enlargements build up over each other.
    work.alpha = 64;
    work.cells = 1;
    work.cell = 0;
    for (int i = 4; i <= 31; ++i) {
        const std::int64_t start = shell::ticks(e);
        // The source is a centred part of the window picture that shrinks as i grows, which looks
        // like moving in: at W = 640 it is 480 columns from x = 80 for i = 4, but only 61 from x =
        // 290 for i = 31.
        picture::stretchRect(work, 0, 0, work.width, work.height, e.screen.windowSurface, W / 2 - (3 * W / 2) / i,
                             H / 2 - (3 * H / 2) / i, 3 * W / i, 3 * H / i);
        // The brightness added rises from 32 to 248, so the last drawing is almost white. The sum
        // is capped at 255, as a byte would wrap round to dark.
        const int add = 8 * i;
        for (std::uint8_t& b : work.bits) b = static_cast<std::uint8_t>(std::min(255, b + add));
        blitSurface(e, work, screen, std::nullopt, 0, 0);
        fx::show(e, screen);
        shell::pumpMessages(e);
        if (skipping(e)) break;
        sleepUntil(e, start + step);
    }
    work.transMode = mode;
    work.alpha = alpha;
    work.cells = cells;
    work.cell = cell;
    // The end is the same however many drawings were made: window, screen and background are all
    // white, and their old names no longer apply to the pixels.
    for (Surface* s : {&e.screen.windowSurface, &e.screen.screenSurface, &e.screen.backgroundSurface}) {
        s->fill(0xFFFFFF);
        s->name.clear();
    }
    fx::show(e, e.screen.windowSurface);
}

// --- Filters -------------------------------------------------------------------------

void cmdMonocro(Engine& e, bool) {
    const char* message = "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。";
    const std::uint8_t first = script::skipBlanks(e);
    if (platform::foldAscii(first) == 'o') {
        script::Token t;
        script::readToken(e, t);
        if (t.view() != "off") shell::reportErrorf(e, "構文エラー", message);
        e.scene.run.monochrome = false;
    } else {
        // readHashColor takes the first byte as given, so the '#' has to be checked before the
        // call.
        if (first != '#') shell::reportErrorf(e, "構文エラー", message);
        e.scene.run.monochromeColor = readHashColor(e);
        e.scene.run.monochrome = true;
    }
    markWholeScreen(e);
}

void cmdNega(Engine& e, bool) {
    e.scene.run.negative = script::readNumber(e);
    markWholeScreen(e);
}

// --- Bars and numbers ----------------------------------------------------------------

void cmdBar(Engine& e, bool) {
    // The order is slot, value, x, y, width, height, maximum. All of it, with the colour, is read
    // before the slot is checked, so an ignored bar still leaves the script position behind the
    // command.
    const auto v = readNumbers<7>(e);
    script::expectComma(e);
    const std::uint32_t color = readHashColor(e);
    // Slots beyond the table are ignored: they hold nothing to draw.
    if (v[0] < 0 || v[0] >= kBarSlots) return;
    Bar& b = e.extras.overlays.bars[static_cast<std::size_t>(v[0])];
    // An x of -1 marks an unused slot. Otherwise the old box is marked before it is overwritten,
    // so that a bar that moves or shrinks leaves nothing behind.
    if (b.x != -1) markBox(e, b.x, b.y, b.width, b.height);
    b = Bar{v[2], v[3], v[4], v[5], v[1], v[6], color};
    markBox(e, b.x, b.y, b.width, b.height);
}

void cmdBarclear(Engine& e, bool) { e.extras.overlays.bars = {}; }

void cmdPrnum(Engine& e, bool) {
    // The order is slot, value, x, y, digit width, digit height.
    const auto v = readNumbers<6>(e);
    script::expectComma(e);
    const std::uint32_t color = readHashColor(e);
    if (v[0] < 0 || v[0] >= kNumberSlots) return;
    NumberDisplay& n = e.extras.overlays.numbers[static_cast<std::size_t>(v[0])];
    // The box is three digits wide, matching the three places to which drawNumber pads a value.
    if (n.x != -1) markBox(e, n.x, n.y, 3LL * n.digitWidth, n.digitHeight);
    n = NumberDisplay{v[2], v[3], v[4], v[5], v[1], color};
    markBox(e, n.x, n.y, 3LL * n.digitWidth, n.digitHeight);
}

void cmdPrnumclear(Engine& e, bool) { e.extras.overlays.numbers = {}; }

void drawBar(Surface& screen, const Bar& b, const Rect& area) {
    // Besides unused slots this drops a maximum of 0, by which the next step would divide.
    if (b.x == -1 || b.maximum == 0 || b.width <= 0 || b.height <= 0) return;
    if (outside(area, b.x, b.y, b.width, b.height)) return;
    // The filled part in proportion to the value: width 200, value 30 and maximum 120 give 50
    // pixels. A value above the maximum fills the width and no more; a negative share draws
    // nothing.
    const std::int64_t drawn = std::clamp<std::int64_t>(static_cast<std::int64_t>(b.width) * b.value / b.maximum, 0, b.width);
    if (drawn <= 0) return;
    const int l = std::max<std::int64_t>(b.x, area.left), t = std::max<std::int64_t>(b.y, area.top);
    // The area's right edge is inclusive while fillRect takes an exclusive one, hence the + 1; the
    // bottom edge is treated alike.
    const int r = clampInt(std::min<std::int64_t>(b.x + drawn, area.right + 1LL));
    const int bottom = clampInt(std::min<std::int64_t>(static_cast<std::int64_t>(b.y) + b.height, area.bottom + 1LL));
    screen.fillRect(l, t, r, bottom, colorRef(b.color));
}

// The digits at three times the size, white on black, in workSurface; then
// each pixel of the number is the 1-2-1 weighted coverage of its 3x3 block.
void drawNumber(Engine& e, const NumberDisplay& n, const Rect& area) {
    // Digits larger than any screen are not drawn (their sizes would overflow).
    if (n.x == -1 || n.digitWidth <= 0 || n.digitHeight <= 0 || n.digitWidth > kMaxDigit || n.digitHeight > kMaxDigit)
        return;
    if (outside(area, n.x, n.y, 4LL * n.digitWidth, n.digitHeight)) return;
    Surface& canvas = e.screen.workSurface;
    Surface& screen = e.screen.screenSurface;
    // Three digits at triple size need 9 digit widths. The canvas may be smaller than that, and
    // the sampling below then counts what lies beyond it as black.
    const int cw = std::min<std::int64_t>(9LL * n.digitWidth, canvas.width);
    const int ch = std::min<std::int64_t>(3LL * n.digitHeight, canvas.height);
    if (cw <= 0 || ch <= 0) return;
    canvas.fillRect(0, 0, cw, ch, 0);
    char text[16];
    // Short values are padded on the left, so 7 takes the third place. The buffer also holds the
    // longest 32-bit value, eleven characters with its sign.
    std::snprintf(text, sizeof text, "%3d", n.value);
    const platform::FontFace face = e.text.fonts.openFont(platform::sj("ＭＳ ゴシック"));
    if (face.valid()) {
        // Half-width digits: the full-width cell is twice the digit's width.
        const platform::CellSize cell{6 * n.digitHeight, 3 * n.digitWidth};
        int pen = 0;
        for (const char* c = text; *c && pen < cw; ++c) {
            const platform::GlyphCoverage g = e.text.fonts.renderGlyph(face, std::string_view(c, 1), cell, false);
            for (int y = 0; y < std::min(g.height, ch); ++y)
                for (int x = 0; x < g.width && pen + x < cw; ++x) {
                    std::uint8_t* p = canvas.pixel(pen + x, y);
                    // The larger coverage is kept, so a glyph that overlaps its neighbour does not
                    // erase it with its own empty pixels.
                    p[0] = p[1] = p[2] = std::max(p[0], g.at(x, y));
                }
            pen += g.advance;
        }
    }
    // The weights add up to 16, which is why the sum is divided by 16: a block fully covered gives
    // 255, one with only its centre covered gives 4 * 255 / 16 = 63.
    static constexpr int kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    const unsigned cr = n.color >> 16 & 0xFF, cg = n.color >> 8 & 0xFF, cb = n.color & 0xFF;
    const int W = std::min(screen.width, e.shell.screenWidth), H = std::min(screen.height, e.shell.screenHeight);
    for (int ty = 0; ty < n.digitHeight; ++ty) {
        const std::int64_t sy = static_cast<std::int64_t>(n.y) + ty;
        // Clips to the marked area and the screen together before any pixel is touched, as the
        // number may begin at a negative position or run past the edge.
        if (sy < std::max(area.top, 0) || sy > std::min(area.bottom, H - 1)) continue;
        for (int tx = 0; tx < 3 * n.digitWidth; ++tx) {
            const std::int64_t sx = static_cast<std::int64_t>(n.x) + tx;
            if (sx < std::max(area.left, 0) || sx > std::min(area.right, W - 1)) continue;
            int sum = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    const int x = 3 * tx + i, y = 3 * ty + j;
                    if (x < cw && y < ch) sum += kWeights[j][i] * canvas.pixel(x, y)[0];
                }
            const unsigned c = static_cast<unsigned>(sum / 16);
            std::uint8_t* p = screen.pixel(static_cast<int>(sx), static_cast<int>(sy));
            const auto ink = [c](unsigned byte, unsigned colour) {
                // The existing byte is weighted with 255 - c and the number's colour with c, which
                // smooths the edges; the cap stops rounding in the two halves from wrapping the
                // byte.
                return static_cast<std::uint8_t>(std::min(255u, unsigned{picture::blendT(byte, 255 - c)} + picture::blendT(colour, c)));
            };
            // Pixels are stored as blue, green, red.
            p[0] = ink(p[0], cb);
            p[1] = ink(p[1], cg);
            p[2] = ink(p[2], cr);
        }
    }
}

// --- Window copies -------------------------------------------------------------------

void cmdBlt(Engine& e, bool) {
    auto v = readNumbers<6>(e);
    // Without the last two arguments the source is as large as the target, so the part of the
    // image is copied unscaled.
    std::int32_t sw = v[2], sh = v[3];
    if (script::skipBlanks(e) == ',') {
        script::expectComma(e);
        sw = script::readNumber(e);
        script::expectComma(e);
        sh = script::readNumber(e);
    }
    const Surface& base = e.extras.buttonBaseImage;
    if (base.empty()) return;
    Screen& screen = e.screen;
    // The first blt starts from the current window picture; later ones draw on the same frame, so
    // several copies add up until ofscpy clears the flag.
    if (!screen.windowFrameDrawnOn) fx::frameFromWindowSurface(e);
    picture::stretchRect(screen.windowFrame, v[0], v[1], v[2], v[3], base, v[4], v[5], sw, sh);
    fx::show(e, screen.windowFrame);
    screen.windowFrameDrawnOn = true;
}

void cmdOfscpy(Engine& e, bool) {
    Screen& screen = e.screen;
    // Makes what blt drew the regular window picture. The sizes are compared first, because the
    // assignment replaces the whole buffer and a different length would no longer fit the surface.
    if (screen.windowFrameDrawnOn && screen.windowFrame.bits.size() == screen.windowSurface.bits.size())
        screen.windowSurface.bits = screen.windowFrame.bits;
    screen.windowFrameDrawnOn = false;
    screen.windowSurfaceShown = false;
}

// --- Mouse cursor --------------------------------------------------------------------

void cmdMousecursor(Engine& e, bool) {
    ScreenExtras& extras = e.extras;
    if (script::skipBlanks(e) == 'o') {
        script::Token t;
        script::readToken(e, t);
        if (t.view() != "off") shell::reportErrorf(e, "エラー", "mousecursorのパラメータは、offかファイル名です。");
        extras.cursor.reset();
        extras.cursorApplied = false;
        e.backend->setCursorImage(nullptr);
        return;
    }
    std::string name = script::readString(e);
    // While a script is only being checked, the resource is looked up and the command ends here,
    // before files are read or the cursor changes.
    if (script::checking(e)) {
        script::checkResource(e, name, false);
        throw script::CheckStop{};
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    if (e.files.exists(name)) {
        bytes = e.files.read(name, kMaxCursorFile);
    } else {
        if (!archive::loadResource(e.archives, e.files, name)) shell::reportErrorf(e, "エラー", "カーソルファイルが見つかりません。");
        bytes = e.files.read(name, kMaxCursorFile);
        // The copy that loadResource left under this name was needed only for this read; removing
        // it keeps the next call from finding it as an ordinary file.
        e.files.remove(name);
    }
    // A file that is no cursor leaves the cursor as it was.
    if (!bytes) return;
    std::optional<platform::CursorImage> image = decodeCursorFile(*bytes);
    if (!image) return;
    // The image is moved into extras before the backend gets its address, so the pointer does not
    // refer to a local that ends with this function.
    extras.cursor = std::move(image);
    e.backend->setCursorImage(&*extras.cursor);
    extras.cursorApplied = true;
}

// yugami runs the same handler as flushout. mousecursor is the only entry in the group Both; the
// others are RunOnly.
constexpr CommandEntry kScreenCommands[] = {
    CommandEntry{"quake", CommandGroup::RunOnly, cmdQuake},
    CommandEntry{"quakex", CommandGroup::RunOnly, cmdQuakex},
    CommandEntry{"quakey", CommandGroup::RunOnly, cmdQuakey},
    CommandEntry{"flushout", CommandGroup::RunOnly, cmdFlushout},
    CommandEntry{"yugami", CommandGroup::RunOnly, cmdFlushout},
    CommandEntry{"monocro", CommandGroup::RunOnly, cmdMonocro},
    CommandEntry{"nega", CommandGroup::RunOnly, cmdNega},
    CommandEntry{"bar", CommandGroup::RunOnly, cmdBar},
    CommandEntry{"barclear", CommandGroup::RunOnly, cmdBarclear},
    CommandEntry{"prnum", CommandGroup::RunOnly, cmdPrnum},
    CommandEntry{"prnumclear", CommandGroup::RunOnly, cmdPrnumclear},
    CommandEntry{"blt", CommandGroup::RunOnly, cmdBlt},
    CommandEntry{"ofscpy", CommandGroup::RunOnly, cmdOfscpy},
    CommandEntry{"mousecursor", CommandGroup::Both, cmdMousecursor},
};

}  // namespace

// Bars come first, so numbers lie on top of them, and within each kind a higher slot covers a
// lower one. The numbers use workSurface as scratch, so its contents are lost.
void drawBarsAndNumbers(Engine& e, const Rect& area) {
    if (e.screen.screenSurface.empty()) return;
    for (const Bar& b : e.extras.overlays.bars) drawBar(e.screen.screenSurface, b, area);
    for (const NumberDisplay& n : e.extras.overlays.numbers) drawNumber(e, n, area);
}

void applyCustomCursor(Engine& e, int mouseX, int mouseY) {
    ScreenExtras& extras = e.extras;
    // The flag keeps the backend from being given the same image on every call; the cursor is set
    // again only after the flag has been cleared.
    if (!extras.cursor || extras.cursorApplied) return;
    // Positions on or beyond the edge, including 0, count as outside. The flag then stays clear,
    // and a later call with the mouse inside applies the cursor.
    if (mouseX <= 0 || mouseY <= 0 || mouseX >= e.shell.screenWidth || mouseY >= e.shell.screenHeight) return;
    e.backend->setCursorImage(&*extras.cursor);
    extras.cursorApplied = true;
}

std::span<const CommandEntry> screenCommands() { return kScreenCommands; }

}  // namespace velk::graphics
