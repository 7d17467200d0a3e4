// SPDX-License-Identifier: MIT
#pragma once
// The sound commands and the voice shorthand of the dispatcher.
#include <span>
#include <string_view>

#include "engine/core/command_entry.h"

namespace velk::sound {

std::span<const script::CommandEntry> soundCommands();

// `vNAME` (the single wave) and `dvNAME` (channel 0): voice\NAME.wav once.
void playVoice(Engine& e, std::string_view name, bool onChannel);

}  // namespace velk::sound
