// SPDX-License-Identifier: MIT
// The player's input as the waits read it: the only code that changes it.
#include "engine/core/player_input.h"

#include <algorithm>
#include <utility>

#include "engine/core/engine.h"

namespace velk::input {

namespace {

// The window's mark follows the modes: every change of them comes here.
void showModes(Engine& e) {
    using platform::ModeMark;
    // Skip outranks auto: with both modes on the mark is Skip, and it falls back to Auto when
    // skipping alone ends.
    const ModeMark mark = e.input.skipMode ? ModeMark::Skip : e.input.autoMode ? ModeMark::Auto : ModeMark::None;
    // Without a backend shownMark keeps its old value, so the difference is still seen, and the
    // mark sent, at a later mode change.
    if (mark == e.input.shownMark || !e.backend) return;
    e.input.shownMark = mark;
    e.backend->showModeMark(mark);
}

}  // namespace

// Pending clicks are flags, not counts: two releases before a take give a single true. Reading and
// clearing go together, so a second take is false until another click is recorded.
bool takeLeftClick(Engine& e) { return std::exchange(e.input.pending.leftClick, false); }
bool takeRightClick(Engine& e) { return std::exchange(e.input.pending.rightClick, false); }

void dropClicks(Engine& e) {
    e.input.pending.leftClick = false;
    e.input.pending.rightClick = false;
}

void dropLeftClick(Engine& e) { e.input.pending.leftClick = false; }
void dropRightClick(Engine& e) { e.input.pending.rightClick = false; }

void requestRestart(Engine& e) { e.input.pending.restartRequest = true; }
bool takeRestartRequest(Engine& e) { return std::exchange(e.input.pending.restartRequest, false); }
void dropRestartRequest(Engine& e) { e.input.pending.restartRequest = false; }
// Resets only the flags of PendingInput; modes, settings and the pointer position stay.
void dropPending(Engine& e) { e.input.pending = {}; }

void recordChar(Engine& e, int ch) {
    // Typing ends skip mode but leaves auto mode on, unlike a button release, which ends both.
    e.input.skipMode = false;
    e.input.lastChar = ch;
    // Space and return click even when this same character has just ended skipping.
    if (ch == ' ' || ch == '\r') e.input.pending.leftClick = true;
    showModes(e);
}

void recordPointer(Engine& e, int x, int y) {
    e.input.mouseX = x;
    e.input.mouseY = y;
}

// A press makes no click yet; the click becomes pending at the release.
void recordButtonDown(Engine& e, bool left, int x, int y) {
    if (left) e.input.leftButtonDown = true;
    e.input.mouseX = e.input.clickX = x;
    e.input.mouseY = e.input.clickY = y;
}

bool recordButtonUp(Engine& e, bool left, int x, int y) {
    if (left) e.input.leftButtonDown = false;
    e.input.mouseX = e.input.clickX = x;
    e.input.mouseY = e.input.clickY = y;
    // Tested after the button and position are recorded, so a release that only ends a mode still
    // leaves them up to date.
    if (e.input.autoMode || e.input.skipMode) {
        stopSkipAndAuto(e);
        return false;
    }
    (left ? e.input.pending.leftClick : e.input.pending.rightClick) = true;
    return true;
}

void recordWheel(Engine& e, int delta) { e.input.wheelDelta = delta; }
void setMenuHidden(Engine& e, bool hidden) { e.input.menuHidden = hidden; }

void startSkipping(Engine& e) {
    e.input.skipMode = true;
    showModes(e);
}

void stopSkipping(Engine& e) {
    e.input.skipMode = false;
    showModes(e);
}

void startAutoMode(Engine& e) {
    e.input.autoMode = true;
    showModes(e);
}

void stopSkipAndAuto(Engine& e) {
    e.input.skipMode = false;
    e.input.autoMode = false;
    showModes(e);
}

void setAutoClick(Engine& e, bool on) {
    e.input.autoClick = on;
    // Turning automatic clicks off does not bring page mode back.
    if (on) e.input.pageMode = false;
}

void stopAllModes(Engine& e) {
    stopSkipAndAuto(e);
    e.input.autoClick = false;
}

void setPageMode(Engine& e, bool on) { e.input.pageMode = on; }
// An index of 5 is kept as 2, and -1 as 0.
void setTextSpeed(Engine& e, int index) { e.input.textSpeedIndex = std::clamp(index, 0, 2); }
void setSoundOn(Engine& e, bool on) { e.input.soundOn = on; }
void setCdOn(Engine& e, bool on) { e.input.cdOn = on; }
void setSkipReadOnly(Engine& e, bool on) { e.input.skipReadOnly = on; }
void setCdFadeOff(Engine& e) { e.input.cdFadeOff = true; }
void setSelfVoicing(Engine& e, bool on) { e.input.selfVoicing = on; }

// Needs a backend. The foreground test comes first, so a key held for another window does not
// count.
bool keyHeld(Engine& e, platform::Key k) { return e.backend->isForeground() && e.backend->isKeyHeld(k); }

// The trigger state is only the last recorded axis position and knows nothing of the window, so
// the foreground is tested here; for keys, keyHeld does it.
bool ctrlSkipHeld(Engine& e) {
    // A trigger held on the pad is the pad's Ctrl.
    if (padSkipHeld(e) && e.backend->isForeground()) return true;
    return keyHeld(e, platform::KeyCtrl) && (!e.shell.debug.ctrlAlt || keyHeld(e, platform::KeyAlt));
}

// Only posts the message: mouseX and mouseY are not changed here.
void postPointerMove(Engine& e, int x, int y) {
    platform::Message m;
    m.kind = platform::MessageKind::MouseMove;
    m.x = x;
    m.y = y;
    e.backend->postMessage(m);
}

}  // namespace velk::input
