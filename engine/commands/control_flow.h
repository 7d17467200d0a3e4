// SPDX-License-Identifier: MIT
#pragma once
// The commands that move the read position: jumps, subroutines, loops,
// skips and conditions.
#include <span>

#include "engine/core/command_entry.h"

namespace velk::script {

std::span<const CommandEntry> controlFlowCommands();

}  // namespace velk::script
