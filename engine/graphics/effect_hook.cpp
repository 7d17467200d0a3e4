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
#include "engine/script/readers.h"
#include "engine/script/variables.h"
#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/shell/trace.h"
#include "engine/shell/window_proc.h"
#include "engine/text/args.h"
#include "engine/text/click_wait.h"
#include "platform/encoding.h"

namespace velk::graphics {

using picture::Surface;
using script::CommandEntry;
using script::CommandGroup;

EffectSettings effectSettings;

namespace {

// Set while an effect runs: a message handler that asks for another one
// gets a plain copy instead.
bool effectRunning = false;
// The current effect came from a scenario argument (traced even as a cut).
bool scenarioEffect = false;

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
    void endStep() {
        shell::pumpMessages();
        ++steps;
        const std::int64_t due = static_cast<std::int64_t>(start) + static_cast<std::int64_t>(steps) * num / den;
        const std::int64_t now = shell::ticks();
        if (due > now) shell::sleepMs(static_cast<std::uint32_t>(due - now));
    }
};

Pacer pacer(std::int64_t num, std::int64_t den) { return Pacer{shell::ticks(), std::max<std::int64_t>(num, 0), std::max<std::int64_t>(den, 1), 0}; }

// The fades: the level follows the time since the start, from 1 at the start
// to `top` when the duration is over; each frame draws the level reached, so a
// slow machine takes fewer, larger steps and the total stays the duration.
// `drawTop`: the frame at `top` is drawn too. Returns the number of frames.
template <typename Frame>
int runFade(int durationMs, int top, bool drawTop, Frame frame) {
    const std::uint32_t start = shell::ticks();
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
        shell::pumpMessages();
        int next = levelAt(shell::ticks());
        if (next <= level) {
            // The time at which the next level is due.
            const std::int64_t due = static_cast<std::int64_t>(start) +
                                     (static_cast<std::int64_t>(level) * durationMs + (top - 2)) / (top - 1);
            const std::int64_t now = shell::ticks();
            if (due > now) shell::sleepMs(static_cast<std::uint32_t>(due - now));
            next = std::max(level + 1, levelAt(shell::ticks()));
        }
        level = std::min(next, top);
    }
    return frames;
}

// The mask picture of kinds 15 and 18, tiled over workSurface.
void loadMask(std::string_view tag) {
    Surface mask;
    loadImageJpegRetry(mask, tag);
    fx::tileMask(picture::workSurface, mask);
}

void copyAreaToWindowSurface(const Rect& r) {
    picture::copyRect(picture::windowSurface, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1,
                      picture::screenSurface, r.left, r.top);
}

// Kinds 2-9: lines of the new picture onto the window, in a fixed order of steps.
int runLines(int kind, int d, const Area& a) {
    fx::frameFromWindowSurface();
    const Rect& r = a.r;
    if (kind <= 5) {
        Pacer p = pacer(d, 16);
        for (int i = 0; i < 16; ++i) {
            const int k = (kind == 3 || kind == 5) ? 15 - i : i;
            fx::copyLines(fx::windowFrame, picture::screenSurface, r, k, 16, kind >= 4);
            fx::show(fx::windowFrame);
            p.endStep();
        }
        return p.steps;
    }
    // Curtains: 24-line waves, each line of the screen copied exactly once.
    const bool rows = kind >= 8;
    const int size = rows ? a.H : a.W;
    const int V = rows ? a.H * 1010 / 480 - 1 : a.W * 1170 / 640 - 1;
    const bool reverse = kind == 7 || kind == 9;
    Pacer p = pacer(static_cast<std::int64_t>(d) * size, rows ? 20160 : 30720);
    const int lo = rows ? r.top : r.left, hi = rows ? r.bottom : r.right;
    for (int i = 0; i * 24 <= V; ++i) {
        const int s = reverse ? V - 24 * i : 24 * i;
        for (int n = 0; n < 24; ++n) {
            const int line = s - 23 * n;
            if (line < lo || line > hi) continue;
            Rect one = r;
            (rows ? one.top : one.left) = line;
            (rows ? one.bottom : one.right) = line;
            fx::copyLines(fx::windowFrame, picture::screenSurface, one, 0, 1, rows);
        }
        fx::show(fx::windowFrame);
        p.endStep();
    }
    return p.steps;
}

