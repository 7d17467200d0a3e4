// SPDX-License-Identifier: MIT
#include "platform/player_commands.h"

#include <array>
#include <utility>

namespace velk::platform {

namespace {

// One table serves both directions, so a word that playerCommandName gives for an id leads
// playerCommandOfName back to that id; keys are matched apart from it.
constexpr std::array<std::pair<std::string_view, int>, 6> kNames{{
    {"back", kCommandBack},
    {"forward", kCommandForward},
    {"scene", kCommandScene},
    {"quicksave", kCommandQuickSave},
    {"quickload", kCommandQuickLoad},
    {"continue", kCommandContinue},
}};

// Relies on the function keys having consecutive codes from KeyF1 on.
constexpr Key kQuickSaveKey = static_cast<Key>(KeyF1 + 4);  // F5
constexpr Key kQuickLoadKey = static_cast<Key>(KeyF1 + 8);  // F9

}  // namespace

// The view points into a string literal, so it stays valid after the call.
std::string_view playerCommandName(int id) {
    for (const auto& [name, command] : kNames)
        if (command == id) return name;
    return {};
}

std::optional<int> playerCommandOfName(std::string_view name) {
    // The match is exact, case included: "Back" finds nothing.
    for (const auto& [word, command] : kNames)
        if (word == name) return command;
    return std::nullopt;
}

std::optional<int> playerCommandOfKey(Key key, bool shift, bool functionKeysToGame) {
    if (key == KeyBackspace) return shift ? kCommandForward : kCommandBack;
    // Must stay below the Backspace test, which holds whatever this flag says.
    if (functionKeysToGame) return std::nullopt;
    if (key == kQuickSaveKey) return kCommandQuickSave;
    if (key == kQuickLoadKey) return kCommandQuickLoad;
    return std::nullopt;
}

}  // namespace velk::platform
