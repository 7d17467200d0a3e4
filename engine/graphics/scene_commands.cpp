// The commands that change the scene: background, standing pictures,
// sprites and the switches of the composition.
#include <algorithm>
#include <array>

#include "engine/graphics/effect_hook.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/image_loader.h"
#include "engine/script/interpreter.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/shell/window_proc.h"
#include "engine/text/text_window.h"

namespace velk::graphics {

using picture::Surface;
using script::CommandEntry;
using script::CommandGroup;

namespace {

// Sprite numbers outside the table are ignored by the commands that only
// change a sprite; those that need a defined sprite report it as undefined.
Sprite* spriteAt(std::int32_t n) {
    if (n < 0 || n >= kSpriteCount) return nullptr;
    return &scene.sprites[static_cast<std::size_t>(n)];
}

Sprite& definedSprite(std::int32_t n) {
    Sprite* sp = spriteAt(n);
    if (!sp || sp->name.empty()) shell::reportErrorf("エラー", "定義されていないスプライト%dを使おうとしました。", n);
    return *sp;
}

void markSprite(const Sprite& sp) { markSurface(sp.surface, sp.x, sp.y); }

// The text window leaves the screen before the picture changes; the
// standing-picture commands leave it there while erasetextwindow is 2.
void hideTextWindowFor(bool standingPicture) {
    if (standingPicture && text::textWindow.eraseMode == 2) return;
    text::hideTextWindow();
}

int clampAlpha(std::int64_t a) { return static_cast<int>(std::clamp<std::int64_t>(a, 0, 255)); }

// The slot letter of ld, cl and tal: 0 left, 1 centre, 2 right, 3 all (cl
// only), -1 anything else.
int readSlotLetter() {
    script::Token t;
    script::readToken(t);
    if (t.view() == "l") return 0;
    if (t.view() == "c") return 1;
    if (t.view() == "r") return 2;
    if (t.view() == "a") return 3;
    return -1;
}

void effectArgument() {
    script::expectComma();
    showWithEffect();
}

void clearStanding(StandingPicture& p) {
    if (p.name.empty()) return;
    markSurface(p.surface, p.x, p.y);
    p.name.clear();
    p.surface.reset();
}

// --- Background ------------------------------------------------------------------

void loadBackgroundImage(const std::string& tag) {
    Surface& bg = picture::backgroundSurface;
    loadImageJpegRetry(bg, tag);
    bg.transMode = picture::TransMode::copy;
    const int W = shell::screenWidth, H = shell::screenHeight;
    if (bg.cellWidth() == W && bg.height == H) return;
    // Another size: centred on black.
    Surface& work = picture::workSurface;
    work.fill(0x000000);
    blitSurface(bg, work, std::nullopt, W / 2 - bg.cellWidth() / 2, H / 2 - bg.height / 2);
    bg.reset();
    bg.create(W, H);
    picture::copyRect(bg, 0, 0, W, H, work, 0, 0);
}

void cmdBg(bool) {
    hideTextWindowFor(false);
    Surface& bg = picture::backgroundSurface;
    std::string name;
    bool image = false;
    const std::uint8_t first = script::skipBlanks();
    if (first == '"') {
        name = script::readString();
        image = true;
    } else {
        if (scene.aliasX >= 0)
            bg.create(scene.aliasWidth, scene.aliasHeight);
        else
            bg.create(shell::screenWidth, shell::screenHeight);
        auto& pos = script::scriptBuffer.position;
        if (first == '#') {
            std::string digits;
            for (int i = 1; i <= 6; ++i) digits.push_back(static_cast<char>(script::scriptByte(pos + i)));
            const std::uint32_t colour = script::readColor(digits);
            pos += 7;
            script::skipBlanks();
            bg.fill(colour);
            name = "#" + digits;
        } else {
            const std::int32_t start = pos;
            script::Token word;
            script::readToken(word);
            if (word.view() == "black" || word.view() == "white") {
                bg.fill(word.view() == "black" ? 0x000000 : 0xFFFFFF);
                name = std::string(word.view());
            } else {
                pos = start;
                name = script::readString();
                image = true;
            }
        }
    }
    if (image) loadBackgroundImage(name);
    scene.backgroundName = name;
    for (StandingPicture& p : scene.standing) {
        p.name.clear();
        p.surface.reset();
    }
    markWholeScreen();
    effectArgument();
}

// --- Standing pictures -----------------------------------------------------------

void cmdLd(bool) {
    hideTextWindowFor(true);
    const int slot = readSlotLetter();
    if (slot < 0 || slot > 2) return effectArgument();
    script::expectComma();
    const std::string tag = script::readString();
    StandingPicture& p = scene.standing[static_cast<std::size_t>(slot)];
    if (!p.name.empty()) markSurface(p.surface, p.x, p.y);
    p.name = tag;
    loadImageJpegRetry(p.surface, tag);
    const int cw = p.surface.cellWidth();
    p.x = scene.centreX[static_cast<std::size_t>(slot)] - cw / 2;
    p.y = scene.baseLine - p.surface.height;
    addDirtyRect(p.x, p.y, p.x + cw + 1, scene.baseLine + 1);
    effectArgument();
}

void cmdCl(bool) {
    hideTextWindowFor(true);
    const int slot = readSlotLetter();
    if (slot == 3)
        for (StandingPicture& p : scene.standing) clearStanding(p);
    else if (slot >= 0)
        clearStanding(scene.standing[static_cast<std::size_t>(slot)]);
    effectArgument();
}

void cmdTal(bool) {
    hideTextWindowFor(true);
    const int slot = readSlotLetter();
    if (slot < 0 || slot > 2) return effectArgument();
    script::expectComma();
    const std::int32_t alpha = script::readNumber();
    StandingPicture& p = scene.standing[static_cast<std::size_t>(slot)];
    p.surface.alpha = clampAlpha(alpha);
    if (!p.name.empty()) markSurface(p.surface, p.x, p.y);
    effectArgument();
}

// --- Sprites ---------------------------------------------------------------------

// ", x, y [, alpha]" behind a sprite's number (and tag).
struct Placement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::optional<std::int32_t> alpha;
};

Placement readPlacement() {
    Placement p;
    script::expectComma();
    p.x = script::readNumber();
    script::expectComma();
    p.y = script::readNumber();
    if (script::skipBlanks() == ',') {
        script::expectComma();
        p.alpha = script::readNumber();
    }
    return p;
}

void loadSprite(bool visible) {
    hideTextWindowFor(false);
    const std::int32_t n = script::readNumber();
    script::expectComma();
    const std::string tag = script::readString();
    const Placement at = readPlacement();
    Sprite* sp = spriteAt(n);
    if (!sp) return;
    if (!sp->name.empty() && sp->visible) markSprite(*sp);
    sp->name = tag;
    loadImageJpegRetry(sp->surface, tag);
    sp->x = at.x;
    sp->y = at.y;
    sp->visible = visible;
    // The alpha argument is kept within what the blend can use.
    if (at.alpha) sp->surface.alpha = clampAlpha(*at.alpha);
    if (visible) markSprite(*sp);
}

void cmdLsp(bool) { loadSprite(true); }
void cmdLsph(bool) { loadSprite(false); }

void clearSprite(Sprite& sp) {
    if (sp.name.empty()) return;
    if (sp.visible) markSprite(sp);
    sp.name.clear();
    sp.visible = false;
    sp.surface.reset();
}

void cmdCsp(bool) {
    hideTextWindowFor(false);
    const std::int32_t n = script::readNumber();
    if (n == -1) {
        for (Sprite& sp : scene.sprites) clearSprite(sp);
    } else if (Sprite* sp = spriteAt(n)) {
        clearSprite(*sp);
    }
}

void cmdVsp(bool) {
    hideTextWindowFor(false);
    const std::int32_t n = script::readNumber();
    script::expectComma();
    const bool visible = script::readNumber() != 0;
    Sprite& sp = definedSprite(n);
    if (sp.visible == visible) return;
    sp.visible = visible;
    markSprite(sp);
}

void moveSprite(bool relative) {
    hideTextWindowFor(false);
    const std::int32_t n = script::readNumber();
    const Placement to = readPlacement();
    Sprite& sp = definedSprite(n);
    if (sp.visible) markSprite(sp);
    sp.x = relative ? static_cast<int>(static_cast<std::int64_t>(sp.x) + to.x) : to.x;
    sp.y = relative ? static_cast<int>(static_cast<std::int64_t>(sp.y) + to.y) : to.y;
    if (to.alpha) {
        const std::int64_t old = sp.surface.alpha == -1 ? 255 : sp.surface.alpha;
        sp.surface.alpha = clampAlpha(relative ? old + *to.alpha : *to.alpha);
    }
    if (sp.visible) markSprite(sp);
}

void cmdMsp(bool) { moveSprite(true); }
void cmdAmsp(bool) { moveSprite(false); }

void cmdCell(bool) {
    const std::int32_t n = script::readNumber();
    script::expectComma();
    const std::int32_t cell = script::readNumber();
    Sprite* sp = spriteAt(n);
    if (!sp) return;
    sp->surface.cell = cell;
    sp->surface.lastCellTime = shell::ticks();
    if (sp->visible) markSprite(*sp);
}

bool waitInterrupted() { return shell::windowInput.restartRequest || script::rightClickRestartRequest; }

// Waits in steps of 1 ms, with the animation running, until `done` holds or
// the sprite stops animating; clicks do not end it. False when it ended for
// another reason than `done`.
template <typename Done>
bool waitForSprite(const Sprite& sp, Done done) {
    while (!done()) {
        if (waitInterrupted() || sp.name.empty() || !sp.visible) return false;
        shell::sleepMs(1);
        shell::pumpMessages();
        animateCells();
    }
    return true;
}

void waitMs(const Sprite& sp, std::uint32_t ms) {
    const std::uint32_t start = shell::ticks();
    waitForSprite(sp, [&] { return shell::ticks() - start >= ms; });
}

std::uint32_t currentCellTime(const Surface& s) {
    if (s.cellTime != -1) return static_cast<std::uint32_t>(std::max(s.cellTime, 0));
    if (s.cell < 0 || static_cast<std::size_t>(s.cell) >= s.cellTimeList.size()) return 0;
    return static_cast<std::uint32_t>(std::max(s.cellTimeList[static_cast<std::size_t>(s.cell)], 0));
}

void cmdSpwait(bool) {
    const std::int32_t n = script::readNumber();
    Sprite* found = spriteAt(n);
    if (!found) return;
    Sprite& sp = *found;
    Surface& s = sp.surface;
    // Pictures that never finish a pass end the wait at once: hidden ones,
    // single cells, cells that change only by command.
    if (sp.name.empty() || !sp.visible || s.cells <= 1 || s.animationMode == 3 || s.animationMode < 0 ||
        s.animationMode > 3 || s.cellTime >= 0xFFFFFF)
        return;
    if (s.animationMode != 1 && s.cell == 0 && !waitForSprite(sp, [&] { return s.cell != 0; })) return;
    const int last = s.cells - 1;
    switch (s.animationMode) {
        case 1:
            if (waitForSprite(sp, [&] { return s.cell == last; })) waitMs(sp, currentCellTime(s));
            return;
        case 0:
            if (!waitForSprite(sp, [&] { return s.cell == last; })) return;
            break;
        default:
            if (!waitForSprite(sp, [&] { return s.cell == 0; })) return;
            break;
    }
    // Hold the last picture of the pass for its time; then the next cell is
    // due at once.
    const int oldTime = s.cellTime;
    const std::uint32_t hold = currentCellTime(s);
    s.cellTime = 99999;
    waitMs(sp, hold);
    s.cellTime = oldTime;
    s.lastCellTime = 0;
}

void cmdSpstr(bool) { runSpriteProgram(script::readString()); }

void cmdAllsphide(bool) {
    scene.allSpritesHidden = true;
    markWholeScreen();
}

void cmdAllspresume(bool) {
    scene.allSpritesHidden = false;
    markWholeScreen();
}

// --- Define-block settings -------------------------------------------------------

void cmdHumanz(bool) {
    const std::int32_t z = script::readNumber();
    if (z < 0 || z > 255) shell::reportErrorf("エラー", "humanz指定が範囲外です。");
    scene.humanz = z;
}

void cmdUnderline(bool) { scene.baseLine = script::readNumber(); }

void cmdBgalia(bool) {
    std::array<std::int32_t, 4> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) script::expectComma();
        v[i] = script::readNumber();
    }
    // A negative x would mean "off"; an alias always lies on the screen's side.
    scene.aliasX = std::max(v[0], 0);
    scene.aliasY = v[1];
    scene.aliasWidth = v[2];
    scene.aliasHeight = v[3];
}

