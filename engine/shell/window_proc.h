#pragma once
// The main window's procedure: input flags, menu commands, full screen,
// close confirmation, config.txt and the version box.
#include <string>

#include "platform/platform.h"

namespace velk::shell {

// Input and mode flags recorded by the window procedure and read (and
// cleared) by the waits of the interpreter.
struct WindowInput {
    bool leftClick = false;
    bool rightClick = false;
    bool skipMode = false;
    bool autoMode = false;
    bool skipReadOnly = false;  // skip stops at unread text
    bool pageMode = false;      // clicks by page
    bool autoClick = false;     // `autoclick` active
    bool soundOn = true;
    bool cdOn = true;
    int textSpeedIndex = 1;     // 0 slow, 1 normal, 2 fast
    int clickX = 0;             // position of the last button press or release
    int clickY = 0;
    int mouseX = 0;
    int mouseY = 0;
    int wheelDelta = 0;
    int lastChar = 0;
    bool restartRequest = false;  // custom menu 40028
    bool menuHidden = false;      // full screen: the menu bar is hidden
    bool cdFadeOff = false;       // config.txt "cdfadeoff"
};
extern WindowInput windowInput;

void windowProcedure(const platform::Message& m);

// Reads config.txt.
void readConfig();

// The two lines of the version box (versionstr replaces them; cp932).
extern std::string versionLine1;
extern std::string versionLine2;

// The menu bar: the resource menu or the scenario's own; changes are shown at
// once.
void setMenuChecked(int id, bool checked);
void refreshMenuBar();

// Called by `game` at the end of the define block: brings the menu bar in line
// with the settings the block made.
void prepareMenuAfterDefine();

// The font menu: the installed fixed-pitch Japanese faces.
void fillFontMenu();

// Menu command "選択肢まで進む": false while skipping is refused here.
bool skipAllowedHere();
// Debug mode's variable editor in place of the version box; false when it
// does not apply.
bool debugModeEditor();

}  // namespace velk::shell
