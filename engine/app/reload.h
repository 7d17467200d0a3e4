// SPDX-License-Identifier: MIT
#pragma once
// For an author who edits the scenario while the game runs: the files read
// and checked again and taken up in place, where the run starts (--start-at)
// and the variables it starts with (--set).
//
// A change is read into an engine of its own and checked there as --check
// checks a game; a scenario with an error is not taken up. A good one waits
// for the interpreter's next statement (no command is half done then) and
// takes the place of the old one there: the place found again, every other
// state left as it is. A change inside the define block is not taken up: its
// settings are made only when the game starts, so a restart is offered.
namespace velk {
struct Engine;
}

namespace velk::reload {

// The author asked for the files as they are now: they changed, Shift+R,
// the author's menu, the input script's `reload`.
void request(Engine& e);

// A boot cycle begins: a scenario waiting to be taken up is older than the
// one it reads.
void newBoot(Engine& e);

// The interpreter, at the top of each pass in run mode: a checked scenario
// waiting is taken up here.
void betweenStatements(Engine& e);

// The run begins as the command line asks, once at the start and once after
// the author's restart: --set, then --start-at. True when it placed the
// interpreter (otherwise the run starts at *start).
bool startRun(Engine& e);

// The window's timer: the file watch, the notice and the author's view.
void tick(Engine& e);

}  // namespace velk::reload
