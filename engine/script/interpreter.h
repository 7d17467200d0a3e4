#pragma once
// The interpreter loop: statement by statement from the scenario position,
// in define mode (from *define up to game) or in run mode.
#include <cstddef>
#include <span>
#include <string>

#include "engine/script/dispatcher.h"

namespace velk::script {

// Set by definereset; the run-mode loop returns at its next statement.
extern bool bootCycleRequested;
// Set by the right-click menu's reset; cleared by startScenario.
extern bool rightClickRestartRequest;

// Define mode returns after game; run mode only for a new boot cycle.
void runInterpreter(bool defineMode);

// A boot cycle: the define-end flag cleared.
void resetInterpreter();

// A text segment holds at most this many bytes, variables inserted.
inline constexpr std::size_t kTextSegmentBytes = 528;

// Collects the text statement at the position (through the end of the line,
// with $n and %n replaced), leaving the position on its LF.
std::string collectTextSegment();

std::span<const CommandEntry> interpreterCommands();

}  // namespace velk::script
