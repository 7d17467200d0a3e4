// SPDX-License-Identifier: MIT
// The gamepad's state: the only code that changes it.
#include "engine/core/pad_input.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/core/engine.h"

namespace velk::input {

namespace {

using platform::PadAxis;
using platform::PadButton;

// A held direction repeats after 375 ms, then every 125 ms: the arrow keys'
// pace in the selections, after a pause long enough for a single press.
constexpr std::uint32_t kRepeatDelayMs = 375;
constexpr std::uint32_t kRepeatMs = 125;
// A stick counts as pushed past half way, and as let go below a quarter, so
// that a stick resting near the threshold does not flicker.
constexpr int kStickPush = platform::kPadAxisMax / 2;
constexpr int kStickRest = platform::kPadAxisMax / 4;
// The right stick's dead zone (a quarter: worn sticks rest within it); at
// full push the pointer crosses a 640-pixel picture in 0.8 s.
constexpr int kPointerDeadZone = platform::kPadAxisMax / 4;
constexpr std::int64_t kPointerPixelsPerSecond = 800;
constexpr std::int64_t kSubPixels = 1024;
// A tick missed while the engine was busy moves the pointer no further
// than this: the player sees it jump no more than a tenth of a second.
constexpr std::uint32_t kLongestStepMs = 100;
constexpr int kTriggerPull = platform::kPadAxisMax / 2;

int axis(const Engine& e, PadAxis a) { return e.input.pad.axes[static_cast<std::size_t>(a)]; }

FocusDirection dpadDirection(PadButton b) {
    switch (b) {
        case PadButton::DpadUp: return FocusDirection::Up;
        case PadButton::DpadDown: return FocusDirection::Down;
        case PadButton::DpadLeft: return FocusDirection::Left;
        case PadButton::DpadRight: return FocusDirection::Right;
        default: return FocusDirection::None;
    }
}

// The left stick's direction: the one it was pushed to while it stays past
// a quarter, else the axis pushed past half way (the farther one).
FocusDirection stickDirection(const Engine& e) {
    const int x = axis(e, PadAxis::LeftX);
    const int y = axis(e, PadAxis::LeftY);
    switch (e.input.pad.stick) {
        case FocusDirection::Up: if (y <= -kStickRest) return FocusDirection::Up; break;
        case FocusDirection::Down: if (y >= kStickRest) return FocusDirection::Down; break;
        case FocusDirection::Left: if (x <= -kStickRest) return FocusDirection::Left; break;
        case FocusDirection::Right: if (x >= kStickRest) return FocusDirection::Right; break;
        case FocusDirection::None: break;
    }
    if (std::abs(x) < kStickPush && std::abs(y) < kStickPush) return FocusDirection::None;
    if (std::abs(y) >= std::abs(x)) return y < 0 ? FocusDirection::Up : FocusDirection::Down;
    return x < 0 ? FocusDirection::Left : FocusDirection::Right;
}

// The direction held now: the D-pad's, else the stick's.
FocusDirection heldDirection(const Engine& e) {
    const PadInput& p = e.input.pad;
    if (p.holding != FocusDirection::None) {
        for (PadButton b : {PadButton::DpadUp, PadButton::DpadDown, PadButton::DpadLeft, PadButton::DpadRight})
            if (p.held[static_cast<std::size_t>(b)] && dpadDirection(b) == p.holding) return p.holding;
    }
    return p.stick;
}

bool rightStickPushed(const Engine& e) {
    return std::abs(axis(e, PadAxis::RightX)) > kPointerDeadZone || std::abs(axis(e, PadAxis::RightY)) > kPointerDeadZone;
}

void press(Engine& e, FocusDirection d) {
    PadInput& p = e.input.pad;
    p.pressed = d;
    p.holding = d;
    p.heldSince = p.lastMove = shell::ticks(e);
}

// The timer runs while something of the pad moves by itself.
void keepTimer(Engine& e) {
    PadInput& p = e.input.pad;
    const bool wanted = heldDirection(e) != FocusDirection::None || rightStickPushed(e);
    if (wanted == p.ticking || !e.backend) return;
    p.ticking = wanted;
    if (wanted)
        e.backend->startTimer(kPadTimerId, kPadTimerMs);
    else
        e.backend->stopTimer(kPadTimerId);
}

// The speed of one axis of the right stick, in 1/1024 pixels a second: it
// grows with the square of the push past the dead zone, fine near the
// centre and fast at the edge.
std::int64_t pointerSpeed(int position) {
    const int beyond = std::abs(position) - kPointerDeadZone;
    if (beyond <= 0) return 0;
    const std::int64_t range = platform::kPadAxisMax - kPointerDeadZone;
    const std::int64_t b = std::min<std::int64_t>(beyond, range);
    const std::int64_t speed = kPointerPixelsPerSecond * kSubPixels * b * b / (range * range);
    return position < 0 ? -speed : speed;
}

}  // namespace

void recordPadButton(Engine& e, PadButton b, bool down) {
    const auto i = static_cast<std::size_t>(b);
    if (i >= e.input.pad.held.size()) return;
    const bool was = std::exchange(e.input.pad.held[i], down);
    if (down && !was && dpadDirection(b) != FocusDirection::None) press(e, dpadDirection(b));
    keepTimer(e);
}

void recordPadAxis(Engine& e, PadAxis a, int position) {
    const auto i = static_cast<std::size_t>(a);
    if (i >= e.input.pad.axes.size()) return;
    const bool pointerWasStill = !rightStickPushed(e);
    e.input.pad.axes[i] = std::clamp(position, -platform::kPadAxisMax, platform::kPadAxisMax);
    const FocusDirection before = e.input.pad.stick;
    e.input.pad.stick = stickDirection(e);
    if (e.input.pad.stick != before && e.input.pad.stick != FocusDirection::None) press(e, e.input.pad.stick);
    if (pointerWasStill && rightStickPushed(e)) {
        // The stick takes the pointer where the mouse or the focus left it.
        e.input.pad.pointerX = std::int64_t{e.input.mouseX} * kSubPixels;
        e.input.pad.pointerY = std::int64_t{e.input.mouseY} * kSubPixels;
        e.input.pad.pointerAt = shell::ticks(e);
    }
    keepTimer(e);
}

bool padHeld(const Engine& e, PadButton b) {
    const auto i = static_cast<std::size_t>(b);
    return i < e.input.pad.held.size() && e.input.pad.held[i];
}

FocusDirection takeFocusMove(Engine& e) {
    PadInput& p = e.input.pad;
    if (p.pressed != FocusDirection::None) return std::exchange(p.pressed, FocusDirection::None);
    const FocusDirection held = heldDirection(e);
    if (held == FocusDirection::None || held != p.holding) return FocusDirection::None;
    const std::uint32_t now = shell::ticks(e);
    if (now - p.heldSince < kRepeatDelayMs || now - p.lastMove < kRepeatMs) return FocusDirection::None;
    p.lastMove = now;
    return held;
}

void dropFocusMove(Engine& e) { e.input.pad.pressed = FocusDirection::None; }

bool padSkipHeld(const Engine& e) {
    return axis(e, PadAxis::LeftTrigger) > kTriggerPull || axis(e, PadAxis::RightTrigger) > kTriggerPull;
}

void requestWindowToggle(Engine& e) { e.input.pad.windowToggle = true; }
bool takeWindowToggle(Engine& e) { return std::exchange(e.input.pad.windowToggle, false); }

bool stepPadPointer(Engine& e, int& x, int& y) {
    PadInput& p = e.input.pad;
    const std::uint32_t now = shell::ticks(e);
    const std::uint32_t ms = std::min(now - p.pointerAt, kLongestStepMs);
    p.pointerAt = now;
    if (!rightStickPushed(e) || ms == 0) return false;
    const std::int64_t maxX = std::int64_t{std::max(e.shell.screenWidth - 1, 0)} * kSubPixels;
    const std::int64_t maxY = std::int64_t{std::max(e.shell.screenHeight - 1, 0)} * kSubPixels;
    p.pointerX = std::clamp<std::int64_t>(p.pointerX + pointerSpeed(axis(e, PadAxis::RightX)) * ms / 1000, 0, maxX);
    p.pointerY = std::clamp<std::int64_t>(p.pointerY + pointerSpeed(axis(e, PadAxis::RightY)) * ms / 1000, 0, maxY);
    x = static_cast<int>(p.pointerX / kSubPixels);
    y = static_cast<int>(p.pointerY / kSubPixels);
    return x != e.input.mouseX || y != e.input.mouseY;
}

}  // namespace velk::input
