// SPDX-License-Identifier: MIT
#pragma once
// The menu bar as the engine keeps it (ShellState::menuBar): the resource
// menu or the scenario's own; changes are shown at once.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velk {
struct Engine;
}

namespace velk::shell {

void setMenuChecked(Engine& e, int id, bool checked);

// Gives the window the bar when it changed (the trace shows it then).
void refreshMenuBar(Engine& e);

// The trace's form of a menu: `CAPTION:ID` (`*` when checked), `-` for a
// separator, `CAPTION[...]` for a pop-up, items separated by spaces.
std::string describeMenu(const std::vector<platform::MenuItem>& items);

// Posts a menu command to the window, as choosing the item would.
void postMenuCommand(Engine& e, int id);

// Gives the window the chosen scale and smoothing and moves the menu's check
// marks to them; the bar is shown with the next refresh.
void applyWindowScale(Engine& e);

// Minimises the window; full screen comes back when it is restored.
void minimizeWindow(Engine& e);

}  // namespace velk::shell
