// SPDX-License-Identifier: MIT
#pragma once
// The text and interaction module as the shell and the interpreter see it:
// its command table and its reset operations.
#include <span>

#include "engine/core/command_entry.h"

namespace velk {
struct Engine;
}

namespace velk::text {

// Every command of the text window, the waits and the selections.
std::span<const script::CommandEntry> textCommands();

// Boot cycle: every setting of the module back to its default (the player's
// auto-mode delay stays).
void resetTextBoot(Engine& e);
// Start of every run: the window's geometry and page, the waits and the text
// log.
void resetTextRun(Engine& e);
// Opens the face the next run's text starts with, so that the first
// character costs only its drawing; the start-up pause is the time for it.
void openRunFace(Engine& e);

}  // namespace velk::text
