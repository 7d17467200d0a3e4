// SPDX-License-Identifier: MIT
#pragma once
// The log of the text read: the printed characters, line ends and page
// markers of the last pages.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/command_entry.h"
#include "picture/surface.h"
#include "engine/core/text_state.h"

namespace velk {
struct Engine;
}

namespace velk::text {

// Each does nothing while logging is off. A unit or line end that would pass
// the end of the buffer is dropped.
void logUnit(Engine& e, std::string_view unit);
void logLineEnd(Engine& e);
void logPageBreak(Engine& e);
// Empties the log; with logging on, a page marker starts it.
void flushTextLog(Engine& e);
// The bytes written so far.
std::string_view textLogContents(const Engine& e);
// Page n counted back from the end (0: the current page), without its
// markers; nothing when the log holds no such page.
std::optional<std::string_view> textLogPage(const Engine& e, int n);
// The text log viewer: 0 when there was nothing to show (or a restart cut
// it short), 1 otherwise.
int showTextLog(Engine& e);
// The end of the define block: the default page marks unless the block gave
// its own.
void loadLookbackMarks(Engine& e);

std::span<const script::CommandEntry> textLogCommands();

}  // namespace velk::text
