// SPDX-License-Identifier: MIT
#pragma once
// The way back through the pages played: a checkpoint at every click, page,
// selection and button wait, within a memory budget; the player's requests
// to go back, forward, to the page the text log shows, and the quick save,
// the quick load and the automatic save of a normal end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/rollback_state.h"

namespace velk {
struct Engine;
}

namespace velk::save {

// What the history may hold in all, for a 640 x 480 screen (and as much
// more as a larger screen has pixels): the checkpoints' own bytes, their
// pictures' tiles and their states. A page whose whole screen changes into
// a picture that does not pack takes about 0.9 MB at 640 x 480 (the screen
// and the window's picture share their tiles); 96 MiB keeps a hundred of
// those. A page of the sample game takes about 27 KB.
inline constexpr std::size_t kRollbackBudget = std::size_t{96} << 20;
// The budget for the screen the game has.
std::size_t rollbackBudget(const Engine& e);
// However small the checkpoints, the history keeps at most this many.
inline constexpr std::size_t kMaxCheckpoints = 20000;

// The commands that wait for the player and run again from their start when
// the game goes back to their wait.
bool waitsForPlayer(std::string_view command);
// The interpreter, before such a command at `statementStart`: the state
// from before it, kept when its wait begins.
void beforeWaitingCommand(Engine& e, std::int32_t statementStart);
// A wait begins (through the engine's upcall): a text wait with the rest of
// its line, or (null) the wait of the command announced.
void waitBegins(Engine& e, const TextWaitPoint* text);

// The player's request (menu, keys, input script), carried out at the next
// wait that looks (at once when one is running).
void requestRollback(Engine& e, RollbackRequest request);
// A wait looks at the player's request: goes back or forth (it throws
// RollbackJump, which the interpreter loop catches), saves or loads the
// quick save, or says why it cannot. `shownLogPage`: the page the text log
// shows (TextLog only).
void serveRollback(Engine& e, WaitPlace place, int shownLogPage);

// How the game goes on after a checkpoint came back.
struct Resumed {
    bool text = false;  // a text wait, with the rest of its line
    bool page = false;
    std::string rest;
    std::uint32_t walkColor = 0;
};
// The interpreter caught a RollbackJump: the checkpoint is put back (none:
// a load already put a state back) and the text wait to go on with, if any.
std::optional<Resumed> takeRollbackJump(Engine& e, const RollbackJump& jump);

// The history is forgotten: a new boot, a new run, a load.
void forgetHistory(Engine& e);
// Bytes the history holds now, and its checkpoints.
std::size_t historyBytes(const Engine& e);
std::size_t historySize(const Engine& e);

// The side files: the quick save and the automatic save of a normal end,
// beside the numbered slots and in their format.
inline constexpr const char* kQuickSaveFile = "quicksave.dat";
inline constexpr const char* kContinueFile = "continue.dat";
// The automatic save as the game ends normally (close, end, a signal).
void keepContinueSave(Engine& e);
// A wait with nothing to do: the compressing the checkpoints put off.
void idleWork(Engine& e);
// --continue: the game starts where the automatic save left it; false (and
// the game starts from its beginning) when there is none.
bool loadContinueSave(Engine& e);

}  // namespace velk::save
