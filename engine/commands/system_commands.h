// SPDX-License-Identifier: MIT
#pragma once
// end, reset, definereset, caption, the clock, getreg and getini, files,
// other programs, and the process-wide switches of the define block.
#include <span>

#include "engine/core/command_entry.h"

namespace velk::script {

std::span<const CommandEntry> systemCommands();

}  // namespace velk::script
