// SPDX-License-Identifier: MIT
// The main window's procedure: input flags, menu commands, full screen and
// the close confirmation.
#include "engine/app/window_proc.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "engine/app/gamepad.h"
#include "engine/graphics/screen_commands.h"
#include "engine/core/menu_bar.h"
#include "engine/core/menu_resource.h"
#include "engine/save/rollback.h"
#include "engine/save/window_settings.h"
#include "engine/core/engine.h"
#include "engine/app/author_view.h"
#include "engine/app/reload.h"
#include "engine/app/screenshot.h"
#include "engine/core/trace.h"
#include "engine/core/scenario_file.h"
#include "engine/text/click_wait.h"
#include "engine/text/input_dialog.h"
#include "engine/text/speech.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "engine/sound/sound.h"
#include "engine/core/player_input.h"

namespace velk::shell {

namespace {

using namespace velk::resources;
using platform::Message;
using platform::MessageKind;


// The list that holds the item with `id` itself.
std::vector<platform::MenuItem>* holderOf(std::vector<platform::MenuItem>& items, int id) {
    // Depth first through the pop-ups. The list is returned, not the item, so that a caller can
    // add neighbours to it; the pointer is good only while the menu tree keeps its shape.
    for (auto& it : items) {
        if (it.isCommand() && it.id == id) return &items;
        if (auto* found = holderOf(it.items, id)) return found;
    }
    return nullptr;
}

// The two items act as a pair of which one is marked. The pairs are kept by hand here, so a
// setting changed elsewhere does not move its mark by itself.
void check(Engine& e, int on, int off) {
    setMenuChecked(e, on, true);
    setMenuChecked(e, off, false);
}

void postCommand(Engine& e, int id) { postMenuCommand(e, id); }

// The picture last presented, which is what the window shows: during a
// transition or a shake that is not windowSurface.
void paint(Engine& e) { e.backend->repaint(); }

void closeRequested(Engine& e) {
    // The timer rests while the question is open, and with it the loop polling and the author's
    // tick; a "no" must start it again. The sound itself goes on through the modal work that
    // runEngine sets.
    e.backend->stopTimer(kSoundTimerId);
    if (!askYesNo(e, "終了しますか？", "終了確認")) {
        e.backend->startTimer(kSoundTimerId, kSoundTimerMs);
        return;
    }
    endGame(e);
}

void enterFullScreen(Engine& e) {
    // The marks are set before the early return: after a define block with a bar of its own, this
    // command is posted with the mode already in force, just to put them there.
    check(e, kMenuFullScreen, kMenuWindow);
    if (e.shell.fullScreen) return;
    if (!e.backend->enterFullScreen(e.shell.screenWidth, e.shell.screenHeight)) return;
    e.backend->showMenuBar(false);
    // Set only once the display has changed; MouseMove, Size and the toggle command all go by this
    // flag.
    e.shell.fullScreen = true;
    input::setMenuHidden(e, true);
    paint(e);
    input::postPointerMove(e, 0, 1);
}

void leaveFullScreen(Engine& e) {
    // The bar comes back before the fullScreen test, so a bar hidden by the pointer's movement is
    // shown again in either case.
    if (e.input.menuHidden) {
        e.backend->showMenuBar(true);
        input::setMenuHidden(e, false);
    }
    check(e, kMenuWindow, kMenuFullScreen);
    if (!e.shell.fullScreen) return;
    // Cleared before the display changes: a Size message that arrives with the flag still set is
    // taken as full screen lost, and would post the command to enter it again.
    e.shell.fullScreen = false;
    // The display may refuse for a moment; after ten tries the window stays as it is.
    for (int i = 0; i < 10; ++i) {
        if (e.backend->leaveFullScreen()) break;
        // Ten refusals cost ten pauses of 5 ms, about 50 ms in all, before the code goes on with
        // the client size.
        sleepMs(e, 5);
    }
    e.backend->setClientSize(e.shell.screenWidth, e.shell.screenHeight);
    paint(e);
    input::postPointerMove(e, 0, 1);
}

// The player's choice from the menu: shown at once and kept for the next run.
void chooseWindowScale(Engine& e, platform::WindowScale scale, bool smooth) {
    // Scale and smoothing are always set together. A menu item that changes one passes the present
    // value of the other, so choosing a scale keeps the smoothing and the other way round.
    e.shell.windowScale = scale;
    e.shell.smoothScaling = smooth;
    applyWindowScale(e);
    save::writeWindowSettings(e);
    trace(e, "scale", std::string(save::windowScaleName(scale)) + " " + std::to_string(e.shell.shownScale) +
                          (smooth ? " smooth" : " sharp"));
}

// The author's keys: Shift+R reloads the scenario, Shift+D shows or hides
// the author's view.
void authorKey(Engine& e, int key) {
    if (!e.backend->isKeyHeld(platform::KeyShift)) return;
    // Both letter cases are accepted, since the key's value may come as either; without Shift
    // neither key does anything here.
    if (key == 'r' || key == 'R') reload::request(e);
    if (key == 'd' || key == 'D') author::toggleView(e);
}

// Menu command "選択肢まで進む": false while skipping is refused here.
bool skipAllowedHere(Engine& e) { return text::skipAllowedAt(e, e.script.buffer.position); }

void showVersionBox(Engine& e) {
    // In debug mode the version item opens the variable editor in place of the box; the box
    // appears only when the editor reports that it did not run.
    if (debugModeEditor(e)) return;
    std::string text = e.shell.versionLine1 + "\n" + e.shell.versionLine2;
    e.backend->messageBox(platform::sj("バージョン情報"), text, platform::BoxKind::Information,
                                platform::BoxButtons::Ok);
}

// The way back and the quick save act at the next wait that looks; skipping
// or auto mode, which would pass the waits without looking, ends here, as a
// key typed at them ends it.
void playerRequest(Engine& e, save::RollbackRequest request) {
    input::stopSkipAndAuto(e);
    save::requestRollback(e, request);
}

// Chosen and posted commands both end up here. Every case leaves by `break`, not by `return`, so
// that the menu bar is refreshed below with the marks the case has changed.
void menuCommand(Engine& e, int id) {
    trace(e, "menu", std::to_string(id));
    switch (id) {
        case kMenuEnd: {
            // Posted as a Close message, so leaving by the menu asks the same question as closing
            // the window.
            Message m;
            m.kind = MessageKind::Close;
            e.backend->postMessage(m);
            break;
        }
        case kMenuFullScreen: enterFullScreen(e); break;
        case kMenuWindow: leaveFullScreen(e); break;
        case kMenuVersion: showVersionBox(e); break;
        case kMenuPadHelp: showPadHelp(e); break;
        case kMenuSkip:
            if (skipAllowedHere(e)) input::startSkipping(e);
            break;
        case kMenuClickPage:
            // Refused while autoClick is set, before the marks move, so the menu goes on showing
            // the mode in force.
            if (e.input.autoClick) break;
            check(e, kMenuClickPage, kMenuClickDefault);
            input::setPageMode(e, true);
            break;
        case kMenuClickDefault:
            check(e, kMenuClickDefault, kMenuClickPage);
            input::setPageMode(e, false);
            break;
        case kMenuSpeedSlow:
        case kMenuSpeedNormal:
        case kMenuSpeedFast:
            for (int s : {kMenuSpeedSlow, kMenuSpeedNormal, kMenuSpeedFast}) setMenuChecked(e, s, s == id);
            // The three speed ids must be consecutive: slow, normal and fast give the indexes 0, 1
            // and 2. prepareMenuAfterDefine relies on the same order when it turns an index back
            // into an id.
            input::setTextSpeed(e, id - kMenuSpeedSlow);
            break;
        case kMenuSoundOn:
            check(e, kMenuSoundOn, kMenuSoundOff);
            input::setSoundOn(e, true);
            break;
        case kMenuSoundOff:
            check(e, kMenuSoundOff, kMenuSoundOn);
            input::setSoundOn(e, false);
            break;
        case kMenuAutoMode: input::startAutoMode(e); break;
        case kMenuCdOn:
            check(e, kMenuCdOn, kMenuCdOff);
            // With the CD already on, only the marks are set and the sound module is not told of a
            // change. The command posted after the define block depends on this.
            if (!e.input.cdOn) {
                input::setCdOn(e, true);
                sound::cdSwitchChanged(e);
            }
            break;
        case kMenuCdOff:
            check(e, kMenuCdOff, kMenuCdOn);
            input::setCdOn(e, false);
            sound::cdSwitchChanged(e);
            break;
        case kMenuReadSkipOn:
            check(e, kMenuReadSkipOn, kMenuReadSkipOff);
            input::setSkipReadOnly(e, true);
            break;
        case kMenuReadSkipOff:
            check(e, kMenuReadSkipOff, kMenuReadSkipOn);
            input::setSkipReadOnly(e, false);
            break;
        case kMenuReset:
            // The restart is only requested here, as this may run in the middle of a command;
            // resetRun drops the request when a run begins.
            if (askYesNo(e, "リセットしますか？", "リセット確認")) input::requestRestart(e);
            break;
        // Posts the command for the other mode, so the change takes the same path, marks included,
        // as a direct choice.
        case kMenuToggleFullScreen: postCommand(e, e.shell.fullScreen ? kMenuWindow : kMenuFullScreen); break;
        case kMenuScale1: chooseWindowScale(e, platform::WindowScale::One, e.shell.smoothScaling); break;
        case kMenuScale2: chooseWindowScale(e, platform::WindowScale::Two, e.shell.smoothScaling); break;
        case kMenuScale3: chooseWindowScale(e, platform::WindowScale::Three, e.shell.smoothScaling); break;
        case kMenuScaleFit: chooseWindowScale(e, platform::WindowScale::Fit, e.shell.smoothScaling); break;
        case kMenuScaleFill: chooseWindowScale(e, platform::WindowScale::Fill, e.shell.smoothScaling); break;
        case kMenuSharp:
        // Both items share this case; the id itself says whether smoothing is wanted, and the
        // scale stays.
        case kMenuSmooth: chooseWindowScale(e, e.shell.windowScale, id == kMenuSmooth); break;
        case kMenuCdDrive: sound::openCdDriveDialog(e); break;
        case kMenuVolume: sound::openVolumeDialog(e); break;
        case kMenuSelfVoicing: text::setSelfVoicing(e, !e.input.selfVoicing); break;
        case kMenuReload: reload::request(e); break;
        case kMenuAuthorView: author::toggleView(e); break;
        case platform::kCommandBack: playerRequest(e, save::RollbackRequest::Back); break;
        case platform::kCommandForward: playerRequest(e, save::RollbackRequest::Forward); break;
        case platform::kCommandScene: playerRequest(e, save::RollbackRequest::Scene); break;
        case platform::kCommandQuickSave: playerRequest(e, save::RollbackRequest::QuickSave); break;
        case platform::kCommandQuickLoad: playerRequest(e, save::RollbackRequest::QuickLoad); break;
        case platform::kCommandContinue: playerRequest(e, save::RollbackRequest::Continue); break;
        default:
            // The default font and the font items of the font menu.
            if (id == kMenuDefaultFont || id < 40001 || id > 40029) {
                // An id from 40001 to 40029 without a case above has no effect. Any other id that
                // gets here is taken for a font item, so a new command numbered outside that range
                // needs a case of its own.
                if (id == kMenuDefaultFont)
                    text::selectDefaultFont(e);
                else
                    text::selectMenuFont(e, id);
                // A value below 0 means that no font item is marked yet. The old mark goes before
                // the new one is set, so choosing the same font twice leaves it marked.
                if (e.shell.currentFontItem >= 0) setMenuChecked(e, e.shell.currentFontItem, false);
                e.shell.currentFontItem = id;
                setMenuChecked(e, id, true);
            }
            break;
    }
    refreshMenuBar(e);
}

}  // namespace






void fillFontMenu(Engine& e) {
    // The font items go into the list that holds the default font item, wherever it stands in the
    // bar; a bar without that item gets none.
    if (std::vector<platform::MenuItem>* popup = holderOf(e.shell.menuBar, kMenuDefaultFont)) text::fillFontItems(*popup);
}

// Two questions, a variable number and its new value; a number outside the
// variables changes nothing.
bool debugModeEditor(Engine& e) {
    // A false tells showVersionBox that the editor did not run and the version is to be shown.
    if (!e.shell.debug.debugMode) return false;
    text::InputRequest r;
    r.maxBytes = static_cast<std::int32_t>(script::kMaxStringBytes);
    r.prompt = platform::sj("変数番号");
    // The second question follows whatever the first answer was; the number is checked only after
    // both, just before it is used as an index.
    std::int32_t n = text::entryNumber(text::runInputDialog(e, r));
    r.prompt = platform::sj("値");
    std::int32_t v = text::entryNumber(text::runInputDialog(e, r));
    if (n >= 0 && n < script::kVariableCount) e.script.numVars.values[static_cast<std::size_t>(n)] = v;
    // True even when the number was out of range: the editor was shown, so the version box must
    // not follow it.
    return true;
}




// Runs on the settings the define block has left. A bar built by the scenario replaces the
// engine's own; otherwise the engine's bar stays and may lose the items the game did not ask for.
void prepareMenuAfterDefine(Engine& e) {
    if (e.shell.menuCustomisation.customised) {
        // The scenario's bar goes up with no check marks of its own: the
        // commands put them where the define block left the settings.
        e.shell.menuBar = std::move(e.shell.menuCustomisation.bar);
        // A moved-from vector has no promised contents, so it is emptied explicitly.
        e.shell.menuCustomisation.bar.clear();
        // Each command names the setting already in force, read now and acted on when the message
        // is handled. Outside full screen this posts kMenuWindow, which sets the marks and returns
        // before it touches the display.
        postMenuCommand(e, e.shell.fullScreen ? kMenuFullScreen : kMenuWindow);
        postMenuCommand(e, e.input.soundOn ? kMenuSoundOn : kMenuSoundOff);
        postMenuCommand(e, e.input.skipReadOnly ? kMenuReadSkipOn : kMenuReadSkipOff);
        postMenuCommand(e, e.input.cdOn ? kMenuCdOn : kMenuCdOff);
        postMenuCommand(e, e.input.pageMode ? kMenuClickPage : kMenuClickDefault);
        // The clamp keeps the id among the three speed items: an index of 5 becomes 2 and marks
        // the fast one.
        postMenuCommand(e, kMenuSpeedSlow + std::clamp(e.input.textSpeedIndex, 0, 2));
        // The remembered item belonged to the bar just replaced. With -1 the default font command
        // clears no old mark and sets only its own.
        e.shell.currentFontItem = -1;
        postMenuCommand(e, kMenuDefaultFont);
    } else if (!e.text.waits.autoModeOffered) {
        // Auto mode and the volume dialog are offered only to games that ask
        // for them: the bar's own "オートモード" and "ボリューム", the third
        // item of its pop-up.
        std::erase_if(e.shell.menuBar, [](const platform::MenuItem& it) { return it.isCommand() && it.id == kMenuAutoMode; });
        for (platform::MenuItem& popup : e.shell.menuBar) {
            auto& items = popup.items;
            // The size test must come first, as it guards items[2]. Place and id must both match,
            // so a volume item standing elsewhere in a pop-up is kept.
            if (items.size() > 2 && items[2].isCommand() && items[2].id == kMenuVolume) items.erase(items.begin() + 2);
        }
    }
    refreshMenuBar(e);
}

void readConfig(Engine& e) {
    std::ifstream in(e.files.resolve("config.txt"), std::ios::binary);
    // The file is optional; without it the settings stay as they are.
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 255) line.resize(255);
        // Only the start of the line is compared: `cdfadeoff=1` counts, a line with a blank in
        // front does not. The carriage return that binary reading leaves at the end does no harm.
        if (line.rfind("cdfadeoff", 0) == 0) input::setCdFadeOff(e);
    }
}

