// SPDX-License-Identifier: MIT
#pragma once
// What the engine keeps for a game's author: the scenario taken up again
// while the game runs, where a run starts, and the author's view of where the
// game is. Nothing here acts for a player: it is off unless the author asks.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"
#include "platform/file_watch.h"
#include "platform/platform.h"

namespace velk::shell {

// The author's menu commands, in a pop-up of their own at the end of the bar
// (ids past the bar's own 40001-40120).
inline constexpr int kMenuReload = 40201;
inline constexpr int kMenuAuthorView = 40202;

// --set: a variable given its value before the run's first statement.
struct VariablePreset {
    bool text = false;  // $N=TEXT, else %N=NUMBER
    std::string name;   // the variable's number, or an alias (cp932)
    std::string value;  // cp932 for $; the number for %
};

// The statements the author's view lists, newest first.
inline constexpr std::size_t kRecentStatements = 20;

struct AuthorState {
    // --reload or VELKORA_AUTHOR: scenario changes are taken up, the author's
    // keys and menu work.
    bool on = false;
    // --start-at (cp932): LABEL or N.txt:LINE; empty: *start.
    std::string startAt;
    std::vector<VariablePreset> presets;
    // The next run starts as the command line asks: the program's first run,
    // and the run after the author's restart.
    bool startPending = true;

    // The scenario read and checked, taken up at the next statement.
    script::ScriptBuffer staged;
    bool stagedReady = false;
    // The game folder's scenario files, in a window.
    std::unique_ptr<platform::ScenarioWatch> watch;

    // The author's view and notice, as the window was last given them.
    bool viewShown = false;
    platform::AuthorView shown;
    std::string notice;  // UTF-8; empty: none
    bool noticeIsError = false;
    std::uint32_t noticeUntil = 0;  // engine ms
    // Positions of the statements run last, a ring.
    std::array<std::int32_t, kRecentStatements> recent{};
    std::size_t recentCount = 0;
    std::size_t recentNext = 0;
    // The variables as the page began, for what changed on it; the next
    // statement that finds the text window empty begins a page.
    bool pageBegins = true;
    script::NumVars pageNumbers;
    script::StrVars pageTexts;
};

}  // namespace velk::shell
