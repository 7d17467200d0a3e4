// SPDX-License-Identifier: MIT
#pragma once
// Buttons over the screen and the waits that answer with the number of the
// one clicked (or a negative code for other input), and the wait on the
// link areas of the text.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/core/command_entry.h"
#include "engine/core/text_state.h"

namespace velk {
struct Engine;
}

namespace velk::text {

// Results other than a button's number.
enum class ButtonCode : std::int32_t {
    None = 0,
    RightClick = -1,
    WheelAwayOrTimeout = -2,
    WheelTowards = -3,
    AreaLine = -4,
    TimeoutWithWheel = -5,
    Escape = -10,
    Space = -11,
    PageUp = -12,
    Enter = -19,
    Tab = -20,
    F1 = -21,  // down to F12 = -32
    Up = -40,
    Right = -41,
    Down = -42,
    Left = -43,
};

// The button wait; `textWait` keeps the text on the screen and lets auto
// mode and skipping end it, `choiceWait` leaves the page alone.
std::int32_t buttonWait(Engine& e, bool textWait, bool choiceWait);
// The wait on the link areas of the text: the link's number, 0 for a click
// on none, -1 for a right click.
std::int32_t linkWait(Engine& e);

void resetButtonsBoot(Engine& e);

std::span<const script::CommandEntry> buttonCommands();

}  // namespace velk::text