void cmdNoteraseman(bool) { scene.keepStanding = true; }
void cmdModeSaya(bool) { scene.sayaMode = true; }

void cmdRepaint(bool) {
    refreshScreen();
    runEffect(1, 0, {}, std::nullopt);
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

void runSpriteProgram(std::string_view program) {
    std::size_t i = 0;
    const auto number = [&]() -> std::int32_t {
        const std::size_t start = i;
        std::int64_t v = 0;
        while (i < program.size() && program[i] >= '0' && program[i] <= '9') {
            if (i - start == 18)
                shell::reportErrorf("構文エラー", "数字が長すぎます。:%s", std::string(program.substr(start, 19)));
            v = v * 10 + (program[i] - '0');
            ++i;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    };
    while (i < program.size() && program[i] != '\0') {
        const char c = program[i++];
        if (c == 'C' || c == 'c') {
            Sprite* sp = spriteAt(number());
            if (sp && !sp->name.empty()) {
                sp->visible = false;
                markSprite(*sp);
            }
        } else if (c == 'P' || c == 'p') {
            const std::int32_t n = number();
            std::int32_t cell = 0;
            if (i < program.size() && program[i] == ',') {
                ++i;
                cell = number();
            }
            Sprite* sp = spriteAt(n);
            if (sp && !sp->name.empty()) {
                sp->visible = true;
                sp->surface.cell = cell;
                markSprite(*sp);
            }
        } else {
            shell::reportErrorf("エラー", "拡張ボタン指定が間違っています。");
        }
    }
}

std::span<const CommandEntry> sceneCommands() { return kCommands; }

}  // namespace velk::graphics
