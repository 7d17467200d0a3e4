// SPDX-License-Identifier: MIT
#pragma once
#include <span>

#include "engine/core/command_entry.h"

namespace velk::shell {

// resetmenu, insertmenu, killmenu and the menu_ commands that choose a menu
// item for the player.
std::span<const script::CommandEntry> menuCommands();

}  // namespace velk::shell
