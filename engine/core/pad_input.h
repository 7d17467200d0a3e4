// SPDX-License-Identifier: MIT
#pragma once
// The gamepad as the waits read it: the buttons held, the sticks, and the
// focus moves that the D-pad and the left stick ask for. Every pad in the
// player's hands counts as the one pad.
#include <array>
#include <cstdint>

#include "platform/gamepad.h"

namespace velk {
struct Engine;
}

namespace velk::input {

enum class FocusDirection : std::uint8_t { None, Up, Down, Left, Right };

struct PadInput {
    std::array<bool, platform::kPadButtonCount> held{};
    std::array<int, platform::kPadAxisCount> axes{};
    // A move pressed and not taken by a wait yet.
    FocusDirection pressed = FocusDirection::None;
    // The direction held (D-pad or left stick) since `heldSince`, and when
    // the last move of it was given.
    FocusDirection holding = FocusDirection::None;
    std::uint32_t heldSince = 0;
    std::uint32_t lastMove = 0;
    FocusDirection stick = FocusDirection::None;  // where the left stick is pushed
    // The right stick's pointer: where it is, in 1/1024 pixels so that a
    // slow push still moves it, and when it last moved.
    std::int64_t pointerX = 0;
    std::int64_t pointerY = 0;
    std::uint32_t pointerAt = 0;
    bool ticking = false;  // the pad's timer runs
    // The window's text is to go or come back (X): taken by the wait.
    bool windowToggle = false;
};

// The pad's timer: while a direction is held or the right stick pushed, it
// ticks once a 60 Hz frame (16 ms), so that the pointer glides and a held
// direction repeats even while no other message comes.
inline constexpr int kPadTimerId = 2;
inline constexpr std::uint32_t kPadTimerMs = 16;

void recordPadButton(Engine& e, platform::PadButton b, bool down);
void recordPadAxis(Engine& e, platform::PadAxis a, int position);
bool padHeld(const Engine& e, platform::PadButton b);

// The focus move asked for now: a press, or a direction held past the
// repeat delay; None when there is none. Taken once.
FocusDirection takeFocusMove(Engine& e);
// Either trigger pulled past half way: the text is skipped while it is (as
// while Ctrl is held).
bool padSkipHeld(const Engine& e);

// The X button's request to take the text window away or bring it back.
void requestWindowToggle(Engine& e);
bool takeWindowToggle(Engine& e);

// A wait that moves a focus starts: a move pressed before it is not its own.
void dropFocusMove(Engine& e);

// A pad timer tick: the right stick's pointer moves by its push; where it
// moved to when it did (in picture pixels), else false.
bool stepPadPointer(Engine& e, int& x, int& y);

}  // namespace velk::input
