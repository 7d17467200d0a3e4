// SPDX-License-Identifier: MIT
// The scene: the dirty rectangle, the recomposition of the screen in its
// fixed layer order, and the cell animation.
#include "engine/graphics/scene.h"

#include <algorithm>

#include "engine/graphics/effect_hook.h"
#include "engine/graphics/screen_commands.h"
#include "engine/graphics/text_layer.h"
#include "engine/core/engine.h"

namespace velk::graphics {

using picture::Surface;
using picture::TransMode;

namespace {

// A picture that covers the whole screen without letting anything through:
// the background under it need not be copied.
bool coversScreen(const Engine& e, const Surface& s, int x, int y, bool spriteRule) {
    // An empty surface or a trans mode other than copy never counts as covering, so the background
    // is then drawn. An alpha of -1 counts as opaque under the standing picture rule but not under
    // the sprite rule.
    if (s.empty() || s.transMode != TransMode::copy) return false;
    if (spriteRule ? s.alpha != 255 : (s.alpha != -1 && s.alpha != 255)) return false;
    // The sums are made in 64 bits so that a far-off position cannot overflow. With a screen 800
    // wide, a cell 800 wide covers it at x = 0 but not at x = 1.
    return x <= 0 && y <= 0 && static_cast<std::int64_t>(x) + s.cellWidth() >= e.shell.screenWidth &&
           static_cast<std::int64_t>(y) + s.height >= e.shell.screenHeight;
}

// `n` indexes the sprite array unchecked. Sprites 0 to 9 also vanish while the player has erased
// the window in `sayaMode`.
bool spriteDrawn(const Scene& scene, int n) {
    const Sprite& sp = scene.run.sprites[static_cast<std::size_t>(n)];
    if (sp.name.empty() || !sp.visible) return false;
    return !(n <= 9 && scene.settings.sayaMode && scene.run.windowErasedByPlayer);
}

// Both ends are included and the numbers run downwards, so a lower number lands on top of a higher
// one. When `from` is below `downTo`, nothing is drawn.
void drawSprites(Engine& e, int from, int downTo, const Rect& area) {
    for (int n = from; n >= downTo; --n)
        if (spriteDrawn(e.scene, n)) {
            const Sprite& sp = e.scene.run.sprites[static_cast<std::size_t>(n)];
            blitSurface(e, sp.surface, e.screen.screenSurface, area, sp.x, sp.y);
        }
}

// `keepStanding` exempts only the standing pictures from `allSpritesHidden`.
bool standingDrawn(const Scene& scene) { return !scene.run.allSpritesHidden || scene.settings.keepStanding; }

// These conditions must stay in step with what `refreshScreen` draws: if a picture counted here
// were not drawn afterwards, the old screen pixels would remain in the area.
bool backgroundHidden(const Engine& e) {
    const Scene& scene = e.scene;
    if (!scene.run.allSpritesHidden)
        for (int n = 0; n < kSpriteCount; ++n) {
            const Sprite& sp = scene.run.sprites[static_cast<std::size_t>(n)];
            if (spriteDrawn(scene, n) && coversScreen(e, sp.surface, sp.x, sp.y, true)) return true;
        }
    if (standingDrawn(scene))
        for (const StandingPicture& p : scene.run.standing)
            if (!p.name.empty() && coversScreen(e, p.surface, p.x, p.y, false)) return true;
    return false;
}

void drawBackground(Engine& e, const Rect& area) {
    Surface& screen = e.screen.screenSurface;
    const Surface& bg = e.screen.backgroundSurface;
    const SceneSettings& set = e.scene.settings;
    const int w = area.right - area.left + 1, h = area.bottom - area.top + 1;
    // A negative `aliasX` means no alias: the background is copied at its own coordinates.
    if (set.aliasX < 0) {
        // A background smaller than the screen leaves a strip uncopied, which would otherwise keep
        // the previous picture.
        if (bg.width < e.shell.screenWidth || bg.height < e.shell.screenHeight)
            screen.fillRect(area.left, area.top, area.right + 1, area.bottom + 1, 0);
        picture::copyRect(screen, area.left, area.top, w, h, bg, area.left, area.top);
        return;
    }
    screen.fillRect(area.left, area.top, area.right + 1, area.bottom + 1, 0);
    // The background's top-left pixel lands at the alias position; at most
    // the alias size of it shows.
    const int l = std::max(area.left, set.aliasX), t = std::max(area.top, set.aliasY);
    // Edges are inclusive, hence the -1: `aliasX` 100 and `aliasWidth` 200 end at column 299. For
    // an area from 0 to 799 that copies 200 columns, starting at the background's column 0.
    const int r = std::min<std::int64_t>(area.right, static_cast<std::int64_t>(set.aliasX) + set.aliasWidth - 1);
    const int b = std::min<std::int64_t>(area.bottom, static_cast<std::int64_t>(set.aliasY) + set.aliasHeight - 1);
    if (l > r || t > b) return;
    picture::copyRect(screen, l, t, r - l + 1, b - t + 1, bg, l - set.aliasX, t - set.aliasY);
}

// Works in place on the screen, so the area must have been recomposed just before: a second pass
// over the same pixels would invert them back. The area must already be clipped to the screen, as
// the pixel pointer is not checked.
void applyFilters(Engine& e, const Rect& area) {
    const SceneContent& run = e.scene.run;
    if (run.negative == kNegativeOff && !run.monochrome) return;
    Surface& screen = e.screen.screenSurface;
    const auto m = run.monochromeColor;
    // The colour holds red in its high byte, while pixels are stored blue first.
    const unsigned cr = m >> 16 & 0xFF, cg = m >> 8 & 0xFF, cb = m & 0xFF;
    for (int y = area.top; y <= area.bottom; ++y) {
        std::uint8_t* p = screen.pixel(area.left, y);
        for (int x = area.left; x <= area.right; ++x, p += 3) {
            // The order shows with a red monochrome colour: a white pixel inverted first becomes
            // black and stays black, while inverted afterwards it turns red and then cyan.
            if (run.negative == kNegativeBeforeMonochrome)
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(255 - p[k]);
            if (run.monochrome) {
                // The plain average is the brightness: bytes 30, 60 and 90 give 60, which a colour
                // byte of 128 scales to 30.
                const unsigned v = (p[0] + p[1] + p[2]) / 3u;
                p[0] = picture::blendT(v, cb);
                p[1] = picture::blendT(v, cg);
                p[2] = picture::blendT(v, cr);
            }
            if (run.negative == kNegativeAfterMonochrome)
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(255 - p[k]);
        }
    }
}

}  // namespace

// A counter rather than a flag, so pauses may nest: cells move again only when the last one is
// gone.
AnimationPause::AnimationPause(Engine& e) : e_(e) { ++e_.scene.animationPauses; }
AnimationPause::~AnimationPause() { --e_.scene.animationPauses; }

void layoutScene(Engine& e) {
    const int w = e.shell.screenWidth;
    // The division comes first, so a width of 802 gives 200, 401 and 600.
    e.scene.settings.centreX = {w / 4, w / 2, 3 * (w / 4)};
    e.scene.settings.baseLine = e.shell.screenHeight;
}

// There is no separate flag: the default rectangle itself stands for "nothing dirty".
bool dirtyEmpty(const Engine& e) { return e.scene.run.dirty == Rect{}; }

// Edges are inclusive. An empty rectangle is replaced rather than united, since a union would drag
// in the default rectangle's corner. Clipping comes last, so a rectangle wholly off the screen
// ends up inverted: 900 to 950 on a screen 800 wide becomes 900 to 799, which `refreshScreen`
// rejects.
void addDirtyRect(Engine& e, int left, int top, int right, int bottom) {
    Rect& d = e.scene.run.dirty;
    if (dirtyEmpty(e)) {
        d = Rect{left, top, right, bottom};
    } else {
        d.left = std::min(d.left, left);
        d.top = std::min(d.top, top);
        d.right = std::max(d.right, right);
        d.bottom = std::max(d.bottom, bottom);
    }
    d.left = std::max(d.left, 0);
    d.top = std::max(d.top, 0);
    d.right = std::min(d.right, e.shell.screenWidth - 1);
    d.bottom = std::min(d.bottom, e.shell.screenHeight - 1);
}

void markSurface(Engine& e, const Surface& s, int x, int y) {
    // Far-off positions must not overflow: the sums are clamped anyway.
    const auto clampInt = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30));
    };
    addDirtyRect(e, x, y, clampInt(static_cast<std::int64_t>(x) + s.cellWidth() + 1),
                 clampInt(static_cast<std::int64_t>(y) + s.height + 1));
}

