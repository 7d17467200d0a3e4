// SPDX-License-Identifier: MIT
// The commands that change the scene: background, standing pictures,
// sprites and the switches of the composition.
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "engine/graphics/effect_hook.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/image_loader.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/menu_bar.h"
#include "engine/core/player_input.h"

namespace velk::graphics {

using picture::Surface;
using script::CommandEntry;
using script::CommandGroup;

namespace {

// Sprite numbers outside the table are ignored by the commands that only
// change a sprite; those that need a defined sprite report it as undefined.
Sprite* spriteAt(Engine& e, std::int32_t n) {
    // The range is tested before the cast, because a negative number turned into size_t would
    // index far past the table.
    if (n < 0 || n >= kSpriteCount) return nullptr;
    return &e.scene.run.sprites[static_cast<std::size_t>(n)];
}

// Hands out a reference, so it has no way to say "none": for a number outside the table or a slot
// with an empty name it relies on reportErrorf not returning.
Sprite& definedSprite(Engine& e, std::int32_t n) {
    Sprite* sp = spriteAt(e, n);
    if (!sp || sp->name.empty()) shell::reportErrorf(e, "エラー", "定義されていないスプライト%dを使おうとしました。", n);
    return *sp;
}

// Marks the place the sprite covers now, whether or not it is visible. Callers test visible
// themselves, and a move has to call this once before and once after the coordinates change.
void markSprite(Engine& e, const Sprite& sp) { markSurface(e, sp.surface, sp.x, sp.y); }

// The text window leaves the screen before the picture changes; the
// standing-picture commands leave it there while erasetextwindow is 2.
void hideTextWindowFor(Engine& e, bool standingPicture) {
    if (standingPicture && e.text.window.eraseMode == text::kEraseButForStanding) return;
    e.up.hideTextWindow(e);
}

// Takes 64 bits so that a caller can pass the sum of an old alpha and a script number without
// overflow; 300 becomes 255 and -20 becomes 0.
int clampAlpha(std::int64_t a) { return static_cast<int>(std::clamp<std::int64_t>(a, 0, 255)); }

// The slot letter of ld, cl and tal: 0 left, 1 centre, 2 right, 3 all (cl
// only), -1 anything else.
int readSlotLetter(Engine& e) {
    // The token is consumed even when it is no slot letter, so the caller continues behind it.
    script::Token t;
    script::readToken(e, t);
    if (t.view() == "l") return 0;
    if (t.view() == "c") return 1;
    if (t.view() == "r") return 2;
    if (t.view() == "a") return 3;
    return -1;
}

// Comes last in the commands that use it: the scene must be in its new state, and the touched
// rectangles marked, before showWithEffect puts it on the screen.
void effectArgument(Engine& e) {
    script::expectComma(e);
    showWithEffect(e);
}

// An empty name means an empty slot. The rectangle is marked before the reset, since it is taken
// from the surface that the reset discards.
void clearStanding(Engine& e, StandingPicture& p) {
    if (p.name.empty()) return;
    markSurface(e, p.surface, p.x, p.y);
    p.name.clear();
    p.surface.reset();
}

// --- Background ------------------------------------------------------------------

void loadBackgroundImage(Engine& e, const std::string& tag) {
    Surface& bg = e.screen.backgroundSurface;
    loadImageJpegRetry(e, bg, tag);
    // Set before the blit below, which draws with the transparency mode of its source: the
    // background is copied as it is, whatever mode the load left.
    bg.transMode = picture::TransMode::copy;
    const int W = e.shell.screenWidth, H = e.shell.screenHeight;
    // The width of one cell is compared, not that of the whole image. A picture that already fits
    // stays in bg as loaded, and workSurface is left alone.
    if (bg.cellWidth() == W && bg.height == H) return;
    // Another size: centred on black.
    Surface& work = e.screen.workSurface;
    work.fill(0x000000);
    // With W = 640, a picture 400 wide starts at 320 - 200 = 120; one 800 wide starts at -80 and
    // loses 80 columns on either side.
    blitSurface(e, bg, work, std::nullopt, W / 2 - bg.cellWidth() / 2, H / 2 - bg.height / 2);
    // The centred copy is already in workSurface, so bg can be dropped and made again at the
    // screen size before it is copied back.
    bg.reset();
    bg.create(W, H);
    picture::copyRect(bg, 0, 0, W, H, work, 0, 0);
}

// Accepts a quoted tag, #rrggbb, the words black and white, or any other string expression. The
// plain colours are filled here, while the others only set the image flag and are loaded once the
// argument has been read.
void cmdBg(Engine& e, bool) {
    hideTextWindowFor(e, false);
    Surface& bg = e.screen.backgroundSurface;
    std::string name;
    bool image = false;
    const std::uint8_t first = script::skipBlanks(e);
    if (first == '"') {
        name = script::readString(e);
        image = true;
    } else {
        // Only plain colours take the alias size, and a negative aliasX means that none is set.
        // Images go through loadBackgroundImage, which brings them to the screen size.
        if (e.scene.settings.aliasX >= 0)
            bg.create(e.scene.settings.aliasWidth, e.scene.settings.aliasHeight);
        else
            bg.create(e.shell.screenWidth, e.shell.screenHeight);
        auto& pos = e.script.buffer.position;
        if (first == '#') {
            std::string digits;
            // The digits are looked at without moving the position, which still stands on the '#';
            // the += 7 below then steps over the '#' and all six digits together.
            for (int i = 1; i <= 6; ++i) digits.push_back(static_cast<char>(script::scriptByte(e, pos + i)));
            const std::uint32_t colour = script::readColor(e, digits);
            pos += 7;
            script::skipBlanks(e);
            bg.fill(colour);
            name = "#" + digits;
        } else {
            // Remembered because readToken consumes the word. If it is neither black nor white,
            // the position goes back here and readString sees the whole expression.
            const std::int32_t start = pos;
            script::Token word;
            script::readToken(e, word);
            if (word.view() == "black" || word.view() == "white") {
                bg.fill(word.view() == "black" ? 0x000000 : 0xFFFFFF);
                name = std::string(word.view());
            } else {
                pos = start;
                name = script::readString(e);
                image = true;
            }
        }
    }
    if (image) loadBackgroundImage(e, name);
    // The stored forms (black, white, "#" with six digits, or an image tag) are those that
    // setBackgroundByName can turn back into a picture.
    e.scene.run.backgroundName = name;
    // A new background removes all three standing pictures. Their rectangles need no marking of
    // their own, as the whole screen is marked next.
    for (StandingPicture& p : e.scene.run.standing) {
        p.name.clear();
        p.surface.reset();
    }
    markWholeScreen(e);
    effectArgument(e);
}

// --- Standing pictures -----------------------------------------------------------

void cmdLd(Engine& e, bool) {
    hideTextWindowFor(e, true);
    const int slot = readSlotLetter(e);
    // The value 3, all slots, has a meaning only for cl, so here it is treated like an unknown
    // letter and no picture changes.
    if (slot < 0 || slot > 2) return effectArgument(e);
    script::expectComma(e);
    const std::string tag = script::readString(e);
    StandingPicture& p = e.scene.run.standing[static_cast<std::size_t>(slot)];
    // The old picture's rectangle has to be marked while its surface and position are still there;
    // the load and the new coordinates replace both.
    if (!p.name.empty()) markSurface(e, p.surface, p.x, p.y);
    p.name = tag;
    loadImageJpegRetry(e, p.surface, tag);
    const int cw = p.surface.cellWidth();
    p.x = e.scene.settings.centreX[static_cast<std::size_t>(slot)] - cw / 2;
    p.y = e.scene.settings.baseLine - p.surface.height;
    addDirtyRect(e, p.x, p.y, p.x + cw + 1, e.scene.settings.baseLine + 1);
    effectArgument(e);
}

void cmdCl(Engine& e, bool) {
    hideTextWindowFor(e, true);
    const int slot = readSlotLetter(e);
    // Any letter other than l, c, r and a clears nothing, but the effect still runs.
    if (slot == 3)
        for (StandingPicture& p : e.scene.run.standing) clearStanding(e, p);
    else if (slot >= 0)
        clearStanding(e, e.scene.run.standing[static_cast<std::size_t>(slot)]);
    effectArgument(e);
}

void cmdTal(Engine& e, bool) {
    hideTextWindowFor(e, true);
    const int slot = readSlotLetter(e);
    if (slot < 0 || slot > 2) return effectArgument(e);
    script::expectComma(e);
    const std::int32_t alpha = script::readNumber(e);
    StandingPicture& p = e.scene.run.standing[static_cast<std::size_t>(slot)];
    // The alpha is stored even in an empty slot; only a slot with a picture has an area to redraw.
    p.surface.alpha = clampAlpha(alpha);
    if (!p.name.empty()) markSurface(e, p.surface, p.x, p.y);
    effectArgument(e);
}

// --- Sprites ---------------------------------------------------------------------

// ", x, y [, alpha]" behind a sprite's number (and tag).
struct Placement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Empty when the script leaves the argument out, in which case the callers leave the sprite's
    // alpha alone. That differs from a given 0.
    std::optional<std::int32_t> alpha;
};

Placement readPlacement(Engine& e) {
    Placement p;
    script::expectComma(e);
    p.x = script::readNumber(e);
    script::expectComma(e);
    p.y = script::readNumber(e);
    // skipBlanks only shows the next byte, so the comma is still there for expectComma. Without a
    // comma the command ends behind y.
    if (script::skipBlanks(e) == ',') {
        script::expectComma(e);
        p.alpha = script::readNumber(e);
    }
    return p;
}

// All arguments are read before the sprite number is checked, so a number outside the table still
// leaves the script position behind the command.
void loadSprite(Engine& e, bool visible) {
    hideTextWindowFor(e, false);
    const std::int32_t n = script::readNumber(e);
    script::expectComma(e);
    const std::string tag = script::readString(e);
    const Placement at = readPlacement(e);
    Sprite* sp = spriteAt(e, n);
    if (!sp) return;
    // A hidden sprite left nothing on the screen, so only a visible one needs its old rectangle
    // redrawn.
    if (!sp->name.empty() && sp->visible) markSprite(e, *sp);
    sp->name = tag;
    // Loaded before the alpha is set, so that an alpha argument has the last word over whatever
    // the load leaves in the surface.
    loadImageJpegRetry(e, sp->surface, tag);
    sp->x = at.x;
    sp->y = at.y;
    sp->visible = visible;
    // The alpha argument is kept within what the blend can use.
    if (at.alpha) sp->surface.alpha = clampAlpha(*at.alpha);
    if (visible) markSprite(e, *sp);
}

// A sprite loaded by lsph is defined but marks nothing; vsp can show it later without another
// load.
void cmdLsp(Engine& e, bool) { loadSprite(e, true); }
void cmdLsph(Engine& e, bool) { loadSprite(e, false); }

// The name is what makes a sprite defined, so clearing it frees the slot. As with standing
// pictures, the rectangle is marked while the surface still has its size.
void clearSprite(Engine& e, Sprite& sp) {
    if (sp.name.empty()) return;
    if (sp.visible) markSprite(e, sp);
    sp.name.clear();
    sp.visible = false;
    sp.surface.reset();
}

void cmdCsp(Engine& e, bool) {
    hideTextWindowFor(e, false);
    const std::int32_t n = script::readNumber(e);
    // -1 clears the whole table; other numbers outside it are ignored.
    if (n == -1) {
        for (Sprite& sp : e.scene.run.sprites) clearSprite(e, sp);
    } else if (Sprite* sp = spriteAt(e, n)) {
        clearSprite(e, *sp);
    }
}

void cmdVsp(Engine& e, bool) {
    hideTextWindowFor(e, false);
    const std::int32_t n = script::readNumber(e);
    script::expectComma(e);
    const bool visible = script::readNumber(e) != 0;
    Sprite& sp = definedSprite(e, n);
    // An unchanged state returns without marking anything. A change marks the rectangle in both
    // directions, because hiding has to uncover what lies behind the sprite.
    if (sp.visible == visible) return;
    sp.visible = visible;
    markSprite(e, sp);
}

void moveSprite(Engine& e, bool relative) {
    hideTextWindowFor(e, false);
    const std::int32_t n = script::readNumber(e);
    const Placement to = readPlacement(e);
    Sprite& sp = definedSprite(e, n);
    // The place being left is marked here and the new one at the end; without the first the
    // sprite's old image would stay on the screen.
    if (sp.visible) markSprite(e, sp);
    // The sum is formed in 64 bits, so large script values cannot overflow a signed int before the
    // result is narrowed.
    sp.x = relative ? static_cast<int>(static_cast<std::int64_t>(sp.x) + to.x) : to.x;
    sp.y = relative ? static_cast<int>(static_cast<std::int64_t>(sp.y) + to.y) : to.y;
    if (to.alpha) {
        // An alpha of -1 counts as fully opaque in a relative change: msp with -55 on such a
        // sprite gives 255 - 55 = 200, not 0.
        const std::int64_t old = sp.surface.alpha == -1 ? 255 : sp.surface.alpha;
        sp.surface.alpha = clampAlpha(relative ? old + *to.alpha : *to.alpha);
    }
    if (sp.visible) markSprite(e, sp);
}

void cmdMsp(Engine& e, bool) { moveSprite(e, true); }
void cmdAmsp(Engine& e, bool) { moveSprite(e, false); }

void cmdCell(Engine& e, bool) {
    const std::int32_t n = script::readNumber(e);
    script::expectComma(e);
    const std::int32_t cell = script::readNumber(e);
    Sprite* sp = spriteAt(e, n);
    if (!sp) return;
    sp->surface.cell = cell;
    // The time of the new cell starts now, so the animation does not replace it at once with time
    // left over from the previous cell.
    sp->surface.lastCellTime = shell::ticks(e);
    if (sp->visible) markSprite(e, *sp);
}

bool waitInterrupted(const Engine& e) { return input::restartRequested(e) || e.script.rightClickRestartRequest; }

// Waits in steps of 1 ms, with the animation running, until `done` holds or
// the sprite stops animating; clicks do not end it. False when it ended for
// another reason than `done`.
template <typename Done>
bool waitForSprite(Engine& e, const Sprite& sp, Done done) {
    while (!done()) {
        // Checked on every turn, because the messages pumped below may ask for a restart, and a
        // cleared or hidden sprite might never fulfil `done`.
        if (waitInterrupted(e) || sp.name.empty() || !sp.visible) return false;
        shell::sleepMs(e, 1);
        shell::pumpMessages(e);
        // The wait has to drive the animation itself: `done` usually asks for a certain cell,
        // which would otherwise not be reached here.
        animateCells(e);
    }
    return true;
}

// The result of the wait is dropped on purpose of its callers: they continue in the same way after
// an early end, which lets cmdSpwait put the cell time back.
void waitMs(Engine& e, const Sprite& sp, std::uint32_t ms) {
    const std::uint32_t start = shell::ticks(e);
    waitForSprite(e, sp, [&] { return shell::ticks(e) - start >= ms; });
}

// A cellTime other than -1 applies to all cells alike; -1 means that each cell has its own entry
// in cellTimeList. Negative times, and a cell without an entry, count as 0, so there is nothing to
// hold.
std::uint32_t currentCellTime(const Surface& s) {
    if (s.cellTime != -1) return static_cast<std::uint32_t>(std::max(s.cellTime, 0));
    if (s.cell < 0 || static_cast<std::size_t>(s.cell) >= s.cellTimeList.size()) return 0;
    return static_cast<std::uint32_t>(std::max(s.cellTimeList[static_cast<std::size_t>(s.cell)], 0));
}

void cmdSpwait(Engine& e, bool) {
    const std::int32_t n = script::readNumber(e);
    Sprite* found = spriteAt(e, n);
    if (!found) return;
    Sprite& sp = *found;
    Surface& s = sp.surface;
    // Pictures that never finish a pass end the wait at once: hidden ones,
    // single cells, cells that change only by command.
    const AnimationMode mode = s.animationMode;
    const bool timed = mode == AnimationMode::loop || mode == AnimationMode::stopAtEnd || mode == AnimationMode::backAndForth;
    if (sp.name.empty() || !sp.visible || s.cells <= 1 || !timed || s.cellTime >= kStillCellTime) return;
    // At cell 0 a pass is only beginning. Leaving it first matters most for backAndForth, whose
    // end is also cell 0: its wait would otherwise be over before the pass had started.
    if (mode != AnimationMode::stopAtEnd && s.cell == 0 && !waitForSprite(e, sp, [&] { return s.cell != 0; })) return;
    const int last = s.cells - 1;
    switch (mode) {
        // The animation stays on the last cell by itself, so its time can simply be waited out,
        // without the held-back cell time used below.
        case AnimationMode::stopAtEnd:
            if (waitForSprite(e, sp, [&] { return s.cell == last; })) waitMs(e, sp, currentCellTime(s));
            return;
        case AnimationMode::loop:
            if (!waitForSprite(e, sp, [&] { return s.cell == last; })) return;
            break;
        default:  // backAndForth: one pass ends back at cell 0
            if (!waitForSprite(e, sp, [&] { return s.cell == 0; })) return;
            break;
    }
    // Hold the last picture of the pass for its time, the animation held
    // back by a cell time of 99999 ms; then the next cell is due at once.
    const int oldTime = s.cellTime;
    // Read before cellTime is overwritten, or the hold would last 99999 ms. oldTime keeps the raw
    // field, which may be the -1 that selects the list.
    const std::uint32_t hold = currentCellTime(s);
    s.cellTime = 99999;
    waitMs(e, sp, hold);
    s.cellTime = oldTime;
    s.lastCellTime = 0;
}

void cmdSpstr(Engine& e, bool) { runSpriteProgram(e, script::readString(e)); }

// One flag over all sprites: their own visible fields stay untouched, so allspresume brings back
// exactly those that are shown individually.
void cmdAllsphide(Engine& e, bool) {
    e.scene.run.allSpritesHidden = true;
    markWholeScreen(e);
}

void cmdAllspresume(Engine& e, bool) {
    e.scene.run.allSpritesHidden = false;
    markWholeScreen(e);
}

// --- Define-block settings -------------------------------------------------------

void cmdHumanz(Engine& e, bool) {
    const std::int32_t z = script::readNumber(e);
    if (z < 0 || z > 255) shell::reportErrorf(e, "エラー", "humanz指定が範囲外です。");
    e.scene.settings.humanz = z;
}

// Used when ld places a picture; standing pictures keep the y they were given at their load.
void cmdUnderline(Engine& e, bool) { e.scene.settings.baseLine = script::readNumber(e); }

void cmdBgalia(Engine& e, bool) {
    std::array<std::int32_t, 4> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) script::expectComma(e);
        v[i] = script::readNumber(e);
    }
    // A negative x would mean "off"; an alias always lies on the screen's side.
    e.scene.settings.aliasX = std::max(v[0], 0);
    e.scene.settings.aliasY = v[1];
    e.scene.settings.aliasWidth = v[2];
    e.scene.settings.aliasHeight = v[3];
}

