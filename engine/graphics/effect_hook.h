#pragma once
// Transitions: how the composed screen reaches the window. The scene
// commands end with an effect argument; showWithEffect reads it and shows
// the marked area, runEffect brings an area of screenSurface to the window
// with one of the effect kinds.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/graphics/scene.h"
#include "engine/script/dispatcher.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

// What runEffect does for each kind number a scenario may give.
enum class EffectKind : int {
    none = 0,           // nothing is shown; the marked area stays marked
    cut = 1,            // the new picture at once
    blindsRight = 2,    // every 16th column, the stripes growing rightwards
    blindsLeft = 3,     // the same, growing leftwards
    blindsDown = 4,     // every 16th row, growing downwards
    blindsUp = 5,       // the same, growing upwards
    curtainRight = 6,   // a wave of columns sweeping to the right
    curtainLeft = 7,    // ... to the left
    curtainDown = 8,    // a wave of rows sweeping down
    curtainUp = 9,      // ... up
    crossFade = 10,     // the old picture fades into the new one
    scrollRight = 11,   // the old picture moves right, the new one follows from the left
    scrollLeft = 12,    // ... moves left, the new one from the right
    scrollDown = 13,    // ... moves down, the new one from the top
    scrollUp = 14,      // ... moves up, the new one from the bottom
    maskFade = 15,      // pixels switch in the order of a mask picture's levels
    mosaicOut = 16,     // the old picture coarsens into blocks; the new one is not shown
    mosaicIn = 17,      // the new picture comes out of coarse blocks
    softMaskFade = 18,  // like maskFade, each pixel fading over 255 levels
    hold = 90,          // the window keeps its picture for the duration; nothing is shown
};

struct EffectEntry {
    int kind = -1;  // the scenario's kind number; -1: not defined
    int durationMs = 0;
    std::string mask;  // image tag, kinds 15 and 18 only
};

inline constexpr int kEffectNumbers = 256;

// Effect speeds (seteffectspeed); other values run at normal speed.
inline constexpr int kEffectSpeedNormal = 0;
inline constexpr int kEffectSpeedHalf = 1;  // every duration halved
inline constexpr int kEffectSpeedCut = 2;   // every effect a cut

// Entries 0 and 1 are "none" and "cut"; the others are undefined.
std::array<EffectEntry, kEffectNumbers> defaultEffectTable();

struct EffectSettings {
    std::array<EffectEntry, kEffectNumbers> table = defaultEffectTable();  // effect numbers of the scenario
    int speed = kEffectSpeedNormal;                                        // seteffectspeed
    // effectblank: the pause after every effect but a cut; 30 ms keeps the
    // last frame up for about two refreshes of a 60 Hz display.
    int blankMs = 30;
    bool cutWhileSkipping = false;                                 // effectcut
    EffectEntry window{static_cast<int>(EffectKind::cut), 0, {}};  // windoweffect
};

struct EffectState {
    EffectSettings settings;  // back to its defaults at every boot
    // Set while an effect runs: a message handler that asks for another one
    // gets a plain copy instead.
    bool running = false;
    // The current effect came from a scenario argument (traced even as a cut).
    bool scenarioEffect = false;
};

// Reads an effect argument at the scenario position: a table number, or
// "kind,duration[,mask image]". Number 0 shows nothing: the changes stay
// marked for a later command. Otherwise recomposes the marked area and shows it.
void showWithEffect(Engine& e);

// Shows `area` (none: the whole screen) of screenSurface with an effect and
// empties the marked area; EffectKind::none does nothing. The animation holds
// still meanwhile (see AnimationPause). Kind numbers from the scenario become
// kinds in showWithEffect and runWindowEffect, which report the undefined and
// unknown ones.
void runEffect(Engine& e, EffectKind kind, int durationMs, std::string_view maskTag, const std::optional<Rect>& area);

// The window effect (windoweffect) over the rectangle: the text window
// appears and goes with it.
void runWindowEffect(Engine& e, const Rect& area);

// effect, windoweffect, effectblank, effectcut, seteffectspeed,
// geteffectspeed, print.
std::span<const script::CommandEntry> effectCommands();

}  // namespace velk::graphics