void windowProcedure(Engine& e, const Message& m) {
    // The kind and the inputValue fields keep the last message's data for code that waits on them,
    // so they are filled in even where the message has no other effect.
    e.shell.messageId = m.kind;
    // The cursor goes by the position recorded before this message, since a MouseMove is recorded
    // further down. Timer messages are left out because they come all the time without any input.
    if (m.kind != MessageKind::Timer) graphics::applyCustomCursor(e, e.input.mouseX, e.input.mouseY);
    switch (m.kind) {
        case MessageKind::Timer:
            // Two timers share this message; any value other than the pad's is treated as the
            // sound timer.
            if (m.value == input::kPadTimerId) {
                padMessage(e, m);
            } else {
                sound::pollSoundLoops(e);
                // The file watch runs on the sound timer and only in author mode, so it rests
                // whenever that timer is stopped.
                if (e.shell.author.on) reload::tick(e);
            }
            break;
        case MessageKind::PadDown:
        case MessageKind::PadUp:
        case MessageKind::PadAxis: padMessage(e, m); break;
        case MessageKind::Paint: paint(e); break;
        case MessageKind::Size:
            // Full screen was lost (the display changed under us): enter it again.
            if (e.shell.fullScreen) {
                // Cleared first, or enterFullScreen would find the flag set when the command
                // arrives and return before changing the display.
                e.shell.fullScreen = false;
                postCommand(e, kMenuFullScreen);
            }
            break;
        case MessageKind::Char:
            input::recordChar(e, m.value);
            e.shell.inputValue1 = m.value;
            if (m.value == 'n') postCommand(e, kMenuSkip);
            break;
        case MessageKind::KeyDown:
            e.shell.inputValue1 = m.value;
            if (e.shell.author.on) authorKey(e, m.value);
            break;
        case MessageKind::KeyUp: e.shell.inputValue1 = m.value; break;
        case MessageKind::SysKeyUp:
            // Alt brings back a bar hidden in full screen; the next pointer move at 20 or below on
            // the screen hides it again.
            if (m.value == platform::KeyAlt && e.shell.fullScreen && e.input.menuHidden) {
                e.backend->showMenuBar(true);
                input::setMenuHidden(e, false);
            }
            break;
        case MessageKind::MouseMove:
            input::recordPointer(e, m.x, m.y);
            e.shell.inputValue1 = m.x;
            e.shell.inputValue2 = m.y;
            if (e.shell.fullScreen) {
                // In full screen the bar shows while the pointer is in the top 20 rows: y 19 shows
                // it, y 20 hides it. It is touched only when that answer changes, not at every
                // move.
                bool hide = m.y >= 20;
                if (hide != e.input.menuHidden) {
                    e.backend->showMenuBar(!hide);
                    input::setMenuHidden(e, hide);
                }
            }
            break;
        case MessageKind::LButtonDown:
        case MessageKind::RButtonDown:
            input::recordButtonDown(e, m.kind == MessageKind::LButtonDown, m.x, m.y);
            e.shell.inputValue1 = m.x;
            e.shell.inputValue2 = m.y;
            break;
        case MessageKind::LButtonUp:
        case MessageKind::RButtonUp: {
            bool left = m.kind == MessageKind::LButtonUp;
            // Stored before the click is judged, so the position is up to date even when the click
            // only ends a mode.
            e.shell.inputValue1 = m.x;
            e.shell.inputValue2 = m.y;
            // A click in auto or skip mode only ends those modes.
            if (!input::recordButtonUp(e, left, m.x, m.y)) break;
            trace(e, left ? "click" : "rclick", std::to_string(m.x) + " " + std::to_string(m.y));
            // Only a left click cuts the voice; a right click leaves it playing.
            if (left) sound::stopVoiceOnClick(e);
            break;
        }
        case MessageKind::Wheel:
            input::recordWheel(e, m.value);
            e.shell.inputValue1 = m.value;
            break;
        case MessageKind::Close: closeRequested(e); break;
        case MessageKind::Command: menuCommand(e, m.value); break;
        case MessageKind::Screenshot: saveScreenshot(e, m.text); break;
        // Another program's word; `winexec` waits for it.
        case MessageKind::User: e.shell.inputValue1 = m.value; break;
        case MessageKind::Reload: reload::request(e); break;
        case MessageKind::EndOfInput:
            trace(e, "input", "end");
            // Ends the game without the question that Close asks, since no input is left to answer
            // it.
            endGame(e);
            break;
    }
}

}  // namespace velk::shell
