// The main window's procedure: input flags, menu commands, full screen and
// the close confirmation.
#include "engine/shell/window_proc.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "engine/graphics/screen_commands.h"
#include "engine/resources/menu_resource.h"
#include "engine/shell/engine.h"
#include "engine/shell/run_state.h"
#include "engine/shell/screenshot.h"
#include "engine/shell/trace.h"
#include "engine/script/scenario_file.h"
#include "engine/text/click_wait.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::shell {

// Input state shared by the whole window procedure: messages and menu commands record the player's
// wishes here as flags, and most handlers do no more than that.
WindowInput windowInput;
std::string versionLine1;
std::string versionLine2;

namespace {

using namespace velk::resources;
using platform::Message;
using platform::MessageKind;

platform::MenuBar menuBar;
// Id of the checked font item, -1 until one is chosen. Zero is a real id, the first face of the
// font menu.
int currentFontItem = -1;

// Searches depth first and matches leaves only: a separator or an entry with sub-items is passed
// over even if its id is equal. The pointer goes stale as soon as the list holding the item is
// changed.
platform::MenuItem* findItem(std::vector<platform::MenuItem>& items, int id) {
    for (auto& it : items) {
        if (!it.separator && it.items.empty() && it.id == id) return &it;
        if (auto* found = findItem(it.items, id)) return found;
    }
    return nullptr;
}

// The list that holds the item with `id` itself.
std::vector<platform::MenuItem>* holderOf(std::vector<platform::MenuItem>& items, int id) {
    // Same walk as findItem, but it yields the surrounding list, which a caller needs to insert or
    // erase neighbours of the item.
    for (auto& it : items) {
        if (!it.separator && it.items.empty() && it.id == id) return &items;
        if (auto* found = holderOf(it.items, id)) return found;
    }
    return nullptr;
}

// Removes the item with `id` wherever it is; true when one was removed.
bool removeItem(std::vector<platform::MenuItem>& items, int id) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->items.empty() && !it->separator && it->id == id) {
            // The erase invalidates the loop's iterator, so the search must stop here; only the
            // first match is removed.
            items.erase(it);
            return true;
        }
        if (removeItem(it->items, id)) return true;
    }
    return false;
}

// Moves the mark within a pair of items that exclude each other.
void check(int on, int off) {
    setMenuChecked(on, true);
    setMenuChecked(off, false);
}

// Queues the command instead of running menuCommand, so the message being handled finishes first.
void postCommand(int id) {
    Message m;
    m.kind = MessageKind::Command;
    m.value = id;
    engine->backend->postMessage(m);
}

// Makes windowProcedure re-evaluate the mouse position, the cursor and the full-screen menu bar
// without a real movement.
void postMouseMove(int x, int y) {
    Message m;
    m.kind = MessageKind::MouseMove;
    m.x = x;
    m.y = y;
    engine->backend->postMessage(m);
}

// The picture last presented, which is what the window shows: during a
// transition or a shake that is not windowSurface.
void paint() { engine->backend->repaint(); }

// Yes/No question box, answered by the player (or the input script).
bool askYesNo(const char* textUtf8, const char* titleUtf8) {
    // Has to come before the box: scripted player actions arrive only once a wait is announced, so
    // a scripted answer depends on it.
    waitingForPlayer(platform::PlayerWait::Confirm);
    trace("wait", "confirm");
    auto answer = engine->backend->messageBox(platform::sj(titleUtf8), platform::sj(textUtf8),
                                              platform::BoxKind::Question, platform::BoxButtons::YesNo);
    trace("answer", answer == platform::BoxAnswer::Yes ? "yes" : "no");
    return answer == platform::BoxAnswer::Yes;
}

void endConfirmed() {
    windowInput.autoMode = false;
    windowInput.skipMode = false;
    windowInput.autoClick = false;
    // Released before shutdownEngine, which unwinds by exception, so no statement placed after it
    // would run.
    runState.instanceLock.release();
    shutdownEngine(kExitOk);
}

