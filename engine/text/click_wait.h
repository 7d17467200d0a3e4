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

namespace velk {
struct Engine;
}

namespace velk::text {

// The two waits inside text: "@" waits for a click, "\" for a click that
// turns the page.
enum class TextWait : std::uint8_t { Click = 0, Page = 1 };
// Where a wait's cursor is in WaitsPerBoot::cursors.
constexpr std::size_t cursorIndex(TextWait kind) { return static_cast<std::size_t>(kind); }

// The cursor a click wait shows: none (the click command), or the cursor of
// a text wait.
enum class CursorKind : std::uint8_t { None, Click, Page };

// The wait the right-click menu interrupts, for going back to it.
enum class InterruptedWait : std::uint8_t { Click, Page, Selection };

struct ClickCursor {
    picture::Surface image;
    std::string tag;
    bool absolute = false;
    int offsetX = 0;
    int offsetY = 0;
};

enum class TrapState : std::uint8_t { Armed, Stopped, FiredWhileStopped };

// What every run starts again from.
struct WaitsPerRun {
    CursorKind cursorKind = CursorKind::None;
    bool rightClickAllowed = true;  // rmode
    bool inTextGosub = false;
    std::string clickTrapLabel;
    std::string timerTrapLabel;
    bool timerTrapActive = false;  // the last trap command was timertrap
    // flags that end waits from outside
    bool jumped = false;
    bool loaded = false;
};

// What every boot cycle starts again from. The cursors are loaded by every
// run reset; a picture already holding the tag is only rewound.
struct WaitsPerBoot : WaitsPerRun {
    std::array<ClickCursor, 2> cursors;  // by cursorIndex
    int cursorX = 0;
    int cursorY = 0;
    bool absoluteCursors = false;  // the last cursor command was abssetcursor
    InterruptedWait interruptedKind = InterruptedWait::Click;
    bool autoModeOffered = false;  // automode, mode_ext
    int autoClickDelay = 0;        // ms; 0: autoclick off
    std::string clickSound;
    std::string pageSound;
    // textgosub
    std::string textGosubLabel;
    TextWait textGosubKind = TextWait::Click;
    bool textGosubAtLineEnd = false;
    // traps
    bool clickTrapRightClick = false;
    bool clickTrapSkip = false;
    TrapState clickTrapState = TrapState::Armed;
    std::uint32_t timerTrapDeadline = 0;
    TrapState timerTrapState = TrapState::Armed;
    std::uint32_t timerBase = 0;
};

struct WaitState : WaitsPerBoot {
    // The player's auto-mode delay, kept while the program runs. 1000 ms: a
    // second to read the line before auto mode goes on. < 0: that many ms per
    // character of the line.
    std::int32_t autoModeDelay = 1000;
};

// One bit per byte of the scenario; present after kidokuskip.
struct KidokuMap {
    bool present = false;
    std::vector<std::uint8_t> bits;
};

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

// A right click or Escape (held in the foreground window): waits until
// Escape is let go and takes the click; false when neither happened.
bool takeRightClickOrEscape(Engine& e);

// Ctrl (with Alt under ctrlalt) held in the foreground window.
bool ctrlSkipHeld(Engine& e);

// "@" or "\" with a textgosub label: calls the routine.
void callTextGosub(Engine& e, TextWait kind);
bool textGosubActive(const Engine& e);

// The default click and page cursors (start of every run).
void loadDefaultCursors(Engine& e);

std::span<const script::CommandEntry> waitCommands();

}  // namespace velk::text