// Kinds 11-14: the window's picture moves and the new one comes in at the edge.
int runScroll(int kind, int d, const Area& a) {
    fx::frameFromWindowSurface();
    Surface& f = fx::windowFrame;
    const Surface& s = picture::screenSurface;
    const bool vertical = kind >= 13;
    const int band = vertical ? 6 : 8;
    const int size = vertical ? a.H : a.W;
    Pacer p = pacer(static_cast<std::int64_t>(d) * size, vertical ? 38400 : 51200);
    const int count = size / band;
    for (int i = 0; i < count; ++i) {
        switch (kind) {
            case 11:
                fx::scrollPicture(f, band, 0);
                picture::copyRect(f, 0, 0, band, a.H, s, a.W - band * (i + 1), 0);
                break;
            case 12:
                fx::scrollPicture(f, -band, 0);
                picture::copyRect(f, a.W - band, 0, band, a.H, s, band * i, 0);
                break;
            case 13:
                fx::scrollPicture(f, 0, band);
                picture::copyRect(f, 0, 0, a.W, band, s, 0, a.H - band * (i + 1));
                break;
            default:
                fx::scrollPicture(f, 0, -band);
                picture::copyRect(f, 0, a.H - band, a.W, band, s, 0, band * i);
                break;
        }
        fx::show(f);
        p.endStep();
    }
    return p.steps;
}

int runMosaic(bool out, int d) {
    Surface& window = picture::windowSurface;
    if (out) picture::workSurface.bits = window.bits;
    const Surface& from = out ? picture::workSurface : picture::screenSurface;
    Pacer p = pacer(d, 10);
    for (int i = 0; i < 6; ++i) {
        fx::mosaic(window, from, out ? 5 << i : 160 >> i);
        fx::show(window);
        p.endStep();
    }
    return p.steps;
}

int runHold(int d) {
    Pacer p = pacer(d, 10);
    for (int i = 0; i < 10; ++i) {
        fx::show(picture::windowSurface);
        // The window stays responsive for the whole step, not one message.
        const std::int64_t due = static_cast<std::int64_t>(p.start) + static_cast<std::int64_t>(i + 1) * p.num / p.den;
        while (static_cast<std::int64_t>(shell::ticks()) < due && shell::pumpMessages()) {
        }
        p.endStep();
    }
    return p.steps;
}

bool validKind(int kind) { return (kind >= 0 && kind <= 18) || kind == 90; }

// Kinds that always work on the whole screen.
bool wholeScreenKind(int kind) { return (kind >= 11 && kind <= 14) || kind == 16 || kind == 17 || kind == 90; }

void traceEffect(int kind, int ms) {
    if (shell::tracing()) shell::trace("effect", std::to_string(kind) + " " + std::to_string(ms));
}

void traceEnd(int frames) {
    if (shell::tracing()) shell::trace("effect", "end " + std::to_string(frames));
}

// --- Commands ----------------------------------------------------------------------

// kind [, duration [, mask]] as effect and windoweffect read it.
EffectEntry readEffectEntry() {
    EffectEntry e;
    e.kind = script::readNumber();
    if (e.kind == 1) return e;
    script::expectComma();
    e.durationMs = script::readNumber();
    if (e.kind == 15 || e.kind == 18) {
        script::expectComma();
        e.mask = script::readString();
    }
    return e;
}

void cmdEffect(bool) {
    const std::int32_t n = script::readNumber();
    if (n < 2 || n >= kEffectNumbers) shell::reportErrorf("パラメータエラー", "effect命令の第一パラメータは2～255です。");
    script::expectComma();
    effectSettings.table[static_cast<std::size_t>(n)] = readEffectEntry();
}

void cmdWindoweffect(bool) { effectSettings.window = readEffectEntry(); }
void cmdEffectblank(bool) { effectSettings.blankMs = script::readNumber(); }
void cmdEffectcut(bool) { effectSettings.cutWhileSkipping = true; }
void cmdSeteffectspeed(bool) { effectSettings.speed = script::readNumber(); }

void cmdGeteffectspeed(bool) {
    text::readNumVarArg("geteffectspeedの第一引数は数字変数です。") = effectSettings.speed;
    script::applyIntLimits();
}

void cmdPrint(bool) { showWithEffect(); }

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

void resetEffectsBoot() {
    for (EffectEntry& e : effectSettings.table) e = EffectEntry{};
    effectSettings.table[0].kind = 0;
    effectSettings.table[1].kind = 1;
    effectSettings.speed = 0;
    effectSettings.blankMs = 30;
    effectSettings.cutWhileSkipping = false;
    effectSettings.window = EffectEntry{1, 0, {}};
}

void resetEffectsRun() { effectSettings.speed = 0; }

std::span<const CommandEntry> effectCommands() { return kEffectCommands; }

