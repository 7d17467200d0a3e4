// SPDX-License-Identifier: MIT
// The pad's focus among the targets of a wait.
#include "engine/text/focus.h"

#include <cstdlib>
#include <limits>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/player_input.h"
#include "engine/core/trace.h"

namespace velk::text {

namespace {

using input::FocusDirection;

struct Point {
    int x = 0;
    int y = 0;
};

Point centreOf(const graphics::Rect& r) { return {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2}; }

// Reading order: by row, then from the left.
bool readsBefore(Point a, Point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// How far `to` lies ahead of `from` in the direction, and how far off to the side.
std::pair<long, long> offsets(Point from, Point to, FocusDirection d) {
    const long dx = long{to.x} - from.x;
    const long dy = long{to.y} - from.y;
    switch (d) {
        case FocusDirection::Up: return {-dy, std::labs(dx)};
        case FocusDirection::Down: return {dy, std::labs(dx)};
        case FocusDirection::Left: return {-dx, std::labs(dy)};
        case FocusDirection::Right: return {dx, std::labs(dy)};
        case FocusDirection::None: break;
    }
    return {0, 0};
}

}  // namespace

FocusTarget centredTarget(const graphics::Rect& area, int number) {
    const Point c = centreOf(area);
    return FocusTarget{area, c.x, c.y, number, {}, true};
}

std::optional<std::size_t> focusTargetFrom(std::span<const FocusTarget> targets, int current, int direction) {
    const auto d = static_cast<FocusDirection>(direction);
    if (targets.empty() || d == FocusDirection::None) return std::nullopt;
    if (current < 0 || static_cast<std::size_t>(current) >= targets.size()) {
        const bool forward = d == FocusDirection::Down || d == FocusDirection::Right;
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (!targets[i].reachable) continue;
            const bool before = best && readsBefore(centreOf(targets[i].area), centreOf(targets[*best].area));
            if (!best || (forward ? before : !before)) best = i;
        }
        return best;
    }
    const Point from = centreOf(targets[static_cast<std::size_t>(current)].area);
    // Ahead: the least distance, a step to the side weighing twice a step
    // ahead, so that the neighbour in line wins over a nearer one off it.
    std::optional<std::size_t> ahead;
    long aheadCost = std::numeric_limits<long>::max();
    // Round: the farthest back, the most in line; only targets behind
    // (none beside it in a row: down in a row of buttons goes nowhere).
    std::optional<std::size_t> round;
    std::pair<long, long> roundKey;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i == static_cast<std::size_t>(current) || !targets[i].reachable) continue;
        const auto [forward, aside] = offsets(from, centreOf(targets[i].area), d);
        if (forward > 0) {
            const long cost = forward + 2 * aside;
            if (cost < aheadCost) {
                aheadCost = cost;
                ahead = i;
            }
        } else if (forward < 0 && (!round || std::pair{forward, aside} < roundKey)) {
            round = i;
            roundKey = {forward, aside};
        }
    }
    return ahead ? ahead : round;
}

PadFocus::PadFocus(Engine& e, std::string what) : e_(e), what_(std::move(what)) { input::dropFocusMove(e); }

std::optional<std::size_t> PadFocus::move(std::span<const FocusTarget> targets, int current) {
    if (moving_ && e_.input.mouseX == movingX_ && e_.input.mouseY == movingY_) moving_.reset();
    const FocusDirection d = input::takeFocusMove(e_);
    if (d == FocusDirection::None) return std::nullopt;
    if (moving_ && *moving_ < targets.size()) current = static_cast<int>(*moving_);
    const std::optional<std::size_t> to = focusTargetFrom(targets, current, static_cast<int>(d));
    if (!to || static_cast<int>(*to) == current) return std::nullopt;
    const FocusTarget& t = targets[*to];
    shell::trace(e_, "focus", what_ + " " + (t.name.empty() ? std::to_string(t.number) : std::string(t.name)));
    input::postPointerMove(e_, t.x, t.y);
    moving_ = to;
    movingX_ = t.x;
    movingY_ = t.y;
    return to;
}

}  // namespace velk::text