void cmdNoteraseman(Engine& e, bool) { e.scene.settings.keepStanding = true; }
void cmdModeSaya(Engine& e, bool) { e.scene.settings.sayaMode = true; }

// Recomposes the whole screen whatever has been marked, then shows it at once with a cut.
void cmdRepaint(Engine& e, bool) {
    refreshScreen(e);
    runEffect(e, EffectKind::cut, 0, {}, std::nullopt);
}

constexpr std::array kCommands = {
    CommandEntry{"bg", CommandGroup::RunOnly, cmdBg},
    CommandEntry{"ld", CommandGroup::RunOnly, cmdLd},
    CommandEntry{"cl", CommandGroup::RunOnly, cmdCl},
    CommandEntry{"tal", CommandGroup::RunOnly, cmdTal},
    CommandEntry{"lsp", CommandGroup::RunOnly, cmdLsp},
    CommandEntry{"lsph", CommandGroup::RunOnly, cmdLsph},
    CommandEntry{"csp", CommandGroup::RunOnly, cmdCsp},
    CommandEntry{"vsp", CommandGroup::RunOnly, cmdVsp},
    CommandEntry{"msp", CommandGroup::RunOnly, cmdMsp},
    CommandEntry{"amsp", CommandGroup::RunOnly, cmdAmsp},
    CommandEntry{"cell", CommandGroup::RunOnly, cmdCell},
    CommandEntry{"spwait", CommandGroup::RunOnly, cmdSpwait},
    CommandEntry{"spstr", CommandGroup::RunOnly, cmdSpstr},
    CommandEntry{"allsphide", CommandGroup::RunOnly, cmdAllsphide},
    CommandEntry{"allspresume", CommandGroup::RunOnly, cmdAllspresume},
    CommandEntry{"repaint", CommandGroup::RunOnly, cmdRepaint},
    CommandEntry{"humanz", CommandGroup::DefineOnly, cmdHumanz},
    CommandEntry{"underline", CommandGroup::DefineOnly, cmdUnderline},
    CommandEntry{"bgalia", CommandGroup::DefineOnly, cmdBgalia},
    CommandEntry{"noteraseman", CommandGroup::DefineOnly, cmdNoteraseman},
    CommandEntry{"mode_saya", CommandGroup::DefineOnly, cmdModeSaya},
};

}  // namespace

