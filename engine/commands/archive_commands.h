// SPDX-License-Identifier: MIT
#pragma once
// The scenario's archive settings: vka, vkadir, arc.
#include <span>

#include "engine/core/command_entry.h"

namespace velk::script {

std::span<const CommandEntry> archiveCommands();

// Connects the archive reader to the engine: its errors go to the error box,
// its extracted members to the engine's temporary folder.
void connectArchives(Engine& e);

}  // namespace velk::script