void markWholeScreen(Engine& e) { e.scene.run.dirty = Rect{0, 0, e.shell.screenWidth - 1, e.shell.screenHeight - 1}; }

// Recomposes from the back to the front, each layer painting over the earlier ones. It leaves the
// dirty rectangle as it is.
void refreshScreen(Engine& e, const std::optional<Rect>& rect) {
    const Surface& screen = e.screen.screenSurface;
    if (screen.empty()) return;
    // The smaller of the two sizes keeps the area inside the surface even when it differs from the
    // shell's screen size.
    const int W = std::min(e.shell.screenWidth, screen.width);
    const int H = std::min(e.shell.screenHeight, screen.height);
    Rect area{0, 0, W - 1, H - 1};
    if (rect) {
        // The area reaches one pixel beyond the rectangle's right and bottom.
        area.left = std::max(rect->left, 0);
        area.top = std::max(rect->top, 0);
        area.right = std::min<std::int64_t>(static_cast<std::int64_t>(rect->right) + 1, W - 1);
        area.bottom = std::min<std::int64_t>(static_cast<std::int64_t>(rect->bottom) + 1, H - 1);
    }
    if (area.left > area.right || area.top > area.bottom) return;

    const Scene& scene = e.scene;
    if (!backgroundHidden(e)) drawBackground(e, area);
    // `humanz` splits the sprites: higher numbers go behind the standing pictures, `humanz` itself
    // and lower ones in front.
    if (!scene.run.allSpritesHidden) drawSprites(e, kSpriteCount - 1, scene.settings.humanz + 1, area);
    if (standingDrawn(scene))
        for (const StandingPicture& p : scene.run.standing)
            if (!p.name.empty()) blitSurface(e, p.surface, e.screen.screenSurface, area, p.x, p.y);
    text::composeTextWindow(e, area, text::TextLayerPass::BehindFrontSprites);
    if (!scene.run.allSpritesHidden) drawSprites(e, scene.settings.humanz, 0, area);
    // The filters run here so that they change everything composed so far, while the bars, numbers
    // and topmost text keep their own colours.
    applyFilters(e, area);
    if (!(scene.settings.sayaMode && scene.run.windowErasedByPlayer)) drawBarsAndNumbers(e, area);
    text::composeTextWindow(e, area, text::TextLayerPass::OnTop);
}

