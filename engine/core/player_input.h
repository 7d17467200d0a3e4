// SPDX-License-Identifier: MIT
#pragma once
// The player's input as the waits read it: what the window procedure records
// (clicks, the pointer, the wheel, typed characters), the player's modes
// (skip, auto) and settings (menu choices). The struct is read directly;
// every change goes through the functions below, whose names say whether a
// look consumes a click.
#include "engine/core/pad_input.h"
#include "platform/platform.h"

namespace velk {
struct Engine;
}

namespace velk::input {

// Recorded by the window procedure, taken by the waits; all dropped at
// every boot.
struct PendingInput {
    bool leftClick = false;
    bool rightClick = false;
    bool restartRequest = false;  // the menu's reset (custom menu 40028)
};

// The player's settings outlive a boot cycle.
struct PlayerInput {
    PendingInput pending;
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
    bool leftButtonDown = false;  // between a press and its release
    int wheelDelta = 0;           // of the last wheel message: > 0 away from the player
    int lastChar = 0;
    bool menuHidden = false;      // full screen: the menu bar is hidden
    bool cdFadeOff = false;       // config.txt "cdfadeoff"
    bool selfVoicing = false;     // the game read aloud (menu, --self-voicing)
    // What the window's mode mark shows: skip or auto mode, as the modes last changed.
    platform::ModeMark shownMark = platform::ModeMark::None;
    PadInput pad;
};

// --- Clicks. A wait drops the clicks made before it, then takes the ones
// made while it runs; a look that only peeks leaves the click to the next
// wait.
// The peeks are inline (the interpreter looks once a statement); they are
// defined in engine/core/engine.h, where the engine is complete.
inline bool leftClickPending(const Engine& e);
inline bool rightClickPending(const Engine& e);
// True once for each recorded click, which is then gone.
bool takeLeftClick(Engine& e);
bool takeRightClick(Engine& e);
void dropClicks(Engine& e);
void dropLeftClick(Engine& e);
void dropRightClick(Engine& e);

// The menu's reset: asked for while the game runs, carried out where the
// interpreter or a wait next looks.
void requestRestart(Engine& e);
inline bool restartRequested(const Engine& e);
bool takeRestartRequest(Engine& e);
void dropRestartRequest(Engine& e);
// Every pending click and request gone: a boot starts without them.
void dropPending(Engine& e);

// --- What the window procedure records.
// A typed character: it ends skipping; space and return click.
void recordChar(Engine& e, int ch);
void recordPointer(Engine& e, int x, int y);
void recordButtonDown(Engine& e, bool left, int x, int y);
// The release ends auto and skip mode if either is on, and is then no click;
// otherwise it is one. True when it clicked.
bool recordButtonUp(Engine& e, bool left, int x, int y);
void recordWheel(Engine& e, int delta);
void setMenuHidden(Engine& e, bool hidden);

// --- The player's modes.
void startSkipping(Engine& e);
void stopSkipping(Engine& e);
void startAutoMode(Engine& e);
void stopSkipAndAuto(Engine& e);
// `autoclick`: clicks come by themselves after the scenario's delay; page
// mode gives way to it.
void setAutoClick(Engine& e, bool on);
// Skip, auto and automatic clicks all off (the end, a text reset).
void stopAllModes(Engine& e);

// --- The player's settings (the menu, config.txt, the scenario).
void setPageMode(Engine& e, bool on);
void setTextSpeed(Engine& e, int index);  // 0 slow, 1 normal, 2 fast; kept within them
void setSoundOn(Engine& e, bool on);
void setCdOn(Engine& e, bool on);
void setSkipReadOnly(Engine& e, bool on);
void setCdFadeOff(Engine& e);
void setSelfVoicing(Engine& e, bool on);

// --- Keys.
// The key is held while the window has the keyboard.
bool keyHeld(Engine& e, platform::Key k);
// Ctrl (with Alt, under `ctrlalt`) or a pad's trigger is held: the text is
// skipped while it is.
bool ctrlSkipHeld(Engine& e);
// Posts a pointer move to (x, y), as the desktop would after moving the
// pointer: the waits light what lies under it.
void postPointerMove(Engine& e, int x, int y);

}  // namespace velk::input
