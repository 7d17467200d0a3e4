// SPDX-License-Identifier: MIT
#pragma once
// The gamepad as the engine sees it: the buttons and axes of SDL's game
// controller, under SDL's own names, whatever pad is plugged in.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velk::platform {

// In the order of SDL's game-controller buttons, so that the window passes
// them on by number.
enum class PadButton : std::uint8_t {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Misc1, Paddle1, Paddle2, Paddle3, Paddle4, Touchpad,
};
inline constexpr int kPadButtonCount = 21;

// In the order of SDL's game-controller axes. Sticks run from -32767 (left,
// up) to 32767 (right, down); triggers from 0 (released) to 32767.
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
inline constexpr int kPadAxisCount = 6;
inline constexpr int kPadAxisMax = 32767;

// SDL's name of a button ("a", "dpdown", "leftshoulder", ...); `up`, `down`,
// `left` and `right` name the D-pad too.
std::optional<PadButton> padButtonFromName(std::string_view name);
std::string_view padButtonName(PadButton b);
// SDL's name of an axis ("leftx", ..., "lefttrigger"); "triggerleft" and
// "triggerright" name the triggers too.
std::optional<PadAxis> padAxisFromName(std::string_view name);
std::string_view padAxisName(PadAxis a);

}  // namespace velk::platform