void closeRequested() {
    // The timer rests while the question is open. Only a No starts it again; after a Yes the
    // engine is on its way out.
    engine->backend->stopTimer(1);
    if (!askYesNo("終了しますか？", "終了確認")) {
        engine->backend->startTimer(1, 100);
        return;
    }
    endConfirmed();
}

void enterFullScreen() {
    check(kMenuFullScreen, kMenuWindow);
    if (engine->fullScreen) return;
    if (!engine->backend->enterFullScreen(screenWidth, screenHeight)) return;
    engine->backend->showMenuBar(false);
    engine->fullScreen = true;
    windowInput.menuHidden = true;
    paint();
    // The posted move has y = 1, which is under the limit of 20 in windowProcedure, so the bar
    // just hidden is shown again until the mouse goes lower.
    postMouseMove(0, 1);
}

void leaveFullScreen() {
    // Comes before the full-screen test, so a hidden bar is brought back even when the window is
    // not in full screen.
    if (windowInput.menuHidden) {
        engine->backend->showMenuBar(true);
        windowInput.menuHidden = false;
    }
    check(kMenuWindow, kMenuFullScreen);
    if (!engine->fullScreen) return;
    // Cleared before the display changes: a Size message that finds the flag still set is taken
    // for a lost full screen and posts a command to enter it again.
    engine->fullScreen = false;
    // The display may refuse for a moment; after ten tries the window stays as it is.
    for (int i = 0; i < 10; ++i) {
        if (engine->backend->leaveFullScreen()) break;
        // Ten refusals cost about 50 ms in all.
        sleepMs(5);
    }
    engine->backend->setClientSize(screenWidth, screenHeight);
    paint();
    postMouseMove(0, 1);
}

void showVersionBox() {
    if (debugModeEditor()) return;
    // These lines are passed on as versionstr read them; only the caption, a literal of this
    // source, goes through sj.
    std::string text = versionLine1 + "\n" + versionLine2;
    engine->backend->messageBox(platform::sj("バージョン情報"), text, platform::BoxKind::Information,
                                platform::BoxButtons::Ok);
}

// The cases change menuBar and windowInput only in memory; the refresh at the end hands the bar to
// the backend once, whatever the case did.
void menuCommand(int id) {
    trace("menu", std::to_string(id));
    switch (id) {
        // Posts Close rather than ending here, so the menu item goes through the same confirmation
        // as closing the window.
        case kMenuEnd: {
            Message m;
            m.kind = MessageKind::Close;
            engine->backend->postMessage(m);
            break;
        }
        case kMenuFullScreen: enterFullScreen(); break;
        case kMenuWindow: leaveFullScreen(); break;
        case kMenuVersion: showVersionBox(); break;
        case kMenuSkip:
            if (skipAllowedHere()) windowInput.skipMode = true;
            break;
        case kMenuClickPage:
            // Page mode cannot be switched on while automatic clicking is active; the check marks
            // then stay as they were.
            if (windowInput.autoClick) break;
            check(kMenuClickPage, kMenuClickDefault);
            windowInput.pageMode = true;
            break;
        case kMenuClickDefault:
            check(kMenuClickDefault, kMenuClickPage);
            windowInput.pageMode = false;
            break;
        case kMenuSpeedSlow:
        case kMenuSpeedNormal:
        case kMenuSpeedFast:
            for (int s : {kMenuSpeedSlow, kMenuSpeedNormal, kMenuSpeedFast}) setMenuChecked(s, s == id);
            // Slow gives 0. Normal and fast give 1 and 2 only if their ids follow directly, so the
            // three ids must stay consecutive.
            windowInput.textSpeedIndex = id - kMenuSpeedSlow;
            break;
        case kMenuSoundOn:
            check(kMenuSoundOn, kMenuSoundOff);
            windowInput.soundOn = true;
            break;
        case kMenuSoundOff:
            check(kMenuSoundOff, kMenuSoundOn);
            windowInput.soundOn = false;
            break;
        case kMenuAutoMode: windowInput.autoMode = true; break;
        case kMenuCdOn:
            check(kMenuCdOn, kMenuCdOff);
            windowInput.cdOn = true;
            break;
        case kMenuCdOff:
            check(kMenuCdOff, kMenuCdOn);
            windowInput.cdOn = false;
            break;
        case kMenuReadSkipOn:
            check(kMenuReadSkipOn, kMenuReadSkipOff);
            windowInput.skipReadOnly = true;
            break;
        case kMenuReadSkipOff:
            check(kMenuReadSkipOff, kMenuReadSkipOn);
            windowInput.skipReadOnly = false;
            break;
        case kMenuReset:
            // Only records the request; nothing is restarted inside the window procedure.
            if (askYesNo("リセットしますか？", "リセット確認")) windowInput.restartRequest = true;
            break;
        case kMenuToggleFullScreen: postCommand(engine->fullScreen ? kMenuWindow : kMenuFullScreen); break;
        case kMenuCdDrive:
        case kMenuVolume:
            // Their dialogs come with the sound settings.
            break;
        // Face items have their index as id, so id 3 is the fourth face and passes the range test.
        // An id from 40001 to 40029 that is not the default font item is ignored.
        default:
            // The default font and the font items of the font menu.
            if (id == kMenuDefaultFont || id < 40001 || id > 40029) {
                if (id == kMenuDefaultFont)
                    text::selectDefaultFont();
                else
                    text::selectMenuFont(id);
                // The old mark goes before the new one is set; in the other order, choosing the
                // current font again would leave it unchecked.
                if (currentFontItem >= 0) setMenuChecked(currentFontItem, false);
                currentFontItem = id;
                setMenuChecked(id, true);
            }
            break;
    }
    refreshMenuBar();
}

}  // namespace

