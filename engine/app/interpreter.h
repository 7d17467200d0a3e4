// SPDX-License-Identifier: MIT
#pragma once
// The interpreter loop: statement by statement from the scenario position,
// in define mode (from *define up to game) or in run mode.
#include <cstddef>
#include <span>
#include <string>

#include "engine/core/command_entry.h"

namespace velk {
struct Engine;
}

namespace velk::script {

// Define mode returns after game; run mode only for a new boot cycle
// (e.script.bootCycleRequested).
void runInterpreter(Engine& e, bool defineMode);

// A text segment holds at most this many bytes, variables inserted.
inline constexpr std::size_t kTextSegmentBytes = 528;

// Collects the text statement at the position (through the end of the line,
// with $n and %n replaced), leaving the position on its LF.
std::string collectTextSegment(Engine& e);

std::span<const CommandEntry> interpreterCommands();

}  // namespace velk::script
