// SPDX-License-Identifier: MIT
#pragma once
// Moving among what a wait offers with the pad's D-pad or left stick: the
// pointer goes to the nearest target in the direction pressed, and the wait
// lights it exactly as it lights what lies under the mouse (the same
// pictures, the same sounds).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/graphics_state.h"

namespace velk {
struct Engine;
}

namespace velk::text {

struct FocusTarget {
    graphics::Rect area;  // in picture pixels, edges included
    // Where the pointer goes: a point that the wait's own hit test gives
    // this target for.
    int x = 0;
    int y = 0;
    int number = 0;  // what the trace calls it
    std::string_view name = {};  // or this, when given
    bool reachable = true;       // false: a place in the list that cannot be lit
};

// A target at the centre of its area.
FocusTarget centredTarget(const graphics::Rect& area, int number);

// The index of the target a move in `direction` (see input::FocusDirection)
// from target `current` (-1: none lit) goes to: the nearest whose centre
// lies that way, preferring the one most in line; past the last, round to
// the far side. With none lit, the first target in reading order for down
// and right, the last for up and left. Nothing when there is nowhere to go.
std::optional<std::size_t> focusTargetFrom(std::span<const FocusTarget> targets, int current, int direction);

// One wait's focus. Made as the wait starts: a move pressed before is not
// the wait's.
class PadFocus {
public:
    PadFocus(Engine& e, std::string what);
    // Once a pass: the move the pad asks for, if any, among the targets,
    // `current` the one lit. The pointer is posted to the new target's point
    // and the trace says `focus WHAT N`. The index moved to, or nothing.
    std::optional<std::size_t> move(std::span<const FocusTarget> targets, int current);

private:
    Engine& e_;
    std::string what_;
    // The last move, until the pointer has reached its point: a second
    // press that comes first (a window's events run ahead of the engine's
    // own messages) goes on from there, not from what is still lit.
    std::optional<std::size_t> moving_;
    int movingX_ = 0;
    int movingY_ = 0;
};

}  // namespace velk::text
