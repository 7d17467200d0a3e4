// SPDX-License-Identifier: MIT
#pragma once
// The player's name or a number through a modal dialog, a plain message box,
// and the pointer: inputstr, input, inputnum, mesbox, getmousepos,
// movemousecursor.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/command_entry.h"

namespace velk {
struct Engine;
}

namespace velk::text {

struct InputRequest {
    std::string prompt;       // cp932
    std::string defaultText;  // empty: the dialog cannot be cancelled
    bool numeric = false;       // digits are checked instead of the length
    std::int32_t maxBytes = 0;  // of a text request
    bool fullWidthOnly = false;
    // Sizes in points; all four or none.
    bool customSize = false;
    int width = 0;
    int height = 0;
    int editWidth = 0;
    int editHeight = 0;
};

enum class EntryCheck { Ok, NotNumber, Empty, TooLong, NotFullWidth };

// The checks of the dialog's button on the entry as it will be stored (cp932,
// already cut to 255 bytes).
EntryCheck checkEntry(const InputRequest& request, std::string_view entry);

// The entry cut to the 255 bytes the dialog keeps, never inside a two-byte
// character.
std::string cutEntry(std::string_view entry);

// The decimal value of an entry: sign and digits, 0 for anything else;
// values beyond 32 bits stop at the nearest bound.
std::int32_t entryNumber(std::string_view entry);

// Shows the dialog until the player enters something that passes the checks
// (or cancels one with a default text) and returns it (cp932).
std::string runInputDialog(Engine& e, const InputRequest& request);

std::span<const script::CommandEntry> inputCommands();

}  // namespace velk::text
