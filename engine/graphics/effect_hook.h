#pragma once
// Where transitions plug in. The scene commands end with an effect argument;
// showWithEffect reads it and shows the marked area, runEffect brings an area
// of screenSurface to the window. Until the transitions exist every effect
// but 0 shows its area at once.
#include <optional>
#include <string_view>

#include "engine/graphics/scene.h"

namespace velk::graphics {

// Reads an effect argument at the scenario position: a table number, or
// "kind,duration[,mask image]". Number 0 shows nothing: the changes stay
// marked for a later command. Otherwise recomposes the marked area and shows it.
void showWithEffect();

// Shows `area` (none: the whole screen) of screenSurface with an effect and
// empties the marked area; kind 0 does nothing. The animation holds still
// meanwhile (see AnimationPause).
void runEffect(int kind, int durationMs, std::string_view maskTag, const std::optional<Rect>& area);

}  // namespace velk::graphics
