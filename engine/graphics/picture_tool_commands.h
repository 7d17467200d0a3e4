// SPDX-License-Identifier: MIT
#pragma once
// Author tools run from a scenario: they read pictures and write new files
// into the game folder without touching the scene.
#include <span>

#include "engine/core/command_entry.h"

namespace velk::graphics {

// bmpcut, chainbmp, grptest, bw2a, bw2a2.
std::span<const script::CommandEntry> pictureToolCommands();

}  // namespace velk::graphics
