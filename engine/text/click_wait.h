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

#include "engine/script/dispatcher.h"
#include "picture/surface.h"

namespace velk::text {

struct ClickCursor {
    picture::Surface image;
    std::string tag;
    bool absolute = false;
    int offsetX = 0;
    int offsetY = 0;
};

enum class TrapState : std::uint8_t { Armed, Stopped, FiredWhileStopped };

struct WaitState {
    int cursorKind = 0;  // 0 none, 1 click wait, 2 page wait
    std::array<ClickCursor, 2> cursors;
    int cursorX = 0;
    int cursorY = 0;
    bool absoluteCursors = false;  // the last cursor command was abssetcursor
    int interruptedKind = 0;       // 0 click wait, 1 page wait, 2 selection
    bool autoModeOffered = false;  // automode, mode_ext
    int autoClickDelay = 0;
    std::int32_t autoModeDelay = 1000;  // < 0: per character of the line
    bool rightClickAllowed = true;
    std::string clickSound;
    std::string pageSound;
    // textgosub
    std::string textGosubLabel;
    bool inTextGosub = false;
    int textGosubKind = 0;  // 0 "@", 1 "\"
    bool textGosubAtLineEnd = false;
    // traps
    std::string clickTrapLabel;
    bool clickTrapRightClick = false;
    bool clickTrapSkip = false;
    TrapState clickTrapState = TrapState::Armed;
    std::string timerTrapLabel;
    std::uint32_t timerTrapDeadline = 0;
    TrapState timerTrapState = TrapState::Armed;
    bool timerTrapActive = false;  // the last trap command was timertrap
    std::uint32_t timerBase = 0;
    // flags that end waits from outside
    bool jumped = false;
    bool loaded = false;
};
extern WaitState waitState;

// One bit per byte of the scenario; present after kidokuskip.
struct KidokuMap {
    bool present = false;
    std::vector<std::uint8_t> bits;
};
extern KidokuMap kidokuMap;

enum class WaitEnd { Player, Aborted };

// The click or page wait (cursor kind set by the caller). Aborted: the wait
// was left by a restart request or a jump.
WaitEnd clickWait();
// The wait of wait, delay, !w and !d.
void timedWait(std::int32_t ms, bool interruptible);
// Before every statement: the timer and click traps.
void trapCheck();
// For every read position of the interpreter.
void markRead(std::int32_t position);
// The menu's skip command is refused on unread text under skip-read-only.
bool skipAllowedAt(std::int32_t position);

// A right click or Escape (held in the foreground window): waits until
// Escape is let go and takes the click; false when neither happened.
bool takeRightClickOrEscape();

// Ctrl (with Alt under ctrlalt) held in the foreground window.
bool ctrlSkipHeld();

// "@" (kind 0) or "\" (kind 1) with a textgosub label: calls the routine.
void callTextGosub(int kind);
bool textGosubActive();

// Start of every run and boot cycle.
void resetWaitsRun();
void resetWaitsBoot();

std::span<const script::CommandEntry> waitCommands();

}  // namespace velk::text
