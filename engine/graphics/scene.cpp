// The scene: its resets, the dirty rectangle, the recomposition of the
// screen in its fixed layer order, and the cell animation.
#include "engine/graphics/scene.h"

#include <algorithm>

#include "engine/graphics/effect_hook.h"
#include "engine/graphics/screen_commands.h"
#include "engine/graphics/text_layer.h"
#include "engine/shell/engine.h"

namespace velk::graphics {

using picture::Surface;
using picture::TransMode;

Scene scene;

namespace {

int animationPauses = 0;

// A picture that covers the whole screen without letting anything through:
// the background under it need not be copied.
bool coversScreen(const Surface& s, int x, int y, bool spriteRule) {
    if (s.empty() || s.transMode != TransMode::copy) return false;
    if (spriteRule ? s.alpha != 255 : (s.alpha != -1 && s.alpha != 255)) return false;
    return x <= 0 && y <= 0 && static_cast<std::int64_t>(x) + s.cellWidth() >= shell::screenWidth &&
           static_cast<std::int64_t>(y) + s.height >= shell::screenHeight;
}

bool spriteDrawn(int n) {
    const Sprite& sp = scene.sprites[static_cast<std::size_t>(n)];
    if (sp.name.empty() || !sp.visible) return false;
    return !(n <= 9 && scene.sayaMode && scene.windowErasedByPlayer);
}

void drawSprites(int from, int downTo, const Rect& area) {
    for (int n = from; n >= downTo; --n)
        if (spriteDrawn(n)) {
            const Sprite& sp = scene.sprites[static_cast<std::size_t>(n)];
            blitSurface(sp.surface, picture::screenSurface, area, sp.x, sp.y);
        }
}

bool standingDrawn() { return !scene.allSpritesHidden || scene.keepStanding; }

bool backgroundHidden() {
    if (!scene.allSpritesHidden)
        for (int n = 0; n < kSpriteCount; ++n) {
            const Sprite& sp = scene.sprites[static_cast<std::size_t>(n)];
            if (spriteDrawn(n) && coversScreen(sp.surface, sp.x, sp.y, true)) return true;
        }
    if (standingDrawn())
        for (const StandingPicture& p : scene.standing)
            if (!p.name.empty() && coversScreen(p.surface, p.x, p.y, false)) return true;
    return false;
}

void drawBackground(const Rect& area) {
    Surface& screen = picture::screenSurface;
    const Surface& bg = picture::backgroundSurface;
    const int w = area.right - area.left + 1, h = area.bottom - area.top + 1;
    if (scene.aliasX < 0) {
        if (bg.width < shell::screenWidth || bg.height < shell::screenHeight)
            screen.fillRect(area.left, area.top, area.right + 1, area.bottom + 1, 0);
        picture::copyRect(screen, area.left, area.top, w, h, bg, area.left, area.top);
        return;
    }
    screen.fillRect(area.left, area.top, area.right + 1, area.bottom + 1, 0);
    // The background's top-left pixel lands at the alias position; at most
    // the alias size of it shows.
    const int l = std::max(area.left, scene.aliasX), t = std::max(area.top, scene.aliasY);
    const int r = std::min<std::int64_t>(area.right, static_cast<std::int64_t>(scene.aliasX) + scene.aliasWidth - 1);
    const int b = std::min<std::int64_t>(area.bottom, static_cast<std::int64_t>(scene.aliasY) + scene.aliasHeight - 1);
    if (l > r || t > b) return;
    picture::copyRect(screen, l, t, r - l + 1, b - t + 1, bg, l - scene.aliasX, t - scene.aliasY);
}

void applyFilters(const Rect& area) {
    if (scene.negative == 0 && !scene.monochrome) return;
    Surface& screen = picture::screenSurface;
    const auto m = scene.monochromeColor;
    const unsigned cr = m >> 16 & 0xFF, cg = m >> 8 & 0xFF, cb = m & 0xFF;
    for (int y = area.top; y <= area.bottom; ++y) {
        std::uint8_t* p = screen.pixel(area.left, y);
        for (int x = area.left; x <= area.right; ++x, p += 3) {
            if (scene.negative == 1)
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(255 - p[k]);
            if (scene.monochrome) {
                const unsigned v = (p[0] + p[1] + p[2]) / 3u;
                p[0] = picture::blendT(v, cb);
                p[1] = picture::blendT(v, cg);
                p[2] = picture::blendT(v, cr);
            }
            if (scene.negative == 2)
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(255 - p[k]);
        }
    }
}

void releaseSlots() {
    for (StandingPicture& p : scene.standing) {
        p.name.clear();
        p.surface.reset();
    }
    for (Sprite& sp : scene.sprites) {
        sp.name.clear();
        sp.visible = false;
        sp.surface.reset();
    }
}

}  // namespace

AnimationPause::AnimationPause() { ++animationPauses; }
AnimationPause::~AnimationPause() { --animationPauses; }

void resetScene() {
    releaseSlots();
    scene.backgroundName = "black";
    scene.humanz = 127;
    scene.aliasX = -1;
    scene.aliasY = scene.aliasWidth = scene.aliasHeight = 0;
    scene.allSpritesHidden = false;
    scene.keepStanding = false;
    scene.sayaMode = false;
    scene.windowErasedByPlayer = false;
    scene.negative = 0;
    scene.monochrome = false;
    scene.monochromeColor = 0;
    scene.dirty = Rect{};
    layoutScene(shell::screenWidth, shell::screenHeight);
}

void layoutScene(int screenWidth, int screenHeight) {
    scene.centreX = {screenWidth / 4, screenWidth / 2, 3 * (screenWidth / 4)};
    scene.baseLine = screenHeight;
}

void resetSceneForRun() {
    releaseSlots();
    scene.backgroundName = "black";
    scene.allSpritesHidden = false;
    scene.windowErasedByPlayer = false;
    scene.negative = 0;
    scene.monochrome = false;
    scene.dirty = Rect{};
}

bool dirtyEmpty() { return scene.dirty == Rect{}; }

void addDirtyRect(int left, int top, int right, int bottom) {
    Rect& d = scene.dirty;
    if (dirtyEmpty()) {
        d = Rect{left, top, right, bottom};
    } else {
        d.left = std::min(d.left, left);
        d.top = std::min(d.top, top);
        d.right = std::max(d.right, right);
        d.bottom = std::max(d.bottom, bottom);
    }
    d.left = std::max(d.left, 0);
    d.top = std::max(d.top, 0);
    d.right = std::min(d.right, shell::screenWidth - 1);
    d.bottom = std::min(d.bottom, shell::screenHeight - 1);
}

void markSurface(const Surface& s, int x, int y) {
    // Far-off positions must not overflow: the sums are clamped anyway.
    const auto clampInt = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30));
    };
    addDirtyRect(x, y, clampInt(static_cast<std::int64_t>(x) + s.cellWidth() + 1),
                 clampInt(static_cast<std::int64_t>(y) + s.height + 1));
}

