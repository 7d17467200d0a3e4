// SPDX-License-Identifier: MIT
#pragma once
// Waiting for the player in the middle of text: click and page waits with
// their cursors, auto mode, skipping, autoclick, timed waits, the scenario
// timer, the click and timer traps, the text-gosub hook and the record of
// text already read.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/command_entry.h"
#include "picture/surface.h"
#include "engine/core/text_state.h"

namespace velk {
struct Engine;
}

namespace velk::text {

enum class WaitEnd { Player, Aborted };

// The click or page wait (cursor kind set by the caller). Aborted: the wait
// was left by a restart request or a jump.
WaitEnd clickWait(Engine& e);
// The wait of wait, delay, !w and !d.
void timedWait(Engine& e, std::int32_t ms, bool interruptible);
// Before every statement: the timer and click traps.
void trapCheck(Engine& e);
// For every read position of the interpreter.
void markRead(Engine& e, std::int32_t position);
// The menu's skip command is refused on unread text under skip-read-only.
bool skipAllowedAt(const Engine& e, std::int32_t position);
// A scenario of another length took the place of the one read: the read
// marks (a bit a byte) cover it, kept by position as a new start keeps them.
void scenarioReplaced(Engine& e);

// A right click or Escape (held in the foreground window): waits until
// Escape is let go and takes the click; false when neither happened.
bool takeRightClickOrEscape(Engine& e);


// "@" or "\" with a textgosub label: calls the routine.
void callTextGosub(Engine& e, TextWait kind);
bool textGosubActive(const Engine& e);

// The way back left the waits that ran (a wait, a menu or the text log in
// it) for a checkpoint: none of their marks stays.
void abandonWaits(Engine& e);

// The default click and page cursors (start of every run).
void loadDefaultCursors(Engine& e);

std::span<const script::CommandEntry> waitCommands();

}  // namespace velk::text
