// SPDX-License-Identifier: MIT
#pragma once
// The pads plugged in, through SDL's game-controller layer (its database of
// known pads, and SDL_GAMECONTROLLERCONFIG for others): opened as they come,
// closed as they go, and taken together as one pad.
#include <array>
#include <memory>
#include <vector>

#include "platform/gamepad.h"

typedef union SDL_Event SDL_Event;

namespace velk::platform::sdlpad {

// A change of the pads taken as one: a button that went down or up (no
// second press while another pad holds it), or an axis that moved.
struct PadChange {
    enum class Kind { Down, Up, Axis };
    Kind kind = Kind::Down;
    int index = 0;  // PadButton or PadAxis
    int value = 0;  // an axis's position
};

class PadSet {
public:
    // Starts SDL's game controllers; without them (no joystick support)
    // there are no pads and nothing else changes.
    PadSet();
    ~PadSet();
    PadSet(const PadSet&) = delete;
    PadSet& operator=(const PadSet&) = delete;

    static bool isPadEvent(const SDL_Event& e);
    // What the event changes; a pad that comes is opened, one that goes
    // lets go of what it held.
    std::vector<PadChange> take(const SDL_Event& e);
    std::size_t count() const;
    // Some pad holds the button.
    bool held(int button) const;

private:
    struct Pad;
    std::vector<PadChange> release(Pad& pad);
    std::vector<PadChange> setButton(Pad& pad, int button, bool down);
    std::vector<PadChange> setAxis(Pad& pad, int axis, int value);
    int combinedAxis(int axis) const;
    bool started_ = false;
    std::vector<std::unique_ptr<Pad>> pads_;
    std::array<int, kPadButtonCount> holders_{};  // pads holding each button
    std::array<int, kPadAxisCount> axes_{};       // each axis as last given
};

}  // namespace velk::platform::sdlpad