void resetWindowInput() {
    // Player settings outlive a boot cycle; only the pending input is dropped.
    windowInput.leftClick = false;
    windowInput.rightClick = false;
    windowInput.restartRequest = false;
    // Loaded only while the bar is empty, so check marks and the font list survive a restart of
    // the scenario.
    if (menuBar.empty()) menuBar = resources::resourceMenu();
}

// The answer depends on where the interpreter stands now, so it must be asked afresh each time.
bool skipAllowedHere() { return text::skipAllowedAt(script::scriptBuffer.position); }

// Inserts the fixed-pitch Japanese faces before "デフォルト", their index as
// the command id.
void fillFontMenu() {
    std::vector<platform::MenuItem>* popup = holderOf(menuBar, kMenuDefaultFont);
    if (!popup) return;
    // Drops the faces of an earlier fill so that a second call does not double them. The default
    // font item survives only with an id of 40001 or more.
    std::erase_if(*popup, [](const platform::MenuItem& it) { return it.items.empty() && !it.separator && it.id < 40001; });
    auto at = std::find_if(popup->begin(), popup->end(), [](const platform::MenuItem& it) { return it.id == kMenuDefaultFont; });
    const auto& faces = text::menuFontFaces();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        platform::MenuItem item;
        item.id = static_cast<int>(i);
        item.caption = faces[i];
        // An insert invalidates older iterators, so the position is taken from its result.
        // Stepping past the new item keeps the order: faces A and B end up as A, B, then the
        // default font.
        at = popup->insert(at, item) + 1;
    }
}

bool debugModeEditor() { return false; }

// Changes the stored bar only, and an unknown id is silently ignored. The window shows the change
// after refreshMenuBar.
void setMenuChecked(int id, bool checked) {
    if (auto* item = findItem(menuBar, id)) item->checked = checked;
}

void refreshMenuBar() {
    // Does nothing before the engine and its backend exist.
    if (engine && engine->backend) engine->backend->setMenuBar(menuBar);
}

void prepareMenuAfterDefine() {
    // Auto mode and the volume dialog are offered only to games that ask for them.
    if (!text::waitState.autoModeOffered) {
        // resetWindowInput does not reload a filled bar, so the removed items do not come back
        // with a restart.
        removeItem(menuBar, kMenuAutoMode);
        removeItem(menuBar, kMenuVolume);
    }
    refreshMenuBar();
}