void markWholeScreen() { scene.dirty = Rect{0, 0, shell::screenWidth - 1, shell::screenHeight - 1}; }

void refreshScreen(const std::optional<Rect>& rect) {
    if (picture::screenSurface.empty()) return;
    const int W = std::min(shell::screenWidth, picture::screenSurface.width);
    const int H = std::min(shell::screenHeight, picture::screenSurface.height);
    Rect area{0, 0, W - 1, H - 1};
    if (rect) {
        // The area reaches one pixel beyond the rectangle's right and bottom.
        area.left = std::max(rect->left, 0);
        area.top = std::max(rect->top, 0);
        area.right = std::min<std::int64_t>(static_cast<std::int64_t>(rect->right) + 1, W - 1);
        area.bottom = std::min<std::int64_t>(static_cast<std::int64_t>(rect->bottom) + 1, H - 1);
    }
    if (area.left > area.right || area.top > area.bottom) return;

    if (!backgroundHidden()) drawBackground(area);
    if (!scene.allSpritesHidden) drawSprites(kSpriteCount - 1, scene.humanz + 1, area);
    if (standingDrawn())
        for (const StandingPicture& p : scene.standing)
            if (!p.name.empty()) blitSurface(p.surface, picture::screenSurface, area, p.x, p.y);
    text::composeTextWindow(area, text::TextLayerPass::BehindFrontSprites);
    if (!scene.allSpritesHidden) drawSprites(scene.humanz, 0, area);
    applyFilters(area);
    if (!(scene.sayaMode && scene.windowErasedByPlayer)) drawBarsAndNumbers(area);
    text::composeTextWindow(area, text::TextLayerPass::OnTop);
}

void animateCells() {
    if (animationPauses > 0) return;
    const std::uint32_t now = shell::ticks();
    bool changed = false;
    const auto step = [&](Surface& s, int x, int y) {
        if (s.cells <= 1 || s.empty()) return;
        const std::uint32_t elapsed = now - s.lastCellTime;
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
                case 0: s.cell = 0; break;
                case 1: s.cell = s.cells - 1; return;
                case 2:
                    s.cell = old - s.cellStep;
                    s.cellStep = -s.cellStep;
                    break;
                default: break;
            }
        }
        markSurface(s, x, y);
        s.lastCellTime = now;
        changed = true;
    };
    for (Sprite& sp : scene.sprites)
        if (!sp.name.empty() && sp.visible) step(sp.surface, sp.x, sp.y);
    for (StandingPicture& p : scene.standing)
        if (!p.name.empty()) step(p.surface, p.x, p.y);
    if (!changed) return;
    refreshScreen(scene.dirty);
    runEffect(1, 0, {}, scene.dirty);
}

}  // namespace velk::graphics
