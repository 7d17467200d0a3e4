// SPDX-License-Identifier: MIT
#pragma once
// The player's own commands beside the game's: going back and forth through
// the pages played, back to the page the text log shows, the quick save and
// load, and continuing where the last play ended. Each is a menu command of
// its id, whether it comes from the menu bar, from its key or from the input
// script's action of its name; so a recording writes it by its name.
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace velk::platform {

// Beside the engine's other commands of the 401xx block (the window's scale
// at 40101-40106, self-voicing at 40120), far from the original bar's ids
// and from the font items (0 up to 998).
enum PlayerCommand : int {
    kCommandBack = 40130,
    kCommandForward = 40131,
    kCommandScene = 40132,  // back to the page the text log shows
    kCommandQuickSave = 40133,
    kCommandQuickLoad = 40134,
    kCommandContinue = 40135,
};

// The input script's word for a player command ("back", "forward",
// "scene", "quicksave", "quickload", "continue"); empty for any other id.
std::string_view playerCommandName(int id);
// The command of such a word; nothing for any other.
std::optional<int> playerCommandOfName(std::string_view name);

// The command of a key as the player presses it: Backspace goes back,
// Shift+Backspace forward; F5 saves and F9 loads the quick save, unless the
// game takes the function keys now (a button wait that reports them). No
// game ever sees Backspace (beyond ending a skip, which the commands do
// too), so it is always the player's.
std::optional<int> playerCommandOfKey(Key key, bool shift, bool functionKeysToGame);

}  // namespace velk::platform