void readConfig() {
    std::ifstream in(platform::resolveGamePath("config.txt"), std::ios::binary);
    // The file is optional; without it the settings keep their values.
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 255) line.resize(255);
        // Tests the start of the line only, so trailing text does not matter. That includes the
        // carriage return, which binary mode leaves at the end of lines from a Windows file.
        if (line.rfind("cdfadeoff", 0) == 0) windowInput.cdFadeOff = true;
    }
}

void windowProcedure(const Message& m) {
    // Recorded before the handling, so code called from the cases below can see which message is
    // running.
    engine->messageId = m.kind;
    if (m.kind != MessageKind::Timer) graphics::applyCustomCursor(windowInput.mouseX, windowInput.mouseY);
    switch (m.kind) {
        case MessageKind::Timer: break;
        case MessageKind::Paint: paint(); break;
        case MessageKind::Size:
            // Full screen was lost (the display changed under us): enter it again.
            if (engine->fullScreen) {
                // enterFullScreen returns early while this flag is set, so the posted command
                // would have no effect without clearing it.
                engine->fullScreen = false;
                postCommand(kMenuFullScreen);
            }
            break;
        case MessageKind::Char:
            // Any character ends skip mode. For 'n' the command posted below then switches it on
            // again, provided skipping is allowed at that point.
            windowInput.skipMode = false;
            windowInput.lastChar = m.value;
            engine->inputValue1 = m.value;
            if (m.value == 'n') postCommand(kMenuSkip);
            // Space and Enter count as a left click, but clickX and clickY keep the position of
            // the last mouse button.
            if (m.value == ' ' || m.value == '\r') windowInput.leftClick = true;
            break;
        case MessageKind::KeyDown:
        case MessageKind::KeyUp: engine->inputValue1 = m.value; break;
        case MessageKind::SysKeyUp:
            // Releasing Alt brings the hidden bar back; the next mouse move at y = 20 or lower on
            // the screen hides it again.
            if (m.value == platform::KeyAlt && engine->fullScreen && windowInput.menuHidden) {
                engine->backend->showMenuBar(true);
                windowInput.menuHidden = false;
            }
            break;
        case MessageKind::MouseMove:
            windowInput.mouseX = engine->inputValue1 = m.x;
            windowInput.mouseY = engine->inputValue2 = m.y;
            if (engine->fullScreen) {
                // The bar shows while the mouse is in the top 20 rows: y = 19 shows it, y = 20
                // hides it. The backend is called only when that state changes.
                bool hide = m.y >= 20;
                if (hide != windowInput.menuHidden) {
                    engine->backend->showMenuBar(!hide);
                    windowInput.menuHidden = hide;
                }
            }
            break;
        case MessageKind::LButtonDown:
        case MessageKind::RButtonDown:
            // Pressing only records the position; the click itself counts on release.
            windowInput.mouseX = windowInput.clickX = engine->inputValue1 = m.x;
            windowInput.mouseY = windowInput.clickY = engine->inputValue2 = m.y;
            break;
        case MessageKind::LButtonUp:
        case MessageKind::RButtonUp: {
            bool left = m.kind == MessageKind::LButtonUp;
            // Stored before the mode test, so a click that merely ends auto or skip mode still
            // updates the position.
            windowInput.mouseX = windowInput.clickX = engine->inputValue1 = m.x;
            windowInput.mouseY = windowInput.clickY = engine->inputValue2 = m.y;
            // A click in auto or skip mode only ends those modes.
            if (windowInput.autoMode || windowInput.skipMode) {
                windowInput.autoMode = false;
                windowInput.skipMode = false;
                break;
            }
            trace(left ? "click" : "rclick", std::to_string(m.x) + " " + std::to_string(m.y));
            (left ? windowInput.leftClick : windowInput.rightClick) = true;
            break;
        }
        case MessageKind::Wheel:
            windowInput.wheelDelta = engine->inputValue1 = m.value;
            break;
        case MessageKind::Close: closeRequested(); break;
        case MessageKind::Command: menuCommand(m.value); break;
        case MessageKind::Screenshot: saveScreenshot(m.text); break;
        case MessageKind::EndOfInput:
            trace("input", "end");
            // The end of the scripted input leaves without the question that Close asks, since no
            // answer could follow.
            endConfirmed();
            break;
    }
}

}  // namespace velk::shell
