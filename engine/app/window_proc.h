// SPDX-License-Identifier: MIT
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


// Called by `game` at the end of the define block: brings the menu bar in line
// with the settings the block made.
void prepareMenuAfterDefine(Engine& e);

// The font menu: the installed fixed-pitch Japanese faces, before the item
// "デフォルト" of the bar, or of the given pop-up.
void fillFontMenu(Engine& e);




// Debug mode's variable editor in place of the version box; false when it
// does not apply.
bool debugModeEditor(Engine& e);

}  // namespace velk::shell
