// SPDX-License-Identifier: MIT
// runEffect and its timing, the effect table and the commands that fill it.
// Every stepped effect pumps one message per step and takes its time from
// the engine clock, so headless runs are exact in virtual time.
#include "engine/graphics/effect_hook.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/effects.h"
#include "engine/graphics/image_loader.h"
#include "engine/core/readers.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/args.h"
#include "platform/encoding.h"
#include "engine/core/player_input.h"

namespace velk::graphics {

using picture::Surface;
using script::CommandEntry;
using script::CommandGroup;

namespace {

struct Area {
    Rect r;
    int W = 0;
    int H = 0;
};

// Step k (from 0) of a stepped effect ends at start + (k + 1) * num / den ms:
// the nominal step time without the drift of rounding every step.
struct Pacer {
    std::uint32_t start = 0;
    std::int64_t num = 0;
    std::int64_t den = 1;
    int steps = 0;

    // After drawing step `steps`: one message, then the rest of the step.
    void endStep(Engine& e) {
        shell::pumpMessages(e);
        ++steps;
        const std::int64_t due = static_cast<std::int64_t>(start) + static_cast<std::int64_t>(steps) * num / den;
        const std::int64_t now = shell::ticks(e);
        if (due > now) shell::sleepMs(e, static_cast<std::uint32_t>(due - now));
    }
};

Pacer pacer(Engine& e, std::int64_t num, std::int64_t den) {
    return Pacer{shell::ticks(e), std::max<std::int64_t>(num, 0), std::max<std::int64_t>(den, 1), 0};
}

// The fades: the level follows the time since the start, from 1 at the start
// to `top` when the duration is over; each frame draws the level reached, so a
// slow machine takes fewer, larger steps and the total stays the duration.
// `drawTop`: the frame at `top` is drawn too. Returns the number of frames.
template <typename Frame>
int runFade(Engine& e, int durationMs, int top, bool drawTop, Frame frame) {
    const std::uint32_t start = shell::ticks(e);
    const auto levelAt = [&](std::uint32_t now) {
        if (durationMs <= 0) return top;
        const std::int64_t passed = static_cast<std::int64_t>(now - start);
        return static_cast<int>(std::min<std::int64_t>(top, 1 + passed * (top - 1) / durationMs));
    };
    int level = 1, frames = 0;
    for (;;) {
        if (level >= top && !drawTop) break;
        frame(level);
        ++frames;
        if (level >= top) break;
        shell::pumpMessages(e);
        int next = levelAt(shell::ticks(e));
        if (next <= level) {
            // The time at which the next level is due: levelAt rounded up.
            const std::int64_t due = static_cast<std::int64_t>(start) +
                                     (static_cast<std::int64_t>(level) * durationMs + (top - 2)) / (top - 1);
            const std::int64_t now = shell::ticks(e);
            if (due > now) shell::sleepMs(e, static_cast<std::uint32_t>(due - now));
            next = std::max(level + 1, levelAt(shell::ticks(e)));
        }
        level = std::min(next, top);
    }
    return frames;
}

// The mask picture of kinds 15 and 18, tiled over workSurface.
void loadMask(Engine& e, std::string_view tag) {
    Surface mask;
    loadImageJpegRetry(e, mask, tag);
    fx::tileMask(e.screen.workSurface, mask);
}

void copyAreaToWindowSurface(Engine& e, const Rect& r) {
    picture::copyRect(e.screen.windowSurface, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1,
                      e.screen.screenSurface, r.left, r.top);
}

// Blinds: each step copies every 16th line of the new picture onto the
// window, the next line of each band at the next step.
int runBlinds(Engine& e, EffectKind kind, int d, const Area& a) {
    const bool rows = kind == EffectKind::blindsDown || kind == EffectKind::blindsUp;
    const bool backwards = kind == EffectKind::blindsLeft || kind == EffectKind::blindsUp;
    fx::frameFromWindowSurface(e);
    // 16 lines per band, one per step: each step is 1/16 of the duration.
    Pacer p = pacer(e, d, 16);
    for (int i = 0; i < 16; ++i) {
        fx::copyLines(e.screen.windowFrame, e.screen.screenSurface, a.r, backwards ? 15 - i : i, 16, rows);
        fx::show(e, e.screen.windowFrame);
        p.endStep(e);
    }
    return p.steps;
}

// Curtains: 24-line waves, each line of the screen copied exactly once. Wave
// i copies the lines s, s - 23, ..., s - 23 * 23 with s = 24 i (V - 24 i in
// reverse).
int runCurtain(Engine& e, EffectKind kind, int d, const Area& a) {
    const bool rows = kind == EffectKind::curtainDown || kind == EffectKind::curtainUp;
    const bool reverse = kind == EffectKind::curtainLeft || kind == EffectKind::curtainUp;
    fx::frameFromWindowSurface(e);
    const Rect& r = a.r;
    const int size = rows ? a.H : a.W;
    // The last wave start V: line L is copied by the wave starting at
    // L + 23 n for one n < 24, so the starts run up to the size + 23 * 23:
    // 640 + 529 = 1169 across 640 columns, 480 + 529 = 1009 down 480 rows;
    // other sizes scale these.
    const int V = rows ? a.H * 1010 / 480 - 1 : a.W * 1170 / 640 - 1;
    // A step takes duration * size / den: 1/48 of the duration across 640
    // columns (30720 = 640 * 48, 48 = 1169 / 24 waves after the first) and
    // 1/42 down 480 rows (20160 = 480 * 42, 42 = 1009 / 24).
    Pacer p = pacer(e, static_cast<std::int64_t>(d) * size, rows ? 20160 : 30720);
    const int lo = rows ? r.top : r.left, hi = rows ? r.bottom : r.right;
    for (int i = 0; i * 24 <= V; ++i) {
        const int s = reverse ? V - 24 * i : 24 * i;
        for (int n = 0; n < 24; ++n) {
            const int line = s - 23 * n;
            if (line < lo || line > hi) continue;
            Rect one = r;
            (rows ? one.top : one.left) = line;
            (rows ? one.bottom : one.right) = line;
            fx::copyLines(e.screen.windowFrame, e.screen.screenSurface, one, 0, 1, rows);
        }
        fx::show(e, e.screen.windowFrame);
        p.endStep(e);
    }
    return p.steps;
}

// Scrolls: the window's picture moves by a band per step and the new one
// comes in at the edge.
int runScroll(Engine& e, EffectKind kind, int d, const Area& a) {
    fx::frameFromWindowSurface(e);
    Surface& f = e.screen.windowFrame;
    const Surface& s = e.screen.screenSurface;
    const bool vertical = kind == EffectKind::scrollDown || kind == EffectKind::scrollUp;
    const int band = vertical ? 6 : 8;
    const int size = vertical ? a.H : a.W;
    // A step takes duration * size / den: at 640x480 the 80 bands (640 / 8,
    // 480 / 6) take 1/80 of the duration each (51200 = 640 * 80,
    // 38400 = 480 * 80).
    Pacer p = pacer(e, static_cast<std::int64_t>(d) * size, vertical ? 38400 : 51200);
    const int count = size / band;
    for (int i = 0; i < count; ++i) {
        switch (kind) {
            case EffectKind::scrollRight:
                fx::scrollPicture(f, band, 0);
                picture::copyRect(f, 0, 0, band, a.H, s, a.W - band * (i + 1), 0);
                break;
            case EffectKind::scrollLeft:
                fx::scrollPicture(f, -band, 0);
                picture::copyRect(f, a.W - band, 0, band, a.H, s, band * i, 0);
                break;
            case EffectKind::scrollDown:
                fx::scrollPicture(f, 0, band);
                picture::copyRect(f, 0, 0, a.W, band, s, 0, a.H - band * (i + 1));
                break;
            default:  // scrollUp
                fx::scrollPicture(f, 0, -band);
                picture::copyRect(f, 0, a.H - band, a.W, band, s, 0, band * i);
                break;
        }
        fx::show(e, f);
        p.endStep(e);
    }
    return p.steps;
}

// Six frames of blocks 5, 10, ... 160 (out, from the window's picture) or
// 160 ... 5 (in, from the new picture).
int runMosaic(Engine& e, bool out, int d) {
    Surface& window = e.screen.windowSurface;
    if (out) e.screen.workSurface.bits = window.bits;
    const Surface& from = out ? e.screen.workSurface : e.screen.screenSurface;
    // Each frame is 1/10 of the duration: the six end at 6/10 of it.
    Pacer p = pacer(e, d, 10);
    for (int i = 0; i < 6; ++i) {
        fx::mosaic(window, from, out ? 5 << i : 160 >> i);
        fx::show(e, window);
        p.endStep(e);
    }
    return p.steps;
}

int runHold(Engine& e, int d) {
    // Ten showings, each 1/10 of the duration.
    Pacer p = pacer(e, d, 10);
    for (int i = 0; i < 10; ++i) {
        fx::show(e, e.screen.windowSurface);
        // The window stays responsive for the whole step, not one message.
        const std::int64_t due = static_cast<std::int64_t>(p.start) + static_cast<std::int64_t>(i + 1) * p.num / p.den;
        while (static_cast<std::int64_t>(shell::ticks(e)) < due && shell::pumpMessages(e)) {
        }
        p.endStep(e);
    }
    return p.steps;
}

// The kinds are 0 to 18 and 90.
bool validKind(int kind) {
    return (kind >= static_cast<int>(EffectKind::none) && kind <= static_cast<int>(EffectKind::softMaskFade)) ||
           kind == static_cast<int>(EffectKind::hold);
}

// Kinds that always work on the whole screen.
bool wholeScreenKind(EffectKind kind) {
    switch (kind) {
        case EffectKind::scrollRight:
        case EffectKind::scrollLeft:
        case EffectKind::scrollDown:
        case EffectKind::scrollUp:
        case EffectKind::mosaicOut:
        case EffectKind::mosaicIn:
        case EffectKind::hold: return true;
        default: return false;
    }
}

// Kinds whose entries name a mask picture.
bool takesMask(int kind) {
    return kind == static_cast<int>(EffectKind::maskFade) || kind == static_cast<int>(EffectKind::softMaskFade);
}

// Checking mode: the mask picture is looked up where it is named, as
// loadMask would load it.
void checkMask(Engine& e, std::string_view tag) {
    if (!script::checking(e)) return;
    Surface mask;
    loadImageJpegRetry(e, mask, tag);
}

// A scenario's kind number as the kind; -1 and numbers that are no kind end
// the engine.
EffectKind effectKindOf(Engine& e, int number) {
    if (number == -1) shell::reportErrorf(e, "エラー", "未定義のエフェクトを使いました");
    if (!validKind(number))
        shell::reportErrorf(e, "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。");
    return static_cast<EffectKind>(number);
}

void traceEffect(Engine& e, EffectKind kind, int ms) {
    if (shell::tracing(e)) shell::trace(e, "effect", std::to_string(static_cast<int>(kind)) + " " + std::to_string(ms));
}

void traceEnd(Engine& e, int frames) {
    if (shell::tracing(e)) shell::trace(e, "effect", "end " + std::to_string(frames));
}

// e.effects.running for as long as the effect runs, however it ends.
class RunningEffect {
public:
    explicit RunningEffect(Engine& e) : e_(e) { e_.effects.running = true; }
    ~RunningEffect() { e_.effects.running = false; }
    RunningEffect(const RunningEffect&) = delete;
    RunningEffect& operator=(const RunningEffect&) = delete;

private:
    Engine& e_;
};

// `area` (none: the whole screen) within the screen; the kinds that always
// work on the whole screen take all of it whatever the area.
Area effectArea(const Screen& screen, EffectKind kind, const std::optional<Rect>& area) {
    Area a;
    a.W = std::min(screen.screenSurface.width, screen.windowSurface.width);
    a.H = std::min(screen.screenSurface.height, screen.windowSurface.height);
    a.r = (area && !wholeScreenKind(kind)) ? *area : Rect{0, 0, a.W - 1, a.H - 1};
    a.r.left = std::max(a.r.left, 0);
    a.r.top = std::max(a.r.top, 0);
    a.r.right = std::min(a.r.right, a.W - 1);
    a.r.bottom = std::min(a.r.bottom, a.H - 1);
    return a;
}

bool isEmpty(const Rect& r) { return r.left > r.right || r.top > r.bottom; }

struct Timing {
    EffectKind kind;  // the kind that runs: a cut where the speed or skipping says so
    int ms;
};

// The speed setting halves the duration or cuts; skipping cuts (effectcut)
// or runs the effect at eight times the speed.
Timing effectTiming(Engine& e, EffectKind kind, int durationMs) {
    const EffectSettings& settings = e.effects.settings;
    Timing t{kind, std::max(durationMs, 0)};
    if (settings.speed == kEffectSpeedHalf) t.ms /= 2;
    if (settings.speed == kEffectSpeedCut) t.kind = EffectKind::cut;
    if (e.input.skipMode || input::ctrlSkipHeld(e)) {
        if (settings.cutWhileSkipping)
            t.kind = EffectKind::cut;
        else
            t.ms /= 8;
    }
    return t;
}

// Kind 10 draws on a copy of the window's picture: windowSurface keeps the
// old one for every frame's blend.
int runCrossFade(Engine& e, int d, const Rect& r) {
    Screen& screen = e.screen;
    Surface& work = screen.workSurface;
    work.bits = screen.windowSurface.bits;
    bool odd = true;
    return runFade(e, d, 255, true, [&](int level) {
        fx::crossFadeFrame(work, screen.screenSurface, screen.windowSurface, r, level, odd);
        odd = !odd;
        fx::show(e, work);
    });
}

// Kind 15 switches the pixels of windowSurface itself; the tiled mask lies in
// workSurface.
int runMaskFade(Engine& e, int d, std::string_view maskTag, const Rect& r) {
    Screen& screen = e.screen;
    loadMask(e, maskTag);
    return runFade(e, d, 255, false, [&](int level) {
        fx::maskFrame(screen.windowSurface, screen.workSurface, screen.screenSurface, r, level);
        fx::show(e, screen.windowSurface);
    });
}

// Kind 18 fades from a copy of the old picture; `done` marks the pixels that
// have reached the new one.
int runSoftMaskFade(Engine& e, int d, std::string_view maskTag, const Rect& r) {
    Screen& screen = e.screen;
    loadMask(e, maskTag);
    const Surface old = screen.windowSurface;
    std::vector<std::uint8_t> done(static_cast<std::size_t>(old.width) * static_cast<std::size_t>(old.height), 0);
    // Levels up to 511: even a pixel of mask 255 gets past 254.
    return runFade(e, d, 512, false, [&](int level) {
        fx::softMaskFrame(screen.windowSurface, old, screen.screenSurface, screen.workSurface, done, r, level);
        fx::show(e, screen.windowSurface);
    });
}

// The frames of the kind, none for a cut; returns how many were shown.
int runFrames(Engine& e, EffectKind kind, int d, std::string_view maskTag, const Area& a) {
    switch (kind) {
        case EffectKind::none:
        case EffectKind::cut: return 0;
        case EffectKind::blindsRight:
        case EffectKind::blindsLeft:
        case EffectKind::blindsDown:
        case EffectKind::blindsUp: return runBlinds(e, kind, d, a);
        case EffectKind::curtainRight:
        case EffectKind::curtainLeft:
        case EffectKind::curtainDown:
        case EffectKind::curtainUp: return runCurtain(e, kind, d, a);
        case EffectKind::crossFade: return runCrossFade(e, d, a.r);
        case EffectKind::scrollRight:
        case EffectKind::scrollLeft:
        case EffectKind::scrollDown:
        case EffectKind::scrollUp: return runScroll(e, kind, d, a);
        case EffectKind::maskFade: return runMaskFade(e, d, maskTag, a.r);
        case EffectKind::mosaicOut: return runMosaic(e, true, d);
        case EffectKind::mosaicIn: return runMosaic(e, false, d);
        case EffectKind::softMaskFade: return runSoftMaskFade(e, d, maskTag, a.r);
        case EffectKind::hold: return runHold(e, d);
    }
    return 0;
}

// Kinds that do not show the new picture: the whole screen stays marked for
// the next effect.
bool leavesThePictureMarked(EffectKind kind) { return kind == EffectKind::mosaicOut || kind == EffectKind::hold; }

// The pause after every effect but a cut.
void blank(Engine& e) { shell::sleepMs(e, static_cast<std::uint32_t>(std::max(e.effects.settings.blankMs, 0))); }

// The new picture of the area onto the window once the frames are over.
void showNewPicture(Engine& e, EffectKind kind, const Rect& r) {
    if (isEmpty(r)) {
        fx::show(e, e.screen.windowSurface);
        return;
    }
    copyAreaToWindowSurface(e, r);
    // A cut changes the window's picture only in its area.
    if (kind == EffectKind::cut)
        fx::showChanged(e, r);
    else
        fx::show(e, e.screen.windowSurface);
}

// --- Commands ----------------------------------------------------------------------

// kind [, duration [, mask]] as effect and windoweffect read it.
EffectEntry readEffectEntry(Engine& e) {
    EffectEntry entry;
    entry.kind = script::readNumber(e);
    if (entry.kind == static_cast<int>(EffectKind::cut)) return entry;
    script::expectComma(e);
    entry.durationMs = script::readNumber(e);
    if (takesMask(entry.kind)) {
        script::expectComma(e);
        entry.mask = script::readString(e);
        checkMask(e, entry.mask);
    }
    return entry;
}

void cmdEffect(Engine& e, bool) {
    const std::int32_t n = script::readNumber(e);
    if (n < 2 || n >= kEffectNumbers) shell::reportErrorf(e, "パラメータエラー", "effect命令の第一パラメータは2～255です。");
    script::expectComma(e);
    e.effects.settings.table[static_cast<std::size_t>(n)] = readEffectEntry(e);
}

void cmdWindoweffect(Engine& e, bool) { e.effects.settings.window = readEffectEntry(e); }
void cmdEffectblank(Engine& e, bool) { e.effects.settings.blankMs = script::readNumber(e); }
void cmdEffectcut(Engine& e, bool) { e.effects.settings.cutWhileSkipping = true; }
void cmdSeteffectspeed(Engine& e, bool) { e.effects.settings.speed = script::readNumber(e); }

void cmdGeteffectspeed(Engine& e, bool) {
    text::readNumVarArg(e, "geteffectspeedの第一引数は数字変数です。") = e.effects.settings.speed;
    script::applyIntLimits(e);
}

void cmdPrint(Engine& e, bool) { showWithEffect(e); }

constexpr CommandEntry kEffectCommands[] = {
    CommandEntry{"effect", CommandGroup::DefineOnly, cmdEffect},
    CommandEntry{"effectblank", CommandGroup::DefineOnly, cmdEffectblank},
    CommandEntry{"effectcut", CommandGroup::DefineOnly, cmdEffectcut},
    CommandEntry{"windoweffect", CommandGroup::Both, cmdWindoweffect},
    CommandEntry{"seteffectspeed", CommandGroup::Both, cmdSeteffectspeed},
    CommandEntry{"geteffectspeed", CommandGroup::Both, cmdGeteffectspeed},
    CommandEntry{"print", CommandGroup::RunOnly, cmdPrint},
};

}  // namespace

std::array<EffectEntry, kEffectNumbers> defaultEffectTable() {
    std::array<EffectEntry, kEffectNumbers> table;
    table[0].kind = static_cast<int>(EffectKind::none);
    table[1].kind = static_cast<int>(EffectKind::cut);
    return table;
}

std::span<const CommandEntry> effectCommands() { return kEffectCommands; }

void showWithEffect(Engine& e) {
    const std::int32_t n = script::readNumber(e);
    EffectEntry entry;
    if (script::skipBlanks(e) == ',') {
        entry.kind = n;
        script::expectComma(e);
        entry.durationMs = script::readNumber(e);
        if (script::skipBlanks(e) == ',') {
            script::expectComma(e);
            entry.mask = script::readString(e);
            if (takesMask(entry.kind)) checkMask(e, entry.mask);
        }
    } else if (n == 0) {
        return;
    } else {
        // A number beyond the table has no entry: it is as undefined as an empty one.
        if (n < 0 || n >= kEffectNumbers) shell::reportErrorf(e, "エラー", "未定義のエフェクトを使いました");
        entry = e.effects.settings.table[static_cast<std::size_t>(n)];
    }
    if (script::checking(e)) {
        effectKindOf(e, entry.kind);
        return;
    }
    refreshScreen(e, e.scene.run.dirty);
    e.effects.scenarioEffect = true;
    runEffect(e, effectKindOf(e, entry.kind), entry.durationMs, entry.mask, e.scene.run.dirty);
}

void runWindowEffect(Engine& e, const Rect& area) {
    const EffectEntry& entry = e.effects.settings.window;
    runEffect(e, effectKindOf(e, entry.kind), entry.durationMs, entry.mask, area);
}

void runEffect(Engine& e, EffectKind kind, int durationMs, std::string_view maskTag, const std::optional<Rect>& area) {
    const bool fromScenario = e.effects.scenarioEffect;
    e.effects.scenarioEffect = false;
    if (kind == EffectKind::none) return;

    const Area a = effectArea(e.screen, kind, area);
    e.scene.run.dirty = Rect{};
    if (a.W <= 0 || a.H <= 0) return;

    if (e.effects.running) {
        // A handler run inside an effect: no second animation, just the picture.
        if (!isEmpty(a.r)) {
            copyAreaToWindowSurface(e, a.r);
            e.screen.windowSurfaceShown = false;
        }
        return;
    }

    const Timing t = effectTiming(e, kind, durationMs);
    // The engine's own cuts are not traced; the scenario's are.
    const bool traced = kind != EffectKind::cut || fromScenario;
    if (traced) traceEffect(e, t.kind, t.kind == EffectKind::cut ? 0 : t.ms);

    AnimationPause pause(e);
    RunningEffect running(e);
    const int frames = runFrames(e, t.kind, t.ms, maskTag, a);
    if (leavesThePictureMarked(t.kind)) {
        traceEnd(e, frames);
        blank(e);
        addDirtyRect(e, 0, 0, a.W, a.H);
        return;
    }
    showNewPicture(e, t.kind, a.r);
    if (traced) traceEnd(e, frames);
    if (t.kind != EffectKind::cut) blank(e);
}

}  // namespace velk::graphics
