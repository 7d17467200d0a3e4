#pragma once
// The text and interaction module as the shell and the interpreter see it:
// its command table and its reset operations.
#include <span>

#include "engine/script/dispatcher.h"

namespace velk::text {

// Every command of the text window, the waits and the selections.
std::span<const script::CommandEntry> textCommands();

// Boot cycle: every setting of the module back to its default.
void resetTextBoot();
// Start of every run: the window, the waits and the text log.
void resetTextRun();

}  // namespace velk::text
