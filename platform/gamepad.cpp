// SPDX-License-Identifier: MIT
#include "platform/gamepad.h"

#include <array>
#include <utility>

namespace velk::platform {
namespace {

// By button number: SDL's names.
constexpr std::array<std::string_view, kPadButtonCount> kButtonNames = {
    "a",      "b",          "x",          "y",       "back",    "guide",   "start",
    "leftstick", "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft",
    "dpright", "misc1",     "paddle1",    "paddle2", "paddle3", "paddle4", "touchpad",
};
// Extra spellings for reading only: padButtonName() does not look here, so a button read as "up"
// is written back as "dpup".
constexpr std::array<std::pair<std::string_view, PadButton>, 4> kDpadWords = {{
    {"up", PadButton::DpadUp}, {"down", PadButton::DpadDown}, {"left", PadButton::DpadLeft}, {"right", PadButton::DpadRight},
}};
// The position in the table is the PadAxis value, so the order must follow the enum.
constexpr std::array<std::string_view, kPadAxisCount> kAxisNames = {"leftx",  "lefty",       "rightx",
                                                                   "righty", "lefttrigger", "righttrigger"};

}  // namespace

std::optional<PadButton> padButtonFromName(std::string_view name) {
    // The index found is cast to the button, which holds only while kButtonNames keeps the order
    // of PadButton. The match is exact and case-sensitive.
    for (std::size_t i = 0; i < kButtonNames.size(); ++i)
        if (kButtonNames[i] == name) return static_cast<PadButton>(i);
    for (const auto& [word, b] : kDpadWords)
        if (word == name) return b;
    return std::nullopt;
}

std::string_view padButtonName(PadButton b) {
    // A value cast from an arbitrary number may lie past the table; it gets an empty name instead
    // of a read out of bounds.
    const auto i = static_cast<std::size_t>(b);
    return i < kButtonNames.size() ? kButtonNames[i] : std::string_view{};
}

std::optional<PadAxis> padAxisFromName(std::string_view name) {
    for (std::size_t i = 0; i < kAxisNames.size(); ++i)
        if (kAxisNames[i] == name) return static_cast<PadAxis>(i);
    // Second spellings, accepted after the table has failed; padAxisName() gives "lefttrigger" and
    // "righttrigger".
    if (name == "triggerleft") return PadAxis::LeftTrigger;
    if (name == "triggerright") return PadAxis::RightTrigger;
    return std::nullopt;
}

std::string_view padAxisName(PadAxis a) {
    const auto i = static_cast<std::size_t>(a);
    return i < kAxisNames.size() ? kAxisNames[i] : std::string_view{};
}

}  // namespace velk::platform