void animateCells(Engine& e) {
    if (e.scene.animationPauses > 0) return;
    const std::uint32_t now = shell::ticks(e);
    bool changed = false;
    const auto step = [&](Surface& s, int x, int y) {
        if (s.cells <= 1 || s.empty()) return;
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32.
        const std::uint32_t elapsed = now - s.lastCellTime;
        // A `cellTime` of -1 selects the list, which holds a time for each cell.
        if (s.cellTime == -1) {
            // A cell beyond the list has no time: it stays until a command moves it.
            if (s.cell < 0 || static_cast<std::size_t>(s.cell) >= s.cellTimeList.size()) return;
            if (!(static_cast<std::uint32_t>(s.cellTimeList[static_cast<std::size_t>(s.cell)]) < elapsed)) return;
        } else if (!(static_cast<std::uint32_t>(s.cellTime) < elapsed)) {
            return;
        }
        const int old = s.cell;
        s.cell += s.cellStep;
        if (s.cell >= s.cells || s.cell < 0) {
            switch (s.animationMode) {
                case AnimationMode::loop: s.cell = 0; break;
                // Returns before anything is marked, so a picture resting on its last cell causes
                // no redraw.
                case AnimationMode::stopAtEnd: s.cell = s.cells - 1; return;
                case AnimationMode::backAndForth:
                    // Turns round without showing the end cell twice: with 4 cells and step 1,
                    // cell 3 is followed by 2, and later 0 by 1.
                    s.cell = old - s.cellStep;
                    s.cellStep = -s.cellStep;
                    break;
                default: break;  // byCommand and numbers that are no mode: the cell runs off
            }
        }
        markSurface(e, s, x, y);
        // Counting restarts from now, so a late call moves one cell and does not catch up on
        // missed ones.
        s.lastCellTime = now;
        changed = true;
    };
    for (Sprite& sp : e.scene.run.sprites)
        if (!sp.name.empty() && sp.visible) step(sp.surface, sp.x, sp.y);
    for (StandingPicture& p : e.scene.run.standing)
        if (!p.name.empty()) step(p.surface, p.x, p.y);
    if (!changed) return;
    // The rectangle may already hold areas marked elsewhere; they are recomposed and shown along
    // with the cells.
    refreshScreen(e, e.scene.run.dirty);
    runEffect(e, EffectKind::cut, 0, {}, e.scene.run.dirty);
}

// Gives UINT32_MAX when animation is paused or no cell has a time to wait for, and 0 when a change
// is already due.
std::uint32_t msUntilNextCell(Engine& e) {
    std::uint32_t left = UINT32_MAX;
    if (e.scene.animationPauses > 0) return left;
    const std::uint32_t now = shell::ticks(e);
    // The same test as animateCells: a cell changes once more than its time
    // has passed.
    const auto check = [&](const Surface& s) {
        if (s.cells <= 1 || s.empty()) return;
        std::uint32_t time = 0;
        if (s.cellTime == -1) {
            if (s.cell < 0 || static_cast<std::size_t>(s.cell) >= s.cellTimeList.size()) return;
            time = static_cast<std::uint32_t>(s.cellTimeList[static_cast<std::size_t>(s.cell)]);
        } else {
            time = static_cast<std::uint32_t>(s.cellTime);
        }
        // Widened to 64 bits so that adding 1 to the largest time cannot wrap to 0. A time of 100
        // with 40 elapsed is due at 101, which leaves 61.
        const std::uint64_t due = std::uint64_t{time} + 1;
        const std::uint32_t elapsed = now - s.lastCellTime;
        left = std::min<std::uint64_t>(left, due > elapsed ? due - elapsed : 0);
    };
    for (const Sprite& sp : e.scene.run.sprites)
        if (!sp.name.empty() && sp.visible) check(sp.surface);
    for (const StandingPicture& p : e.scene.run.standing)
        if (!p.name.empty()) check(p.surface);
    return left;
}

}  // namespace velk::graphics