// Rebuilds the background from a stored name. Unlike bg it marks nothing, leaves the standing
// pictures alone and runs no effect, so showing the result is up to the caller.
void setBackgroundByName(Engine& e, const std::string& name) {
    Surface& bg = e.screen.backgroundSurface;
    // Every setting back to its default; the pixels' buffer goes on to
    // create, which keeps it when the size is the same (as it is at nearly
    // every bg).
    picture::PixelBytes buffer = std::move(bg.bits);
    bg.reset();
    bg.bits = std::move(buffer);
    bg.create(e.shell.screenWidth, e.shell.screenHeight);
    e.scene.run.backgroundName = name;
    if (name == "black" || name.empty()) {
        bg.fill(0x000000);
    } else if (name == "white") {
        bg.fill(0xFFFFFF);
    } else if (name.size() == 7 && name[0] == '#') {
        std::uint32_t colour = 0;
        for (std::size_t i = 1; i < 7; ++i) {
            const char c = name[i];
            // Both letter cases are accepted and any other character counts as 0. Each digit moves
            // the earlier ones up by four bits: after "#FF8" the colour is 0xFF8, after "#FF8000"
            // it is 0xFF8000.
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
            colour = colour << 4 | static_cast<std::uint32_t>(digit);
        }
        bg.fill(colour);
    } else {
        loadBackgroundImage(e, name);
    }
}

