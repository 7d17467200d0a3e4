#pragma once
// The main window's procedure: input flags, menu commands, full screen,
// close confirmation, config.txt and the version box.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velk {
struct Engine;
}

namespace velk::shell {

void windowProcedure(Engine& e, const platform::Message& m);

// Reads config.txt.
void readConfig(Engine& e);

// The menu bar: the resource menu or the scenario's own; changes are shown at
// once.
void setMenuChecked(Engine& e, int id, bool checked);
// Gives the window the bar when it changed (the trace shows it then).
void refreshMenuBar(Engine& e);
// The trace's form of a menu: `CAPTION:ID` (`*` when checked), `-` for a
// separator, `CAPTION[...]` for a pop-up, items separated by spaces.
std::string describeMenu(const std::vector<platform::MenuItem>& items);
// Posts a menu command to the window, as choosing the item would.
void postMenuCommand(Engine& e, int id);

// Called by `game` at the end of the define block: brings the menu bar in line
// with the settings the block made.
void prepareMenuAfterDefine(Engine& e);

// The font menu: the installed fixed-pitch Japanese faces, before the item
// "デフォルト" of the bar, or of the given pop-up.
void fillFontMenu(Engine& e);
void fillFontItems(std::vector<platform::MenuItem>& popup);

// Menu command "選択肢まで進む": false while skipping is refused here.
bool skipAllowedHere(Engine& e);
// Ends the game at once, without asking (`end`, a confirmed close, the end
// of the scripted input).
[[noreturn]] void endGame(Engine& e);

// Gives the window the chosen scale and smoothing and moves the menu's check
// marks to them; the bar is shown with the next refresh.
void applyWindowScale(Engine& e);

// Minimises the window; full screen comes back when it is restored.
void minimizeWindow(Engine& e);

// Debug mode's variable editor in place of the version box; false when it
// does not apply.
bool debugModeEditor(Engine& e);

}  // namespace velk::shell
