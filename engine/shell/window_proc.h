#pragma once
// The main window's procedure: input flags, menu commands, full screen,
// close confirmation, config.txt and the version box.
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
void refreshMenuBar(Engine& e);

// Called by `game` at the end of the define block: brings the menu bar in line
// with the settings the block made.
void prepareMenuAfterDefine(Engine& e);

// The font menu: the installed fixed-pitch Japanese faces.
void fillFontMenu(Engine& e);

// Menu command "選択肢まで進む": false while skipping is refused here.
bool skipAllowedHere(Engine& e);
// Ends the game at once, without asking (`end`, a confirmed close, the end
// of the scripted input).
[[noreturn]] void endGame(Engine& e);

// Minimises the window; full screen comes back when it is restored.
void minimizeWindow(Engine& e);

// Debug mode's variable editor in place of the version box; false when it
// does not apply.
bool debugModeEditor(Engine& e);

}  // namespace velk::shell
