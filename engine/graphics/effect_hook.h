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

namespace velk::graphics {

struct EffectEntry {
    int kind = -1;  // -1: not defined
    int durationMs = 0;
    std::string mask;  // image tag, kinds 15 and 18 only
};

inline constexpr int kEffectNumbers = 256;

struct EffectSettings {
    std::array<EffectEntry, kEffectNumbers> table;  // effect numbers of the scenario
    int speed = 0;                                  // 0 normal, 1 half time, 2 every effect a cut
    int blankMs = 30;                               // pause after every effect but a cut
    bool cutWhileSkipping = false;                  // effectcut
    EffectEntry window{1, 0, {}};                   // windoweffect
};
extern EffectSettings effectSettings;

// Boot cycle: entries 0 and 1 are "none" and "cut", the others undefined;
// speed, blank, cut and the window effect back to their defaults.
void resetEffectsBoot();
// Start of every run: the effect speed back to normal.
void resetEffectsRun();

// Reads an effect argument at the scenario position: a table number, or
// "kind,duration[,mask image]". Number 0 shows nothing: the changes stay
// marked for a later command. Otherwise recomposes the marked area and shows it.
void showWithEffect();

// Shows `area` (none: the whole screen) of screenSurface with an effect and
// empties the marked area; kind 0 does nothing. The animation holds still
// meanwhile (see AnimationPause).
void runEffect(int kind, int durationMs, std::string_view maskTag, const std::optional<Rect>& area);

// The window effect (windoweffect) over the rectangle: the text window
// appears and goes with it.
void runWindowEffect(const Rect& area);

// effect, windoweffect, effectblank, effectcut, seteffectspeed,
// geteffectspeed, print.
std::span<const script::CommandEntry> effectCommands();

}  // namespace velk::graphics