// Works through letters with numbers: "C5P3,1" hides sprite 5, then shows sprite 3 with cell 1.
// Undefined sprites are skipped. The changes are only marked here, not shown.
void runSpriteProgram(Engine& e, std::string_view program) {
    std::size_t i = 0;
    // Reads digits from i onwards and leaves i behind them. Without a digit the result is 0, so
    // "P" alone means sprite 0 and "P3," means cell 0.
    const auto number = [&]() -> std::int32_t {
        const std::size_t start = i;
        std::int64_t v = 0;
        while (i < program.size() && program[i] >= '0' && program[i] <= '9') {
            // Eighteen digits always fit into 64 bits; the nineteenth is reported before it is
            // added.
            if (i - start == 18)
                shell::reportErrorf(e, "構文エラー", "数字が長すぎます。:%s", std::string(program.substr(start, 19)));
            v = v * 10 + (program[i] - '0');
            ++i;
        }
        // Keeps the low 32 bits, so 4294967297 becomes 1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    };
    while (i < program.size() && program[i] != '\0') {
        const char c = program[i++];
        if (c == 'C' || c == 'c') {
            Sprite* sp = spriteAt(e, number());
            if (sp && !sp->name.empty()) {
                // Only hidden, not cleared: the name and surface stay, and a later P can show the
                // sprite again.
                sp->visible = false;
                markSprite(e, *sp);
            }
        } else if (c == 'P' || c == 'p') {
            const std::int32_t n = number();
            std::int32_t cell = 0;
            if (i < program.size() && program[i] == ',') {
                ++i;
                cell = number();
            }
            Sprite* sp = spriteAt(e, n);
            if (sp && !sp->name.empty()) {
                sp->visible = true;
                sp->surface.cell = cell;
                markSprite(e, *sp);
            }
        } else {
            shell::reportErrorf(e, "エラー", "拡張ボタン指定が間違っています。");
        }
    }
}

// The span refers to a constant table that lives as long as the program, so callers may keep it.
std::span<const CommandEntry> sceneCommands() { return kCommands; }

}  // namespace velk::graphics
