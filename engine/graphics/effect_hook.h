// SPDX-License-Identifier: MIT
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
#include "engine/core/command_entry.h"
#include "engine/core/graphics_state.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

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
