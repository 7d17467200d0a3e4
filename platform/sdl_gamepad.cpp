// SPDX-License-Identifier: MIT
#include "platform/sdl_gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace velk::platform::sdlpad {

// Merges the connected controllers into one virtual pad. Events enter through take, which finds
// the pad by its SDL instance id and passes the new state to setButton or setAxis. Those update
// the pad's own record first, then the shared holders_ and axes_, and return a change only when
// the merged state differs. Unplugging runs through the same setters, so the totals stay
// consistent.
static_assert(SDL_CONTROLLER_BUTTON_MAX == kPadButtonCount, "PadButton follows SDL's buttons");
static_assert(SDL_CONTROLLER_AXIS_MAX == kPadAxisCount, "PadAxis follows SDL's axes");
// Equal counts alone would not catch reordered entries, so one late entry of each enum is pinned
// too.
static_assert(static_cast<int>(PadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(static_cast<int>(PadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

// Each pad keeps its own buttons and axes, so that release can take back exactly what this pad
// contributed.
struct PadSet::Pad {
    struct Close {
        void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
    };
    std::unique_ptr<SDL_GameController, Close> controller;
    SDL_JoystickID id = -1;
    std::array<bool, kPadButtonCount> held{};
    std::array<int, kPadAxisCount> axes{};
};

PadSet::PadSet() {
    // The pads' events come while the window has the keyboard only (SDL's
    // default): a pad does not play a game in the background.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // The pads already plugged in are announced as added, like the later ones.
}

PadSet::~PadSet() {
    // Controllers must be closed while the subsystem is still running, hence before the quit.
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool PadSet::isPadEvent(const SDL_Event& e) {
    return e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP || e.type == SDL_CONTROLLERAXISMOTION ||
           e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED;
}

std::size_t PadSet::count() const { return pads_.size(); }

bool PadSet::held(int button) const {
    return button >= 0 && button < kPadButtonCount && holders_[static_cast<std::size_t>(button)] > 0;
}

int PadSet::combinedAxis(int axis) const {
    // The pad pushed farthest.
    int value = 0;
    // The strict comparison lets the earlier pad win a tie; -20000 and 15000 give -20000, and no
    // pads give 0. The axis is not checked here, so callers must pass a valid one.
    for (const auto& p : pads_)
        if (std::abs(p->axes[static_cast<std::size_t>(axis)]) > std::abs(value)) value = p->axes[static_cast<std::size_t>(axis)];
    return value;
}

std::vector<PadChange> PadSet::setButton(Pad& pad, int button, bool down) {
    if (button < 0 || button >= kPadButtonCount) return {};
    const auto b = static_cast<std::size_t>(button);
    // A repeated state must not count twice, or holders_ would never return to 0.
    if (pad.held[b] == down) return {};
    pad.held[b] = down;
    holders_[b] += down ? 1 : -1;
    // With two pads pressing the same button the count goes 0, 1, 2, 1, 0: Down is reported at the
    // first step, Up at the last.
    if (down && holders_[b] == 1) return {{PadChange::Kind::Down, button, 0}};
    if (!down && holders_[b] == 0) return {{PadChange::Kind::Up, button, 0}};
    return {};
}

std::vector<PadChange> PadSet::setAxis(Pad& pad, int axis, int value) {
    if (axis < 0 || axis >= kPadAxisCount) return {};
    const auto a = static_cast<std::size_t>(axis);
    // SDL's -32768 is the far end, as 32767 is at the other.
    pad.axes[a] = std::clamp(value, -kPadAxisMax, kPadAxisMax);
    // If one pad rests at 20000 and another moves to 5000, the result stays 20000 and nothing is
    // reported.
    const int combined = combinedAxis(axis);
    if (combined == axes_[a]) return {};
    axes_[a] = combined;
    return {{PadChange::Kind::Axis, axis, combined}};
}

// The pad must still be in pads_; once its axis is zeroed, the combined value falls back to the
// farthest remaining pad.
std::vector<PadChange> PadSet::release(Pad& pad) {
    std::vector<PadChange> changes;
    for (int b = 0; b < kPadButtonCount; ++b)
        for (const PadChange& c : setButton(pad, b, false)) changes.push_back(c);
    for (int a = 0; a < kPadAxisCount; ++a)
        for (const PadChange& c : setAxis(pad, a, 0)) changes.push_back(c);
    return changes;
}

std::vector<PadChange> PadSet::take(const SDL_Event& e) {
    if (!started_) return {};
    const auto padOf = [&](SDL_JoystickID id) -> Pad* {
        for (auto& p : pads_)
            if (p->id == id) return p.get();
        return nullptr;
    };
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            auto pad = std::make_unique<Pad>();
            // For an added device `which` is a device index; the other events carry the instance
            // id, so that is what gets stored.
            pad->controller.reset(SDL_GameControllerOpen(e.cdevice.which));
            if (!pad->controller) return {};
            pad->id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad->controller.get()));
            // Announced twice (at the start and by the device's own event): one pad.
            if (padOf(pad->id)) return {};
            pads_.push_back(std::move(pad));
            return {};
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            Pad* pad = padOf(e.cdevice.which);
            if (!pad) return {};
            // Must precede the erase, which destroys the pad.
            std::vector<PadChange> changes = release(*pad);
            std::erase_if(pads_, [&](const std::unique_ptr<Pad>& p) { return p.get() == pad; });
            return changes;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (Pad* pad = padOf(e.cbutton.which)) return setButton(*pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return {};
        case SDL_CONTROLLERAXISMOTION:
            if (Pad* pad = padOf(e.caxis.which)) return setAxis(*pad, e.caxis.axis, e.caxis.value);
            return {};
        default: return {};
    }
}

}  // namespace velk::platform::sdlpad