void showWithEffect() {
    const std::int32_t n = script::readNumber();
    EffectEntry e;
    if (script::skipBlanks() == ',') {
        e.kind = n;
        script::expectComma();
        e.durationMs = script::readNumber();
        if (script::skipBlanks() == ',') {
            script::expectComma();
            e.mask = script::readString();
        }
    } else if (n == 0) {
        return;
    } else {
        // A number beyond the table has no entry: it is as undefined as an empty one.
        if (n < 0 || n >= kEffectNumbers) shell::reportErrorf("エラー", "未定義のエフェクトを使いました");
        e = effectSettings.table[static_cast<std::size_t>(n)];
    }
    refreshScreen(scene.dirty);
    scenarioEffect = true;
    runEffect(e.kind, e.durationMs, e.mask, scene.dirty);
}

void runWindowEffect(const Rect& area) {
    const EffectEntry& e = effectSettings.window;
    runEffect(e.kind, e.durationMs, e.mask, area);
}

void runEffect(int kind, int durationMs, std::string_view maskTag, const std::optional<Rect>& area) {
    const bool fromScenario = scenarioEffect;
    scenarioEffect = false;
    if (kind == -1) shell::reportErrorf("エラー", "未定義のエフェクトを使いました");
    if (!validKind(kind))
        shell::reportErrorf("エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。");
    if (kind == 0) return;

    Area a;
    a.W = std::min(picture::screenSurface.width, picture::windowSurface.width);
    a.H = std::min(picture::screenSurface.height, picture::windowSurface.height);
    a.r = (area && !wholeScreenKind(kind)) ? *area : Rect{0, 0, a.W - 1, a.H - 1};
    a.r.left = std::max(a.r.left, 0);
    a.r.top = std::max(a.r.top, 0);
    a.r.right = std::min(a.r.right, a.W - 1);
    a.r.bottom = std::min(a.r.bottom, a.H - 1);
    scene.dirty = Rect{};
    if (a.W <= 0 || a.H <= 0) return;

    if (effectRunning) {
        // A handler run inside an effect: no second animation, just the picture.
        if (a.r.left <= a.r.right && a.r.top <= a.r.bottom) copyAreaToWindowSurface(a.r);
        return;
    }

    const int requested = kind;
    int d = std::max(durationMs, 0);
    if (effectSettings.speed == 1) d /= 2;
    if (effectSettings.speed == 2) kind = 1;
    if (shell::windowInput.skipMode || text::ctrlSkipHeld()) {
        if (effectSettings.cutWhileSkipping)
            kind = 1;
        else
            d /= 8;
    }
    const bool traced = requested != 1 || fromScenario;
    if (traced) traceEffect(kind, kind == 1 ? 0 : d);

    AnimationPause pause;
    struct Running {
        Running() { effectRunning = true; }
        ~Running() { effectRunning = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running;

    const Rect& r = a.r;
    const bool areaEmpty = r.left > r.right || r.top > r.bottom;
    int frames = 0;
    switch (kind) {
        case 1: break;
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: frames = runLines(kind, d, a); break;
        case 10: {
            Surface& work = picture::workSurface;
            work.bits = picture::windowSurface.bits;
            bool odd = true;
            frames = runFade(d, 255, true, [&](int level) {
                fx::crossFadeFrame(work, picture::screenSurface, picture::windowSurface, r, level, odd);
                odd = !odd;
                fx::show(work);
            });
            break;
        }
        case 11: case 12: case 13: case 14: frames = runScroll(kind, d, a); break;
        case 15: {
            loadMask(maskTag);
            frames = runFade(d, 255, false, [&](int level) {
                fx::maskFrame(picture::windowSurface, picture::workSurface, picture::screenSurface, r, level);
                fx::show(picture::windowSurface);
            });
            break;
        }
        case 16:
        case 90: {
            frames = kind == 16 ? runMosaic(true, d) : runHold(d);
            traceEnd(frames);
            shell::sleepMs(static_cast<std::uint32_t>(std::max(effectSettings.blankMs, 0)));
            addDirtyRect(0, 0, a.W, a.H);
            return;
        }
        case 17: frames = runMosaic(false, d); break;
        case 18: {
            loadMask(maskTag);
            const Surface old = picture::windowSurface;
            std::vector<std::uint8_t> done(static_cast<std::size_t>(old.width) * static_cast<std::size_t>(old.height), 0);
            frames = runFade(d, 512, false, [&](int level) {
                fx::softMaskFrame(picture::windowSurface, old, picture::screenSurface, picture::workSurface, done, r,
                                  level);
                fx::show(picture::windowSurface);
            });
            break;
        }
        default: break;
    }
    if (!areaEmpty) copyAreaToWindowSurface(r);
    fx::show(picture::windowSurface);
    if (traced) traceEnd(frames);
    if (kind != 1) shell::sleepMs(static_cast<std::uint32_t>(std::max(effectSettings.blankMs, 0)));
}

}  // namespace velk::graphics
