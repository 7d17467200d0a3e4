// SPDX-License-Identifier: MIT
// Click and page waits, timed waits, traps, the text-gosub hook and the
// record of text already read, with their commands.
#include "engine/text/click_wait.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/scene.h"
#include "engine/core/labels.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/menu_bar.h"
#include "engine/core/args.h"
#include "engine/text/scene_link.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "engine/text/wait_loop.h"
#include "platform/files.h"
#include "engine/core/player_input.h"
#include "engine/sound/sound.h"
#include "engine/core/rollback_state.h"

namespace velk::text {

namespace {

using platform::MessageKind;

// Three cells of 160 ms each (about six a second), played forth and back.
constexpr std::string_view kDefaultCursorTags[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};

// The cursor of a click or page wait (never asked for None).
ClickCursor& cursorOf(Engine& e, CursorKind kind) {
    // Kinds other than Page land on the click cursor, None included, so callers check for None, or
    // for a drawn cursor, before they come here.
    return e.text.waits.cursors[cursorIndex(kind == CursorKind::Page ? TextWait::Page : TextWait::Click)];
}

// The cursor on the screen: the picture under it is kept to take it off again.
struct CursorOnScreen {
    picture::Surface saved;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool drawn = false;
};

// The saved background goes back first and the cell is laid over it, so nothing of the former cell
// shows where the new one leaves pixels uncovered. clickWait also calls this to bring the cursor
// back after the text log.
void drawCursor(Engine& e, CursorOnScreen& c, const picture::Surface& image) {
    picture::copyRect(e.screen.screenSurface, c.x, c.y, c.w, c.h, c.saved, 0, 0);
    graphics::blitSurface(e, image, e.screen.screenSurface, std::nullopt, c.x, c.y);
    showScreenArea(e, c.x, c.y, c.w, c.h);
}

// Without a cursor kind or a loaded image the result has `drawn` false, and animateCursor and
// msUntilCursorFrame then have nothing to do.
CursorOnScreen putCursor(Engine& e) {
    CursorOnScreen c;
    if (e.text.waits.cursorKind == CursorKind::None) return c;
    picture::Surface& image = cursorOf(e, e.text.waits.cursorKind).image;
    if (image.empty()) return c;
    c.x = e.text.waits.cursorX;
    c.y = e.text.waits.cursorY;
    // One pixel wider and higher than a cell. Saving, restoring and showing all use this same
    // size; if they differed, edges of the cursor would stay on the screen.
    c.w = image.cellWidth() + 1;
    c.h = image.height + 1;
    c.saved.create(c.w, c.h);
    // Must come before the first drawCursor, which copies this background back to the screen.
    picture::copyRect(c.saved, 0, 0, c.w, c.h, e.screen.screenSurface, c.x, c.y);
    image.cell = 0;
    image.cellStep = 1;
    image.lastCellTime = shell::ticks(e);
    drawCursor(e, c, image);
    c.drawn = true;
    return c;
}

// Moves on by at most one cell a call, however much time has passed. The ticks are subtracted
// unsigned, so the test still holds when the counter wraps round to zero.
void animateCursor(Engine& e, CursorOnScreen& c) {
    if (!c.drawn) return;
    picture::Surface& s = cursorOf(e, e.text.waits.cursorKind).image;
    std::uint32_t now = shell::ticks(e);
    if (s.cells < 2 || now - s.lastCellTime <= static_cast<std::uint32_t>(std::max(s.cellTime, 0))) return;
    int old = s.cell;
    s.cell += s.cellStep;
    if (s.cell < 0 || s.cell >= s.cells) {
        switch (s.animationMode) {
            // The last cell stays, with no redraw. Its time is still renewed: otherwise
            // msUntilCursorFrame would answer 0 from then on and the wait would never sleep.
            case picture::AnimationMode::stopAtEnd:
                s.cell = s.cells - 1;
                s.lastCellTime = now;
                return;
            case picture::AnimationMode::backAndForth:
                // Turns round at either end without showing the end cell twice. With 3 cells:
                // after cell 2 the step takes it to 3, so the step becomes -1 and the cell 2 - 1 =
                // 1; then 0, then -1 turns it again and gives 1. The sequence is 0, 1, 2, 1, 0, 1.
                s.cellStep = -s.cellStep;
                s.cell = std::clamp(old + s.cellStep, 0, s.cells - 1);
                break;
            default: s.cell = 0; break;  // any other mode loops
        }
    }
    drawCursor(e, c, s);
    s.lastCellTime = now;
}

// Milliseconds until the cursor's next cell is due (the test of
// animateCursor: more than its time has passed); none for a still cursor.
std::uint32_t msUntilCursorFrame(Engine& e, const CursorOnScreen& c) {
    if (!c.drawn) return UINT32_MAX;
    const picture::Surface& s = cursorOf(e, e.text.waits.cursorKind).image;
    if (s.cells < 2) return UINT32_MAX;
    const std::uint32_t passed = shell::ticks(e) - s.lastCellTime;
    // The extra millisecond matches the strict comparison in animateCursor. With a cell time of
    // 160 the next cell is due at 161, so after 100 ms there are 61 left; without it the wait
    // would wake once too early and find nothing to do.
    const auto due = static_cast<std::uint32_t>(std::max(s.cellTime, 0)) + 1;
    return passed >= due ? 0 : due - passed;
}

void removeCursor(Engine& e, CursorOnScreen& c) {
    if (c.drawn) {
        picture::copyRect(e.screen.screenSurface, c.x, c.y, c.w, c.h, c.saved, 0, 0);
        showScreenArea(e, c.x, c.y, c.w, c.h);
    }
    // Reset even when nothing was drawn. clickWait takes None for the wait of the click command,
    // so a kind left behind would give the next one the wrong checkpoint and cursor.
    e.text.waits.cursorKind = CursorKind::None;
}

// --- traps ---

void fireTrap(Engine& e, std::string& label, TrapState& state) {
    // An armed trap jumps at once; a stopped one only remembers that it fired, and resume makes
    // the jump later. Both use up the clicks, so the one that fired the trap does not also end the
    // next wait.
    switch (state) {
        case TrapState::Armed: {
            // Emptying the label makes the trap fire once: the state stays Armed, but trapCheck
            // passes over an empty label until the script sets a new one.
            std::string target = std::exchange(label, {});
            input::dropClicks(e);
            jumpTo(e, target);
            break;
        }
        case TrapState::Stopped:
            state = TrapState::FiredWhileStopped;
            input::dropClicks(e);
            break;
        // One firing is remembered at most. Further clicks are not dropped here and stay for
        // whoever takes them next.
        case TrapState::FiredWhileStopped: break;
    }
}

// The argument of a trap command: a label arms it; off, stop, resume.
void trapArgument(Engine& e, std::string& label, TrapState& state, std::string_view badMessageUtf8, bool timer) {
    // The first byte decides: `*`, `"` or `$` can begin a label, anything else is read as a word.
    // For the timer trap a comma and the milliseconds follow the label.
    std::uint8_t b = script::skipBlanks(e);
    if (b == '*' || b == '"' || b == '$') {
        label = script::readLabel(e);
        state = TrapState::Armed;
        // One flag serves both traps. Arming the timer trap sets it, and trapCheck then does not
        // look at the click trap; arming a click trap clears it and puts the timer trap aside in
        // the same way.
        e.text.waits.timerTrapActive = timer;
        if (timer) {
            script::expectComma(e);
            // Kept as a moment on the tick counter, not as a duration. The sum may wrap, which
            // trapCheck allows for by comparing the signed difference.
            e.text.waits.timerTrapDeadline = shell::ticks(e) + static_cast<std::uint32_t>(script::readNumber(e));
        }
        return;
    }
    script::Token word;
    script::readToken(e, word);
    std::string_view w = word.view();
    if (w == "off") {
        // The empty label alone is what turns the trap off; its state is left as it was.
        label.clear();
    } else if (w == "stop") {
        state = TrapState::Stopped;
    } else if (w == "resume") {
        // A firing held back by stop is carried out now, and its label is used up as in fireTrap.
        // Otherwise the trap is just armed again with the label it has.
        if (state == TrapState::FiredWhileStopped && !label.empty()) {
            std::string target = std::exchange(label, {});
            state = TrapState::Armed;
            jumpTo(e, target);
        }
        state = TrapState::Armed;
    } else {
        shell::reportErrorf(e, "エラー", badMessageUtf8);
    }
}

constexpr std::string_view kTrapMessage = "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。";

// A flag of 1 or 0 sets the option, -1 leaves it as an earlier command set it. So trap clears both
// options, trap2 only turns the skip option on, lr_trap only the right click option, and lr_trap2
// both.
void clickTrap(Engine& e, int rightClickFlag, int skipFlag) {
    trapArgument(e, e.text.waits.clickTrapLabel, e.text.waits.clickTrapState, kTrapMessage, false);
    if (rightClickFlag >= 0) e.text.waits.clickTrapRightClick = rightClickFlag != 0;
    if (skipFlag >= 0) e.text.waits.clickTrapSkip = skipFlag != 0;
}

void cmdTrap(Engine& e, bool) { clickTrap(e, 0, 0); }
void cmdTrap2(Engine& e, bool) { clickTrap(e, -1, 1); }
void cmdLrTrap(Engine& e, bool) { clickTrap(e, 1, -1); }
void cmdLrTrap2(Engine& e, bool) { clickTrap(e, 1, 1); }

void cmdTimertrap(Engine& e, bool) {
    trapArgument(e, e.text.waits.timerTrapLabel, e.text.waits.timerTrapState,
                 "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。", true);
}

// --- other commands ---

void afterPlayerCommand(Engine& e) {
    // clickWait only tests for a restart request and leaves it pending; it is taken here, once the
    // command has put its own settings back.
    if (input::takeRestartRequest(e)) {
        shell::startScenario(e);
    }
    e.text.waits.loaded = false;
}

void cmdClick(Engine& e, bool) {
    // The setting of rmode is off for the length of this wait and comes back before
    // afterPlayerCommand, which may start the scenario over. The cursor kind None tells clickWait
    // that this is the click command, not a wait in the text.
    bool allowed = std::exchange(e.text.waits.rightClickAllowed, false);
    e.text.waits.cursorKind = CursorKind::None;
    clickWait(e);
    e.text.waits.rightClickAllowed = allowed;
    afterPlayerCommand(e);
}

void cmdClickpos(Engine& e, bool) {
    // Both variables are read from the script before the wait begins; the click position is only
    // known once cmdClick has returned.
    std::int32_t& x = readNumVarArg(e, "clickposの第一引数は数字変数です。");
    script::expectComma(e);
    std::int32_t& y = readNumVarArg(e, "clickposの第ニ引数は数字変数です。");
    cmdClick(e, false);
    x = e.input.clickX;
    y = e.input.clickY;
}

// wait runs its full time, while delay can be cut short by a click or by skipping.
void cmdWait(Engine& e, bool) { timedWait(e, script::readNumber(e), false); }
void cmdDelay(Engine& e, bool) { timedWait(e, script::readNumber(e), true); }
void cmdResettimer(Engine& e, bool) { e.text.waits.timerBase = shell::ticks(e); }

void cmdWaittimer(Engine& e, bool) {
    // Counted from the last resettimer, not from now, so time spent in between is part of it. With
    // the base at 1000 and an argument of 500, a call at 1300 waits 200 ms and a call at 1600 does
    // not wait at all.
    std::uint32_t until = e.text.waits.timerBase + static_cast<std::uint32_t>(script::readNumber(e));
    shell::trace(e, "wait", "timed " + std::to_string(static_cast<std::int32_t>(until - shell::ticks(e))));
    while (static_cast<std::int32_t>(shell::ticks(e) - until) < 0) {
        shell::sleepMs(e, 0);
        shell::pumpMessages(e);
        graphics::animateCells(e);
    }
}

void cmdGettimer(Engine& e, bool) {
    // As a signed number this turns negative once about 24.8 days (2^31 ms) have passed since the
    // base.
    const auto elapsed = static_cast<std::int32_t>(shell::ticks(e) - e.text.waits.timerBase);
    readNumVarArg(e, "gettimerの引数は数字変数です。") = elapsed;
}

void cmdAutomode(Engine& e, bool) { e.text.waits.autoModeOffered = true; }
void cmdAutomodeTime(Engine& e, bool) { e.text.waits.autoModeDelay = script::readNumber(e); }

void cmdAutoclick(Engine& e, bool) {
    e.text.waits.autoClickDelay = script::readNumber(e);
    // A delay of 0 switches autoclick off.
    input::setAutoClick(e, e.text.waits.autoClickDelay != 0);
}

void cmdSkipoff(Engine& e, bool) { input::stopSkipAndAuto(e); }

void cmdKidokuskip(Engine& e, bool) {
    e.text.kidoku.present = true;
    // One bit for each byte of the script, all unread at first. A length of 800 gives 100 bytes of
    // marks. The map has its size before readKidoku is called.
    e.text.kidoku.bits.assign(static_cast<std::size_t>(std::max(e.script.buffer.length, 0) / 8), 0);
    e.up.readKidoku(e);
}

}  // namespace

void scenarioReplaced(Engine& e) {
    // Marks at positions that still exist are kept, added ones start as unread, and those past a
    // shorter script are dropped.
    if (e.text.kidoku.present) e.text.kidoku.bits.resize(static_cast<std::size_t>(std::max(e.script.buffer.length, 0) / 8), 0);
}

namespace {

void cmdKidokumode(Engine& e, bool) { input::setSkipReadOnly(e, script::readNumber(e) != 0); }
void cmdRmode(Engine& e, bool) { e.text.waits.rightClickAllowed = script::readNumber(e) != 0; }

void cmdClickvoice(Engine& e, bool) {
    e.text.waits.clickSound = script::readString(e);
    script::expectComma(e);
    e.text.waits.pageSound = script::readString(e);
}

void setCursor(Engine& e, bool absolute) {
    std::int32_t n = script::readNumber(e);
    script::expectComma(e);
    std::string tag = script::readString(e);
    script::expectComma(e);
    int x = script::readNumber(e);
    script::expectComma(e);
    int y = script::readNumber(e);
    if (n != 0 && n != 1) shell::reportErrorf(e, "エラー", "カーソルは０（通常）と１（クリック消去用）です。");
    ClickCursor& c = e.text.waits.cursors[static_cast<std::size_t>(n)];
    loadPicture(e, c.image, tag);
    c.tag = tag;
    c.absolute = absolute;
    c.offsetX = x;
    c.offsetY = y;
    // Unlike the field in the cursor itself, this flag is shared by both cursors: the last
    // setcursor or abssetcursor decides it.
    e.text.waits.absoluteCursors = absolute;
}

void cmdSetcursor(Engine& e, bool) { setCursor(e, false); }
void cmdAbssetcursor(Engine& e, bool) { setCursor(e, true); }

void cmdTextgosub(Engine& e, bool) { e.text.waits.textGosubLabel = script::readLabel(e); }

void cmdTexec(Engine& e, bool) {
    // Does what the text wait would have done after the click, which the textgosub routine took
    // over: a new page for a page wait, or a line break for a click wait at the end of a line. The
    // flag is cleared, so a second texec in the same routine has no effect.
    if (!e.text.waits.inTextGosub) return;
    e.text.waits.inTextGosub = false;
    if (e.text.waits.textGosubKind == TextWait::Page) {
        e.text.window.column = e.text.window.row = 0;
        logPageBreak(e);
        // At column 0 the line has already been broken, and another break would leave an empty
        // one.
        clearTextPage(e);
    } else if (e.text.waits.textGosubAtLineEnd && e.text.window.column != 0) {
        newLine(e);
    }
}

void cmdIspage(Engine& e, bool) {
    // Tells the kind of the latest textgosub call; texec does not reset it.
    readNumVarArg(e, "ispageの引数は数字変数です。") = e.text.waits.textGosubKind == TextWait::Page ? 1 : 0;
}

using script::CommandEntry;
using script::CommandGroup;
constexpr std::array kCommands{
    CommandEntry{"autoclick", CommandGroup::RunOnly, cmdAutoclick},
    CommandEntry{"lr_trap", CommandGroup::RunOnly, cmdLrTrap},
    CommandEntry{"lr_trap2", CommandGroup::RunOnly, cmdLrTrap2},
    CommandEntry{"trap", CommandGroup::RunOnly, cmdTrap},
    CommandEntry{"trap2", CommandGroup::RunOnly, cmdTrap2},
    CommandEntry{"timertrap", CommandGroup::RunOnly, cmdTimertrap},
    CommandEntry{"setcursor", CommandGroup::RunOnly, cmdSetcursor},
    CommandEntry{"abssetcursor", CommandGroup::RunOnly, cmdAbssetcursor},
    CommandEntry{"rmode", CommandGroup::RunOnly, cmdRmode},
    CommandEntry{"ispage", CommandGroup::RunOnly, cmdIspage},
    CommandEntry{"skipoff", CommandGroup::RunOnly, cmdSkipoff},
    CommandEntry{"delay", CommandGroup::RunOnly, cmdDelay},
    CommandEntry{"wait", CommandGroup::RunOnly, cmdWait},
    CommandEntry{"resettimer", CommandGroup::RunOnly, cmdResettimer},
    CommandEntry{"waittimer", CommandGroup::RunOnly, cmdWaittimer},
    CommandEntry{"gettimer", CommandGroup::RunOnly, cmdGettimer},
    CommandEntry{"click", CommandGroup::RunOnly, cmdClick},
    CommandEntry{"clickpos", CommandGroup::RunOnly, cmdClickpos},
    CommandEntry{"kidokumode", CommandGroup::Both, cmdKidokumode},
    CommandEntry{"texec", CommandGroup::Both, cmdTexec},
    CommandEntry{"textgosub", CommandGroup::DefineOnly, cmdTextgosub},
    CommandEntry{"mode_ext", CommandGroup::DefineOnly, cmdAutomode},
    CommandEntry{"automode", CommandGroup::DefineOnly, cmdAutomode},
    CommandEntry{"kidokuskip", CommandGroup::DefineOnly, cmdKidokuskip},
    CommandEntry{"automode_time", CommandGroup::DefineOnly, cmdAutomodeTime},
    CommandEntry{"clickvoice", CommandGroup::DefineOnly, cmdClickvoice},
};

}  // namespace

bool takeRightClickOrEscape(Engine& e) {
    if (!input::rightClickPending(e) && !input::keyHeld(e, platform::KeyEscape)) return false;
    // Waiting for the release first keeps one long press of Escape from counting again on the next
    // pass. The right click is dropped afterwards, so one that arrives meanwhile goes with it.
    waitForRelease(e, {platform::KeyEscape});
    input::dropRightClick(e);
    return true;
}

// Each pass works out how long it may sleep, checks the endings that need no player (auto mode,
// autoclick, skipping), lets waitPass handle messages, and then looks at the player's input.
// Leaving the loop by break is the normal end, with its sound and the cursor taken off; Aborted
// returns directly, without the sound, because the script goes on somewhere else.
WaitEnd clickWait(Engine& e) {
    using platform::PlayerWait;
    WaitState& waits = e.text.waits;
    const PlayerWait kind = waits.cursorKind == CursorKind::Page ? PlayerWait::Page : PlayerWait::Click;
    // The click command's wait: its checkpoint is the state before it (a
    // text wait left its own).
    if (waits.cursorKind == CursorKind::None) e.up.waitBegins(e, nullptr);
    // A load or a jump ends the wait it happened in, not the next one.
    waits.jumped = false;
    waits.loaded = false;
    // Messages already queued are handled before the clicks are dropped, so a click made before
    // the wait began cannot end it.
    shell::sleepMs(e, 0);
    shell::pumpMessages(e);
    input::dropClicks(e);
    shell::trace(e, "wait", kind == PlayerWait::Page ? "page" : "click");
    CursorOnScreen cursor = putCursor(e);
    const std::uint32_t start = shell::ticks(e);
    SystemFilesTimer files(start);
    for (;;) {
        if (input::restartRequested(e)) return WaitEnd::Aborted;
        const std::uint32_t now = shell::ticks(e);
        // How long the wait may sleep when no message comes: until the next
        // thing that changes it on its own is due (the pump wakes at least
        // once a sleep slice anyway, for the sound).
        std::uint32_t idle = std::min(graphics::msUntilNextCell(e), msUntilCursorFrame(e, cursor));
        files.poll(e, now);
        idle = std::min(idle, files.idle(now));
        if (e.input.autoMode) {
            const std::int64_t delay = autoModeDelayMs(e);
            // Auto mode also waits for the voice: the single wave, then
            // the voice channel.
            if (std::int64_t{now - start} >= delay && !sound::isWavePlaying(e) && sound::voiceChannelDone(e)) break;
            idle = std::min(idle, shell::msUntil(now, start, delay));
        }
        // Time alone counts here; unlike auto mode it does not wait for a voice.
        if (e.input.autoClick && now - start >= static_cast<std::uint32_t>(waits.autoClickDelay)) break;
        if (e.input.autoClick) idle = std::min(idle, shell::msUntil(now, start, waits.autoClickDelay));
        // Skipping needs no player: the wait ends before asking for one.
        if (!e.input.autoClick && e.input.skipMode) break;
        const WaitPass pass = waitPass(e, kind, idle);
        e.up.serveRollback(e, save::WaitPlace::Click, -1);
        if (e.input.autoClick) {
            // The player's clicks do nothing here and are used up, so that
            // the text after the wait does not take one for itself.
            input::dropClicks(e);
        } else {
            if (input::takeLeftClick(e)) {
                break;
            }
            // Tested again after the pass, since the messages it handled may have turned skipping
            // on.
            if (input::ctrlSkipHeld(e) || e.input.skipMode) break;
            if (takeRightClickOrEscape(e)) {
                // The subroutine of rgosub leaves this wait: its cursor goes first.
                if (e.save.rightClickMode == save::RightClickMode::Gosub && waits.rightClickAllowed) removeCursor(e, cursor);
                e.up.rightClickMenu(e, -1);
                // The menu may have loaded a save, jumped or asked for a restart, and then the
                // text this wait belongs to is no longer current. If none of these happened, the
                // loop simply goes on waiting.
                if (waits.jumped || input::restartRequested(e) || waits.loaded) {
                    removeCursor(e, cursor);
                    return WaitEnd::Aborted;
                }
            }
            if (input::takeWindowToggle(e)) e.up.hideWindowForPad(e);
        }
        // Wheel input with a positive delta opens the text log; once it has been shown, the cursor
        // has to be drawn again over the saved background.
        if (pass.is(MessageKind::Wheel) && e.input.wheelDelta > 0 && showTextLog(e) && cursor.drawn)
            drawCursor(e, cursor, cursorOf(e, waits.cursorKind).image);
        graphics::animateCells(e);
        animateCursor(e, cursor);
    }
    // Chosen before removeCursor, which resets the kind that decides between the two sounds.
    const std::string& sound = waits.cursorKind == CursorKind::Page ? waits.pageSound : waits.clickSound;
    if (!sound.empty() && !e.input.skipMode) sound::playSystemSound(e, sound, false);
    removeCursor(e, cursor);
    return WaitEnd::Player;
}

// A time of zero or less ends before messages are handled. An interruptible wait also ends on the
// release of the left button, on held Ctrl or in skip mode.
void timedWait(Engine& e, std::int32_t ms, bool interruptible) {
    shell::trace(e, "wait", "timed " + std::to_string(ms));
    const std::uint32_t start = shell::ticks(e);
    for (;;) {
        const std::int64_t passed = shell::ticks(e) - start;
        if (passed >= ms) break;
        shell::sleepMs(e, 0);
        if (interruptible) shell::waitingForPlayer(e, platform::PlayerWait::Interruptible);
        // Only a message or a cell can end or change the wait before its time.
        const auto left = static_cast<std::uint32_t>(std::int64_t{ms} - passed);
        // Sleeps until the nearer of the two events: with 500 ms asked for, 180 passed and a cell
        // due in 100, the limit is min(320, 100) = 100.
        bool dispatched = shell::pumpMessages(e, std::min(left, graphics::msUntilNextCell(e)));
        if (interruptible) {
            // The message id counts only if this pump dispatched something; otherwise a button
            // release handled earlier could end the wait.
            if (dispatched && e.shell.messageId == MessageKind::LButtonUp) break;
            if (dispatched && input::ctrlSkipHeld(e)) break;
            if (e.input.skipMode) break;
        }
        graphics::animateCells(e);
    }
}

void trapCheck(Engine& e) {
    auto& s = e.text.waits;
    if (s.timerTrapActive) {
        // The signed difference keeps the order right across a wrap of the counter: with a
        // deadline of 0x10 and ticks at 0xFFFFFFF0 it is -32, so the trap is not yet due.
        if (!s.timerTrapLabel.empty() && static_cast<std::int32_t>(shell::ticks(e) - s.timerTrapDeadline) >= 0)
            fireTrap(e, s.timerTrapLabel, s.timerTrapState);
        return;
    }
    // Leaves before handling messages, so statements run without that cost while no click trap is
    // set.
    if (s.clickTrapLabel.empty()) return;
    // The click that fires the trap is taken here, between statements.
    shell::waitingForPlayer(e, platform::PlayerWait::Interruptible);
    shell::pumpMessages(e);
    // The clicks are only looked at here; fireTrap drops them. Skipping fires the trap just like a
    // click if the skip option is on.
    if ((s.clickTrapSkip && e.input.skipMode) || input::leftClickPending(e) ||
        (s.clickTrapRightClick && input::rightClickPending(e)))
        fireTrap(e, s.clickTrapLabel, s.clickTrapState);
}

void markRead(Engine& e, std::int32_t position) {
    KidokuMap& kidoku = e.text.kidoku;
    if (!kidoku.present || position < 0) return;
    // Position 21 is in byte 2 (21 / 8), under bit 5 (21 % 8), a mask of 32.
    std::size_t byte = static_cast<std::size_t>(position) / 8;
    std::uint8_t bit = static_cast<std::uint8_t>(1u << (position % 8));
    bool inside = byte < kidoku.bits.size();
    // Has to come before the mark is set, or text reached for the first time would already look
    // read and skipping would run on through it. Positions outside the map count as unread.
    if (e.input.skipReadOnly && (!inside || !(kidoku.bits[byte] & bit))) input::stopSkipping(e);
    if (inside) kidoku.bits[byte] |= bit;
}

bool skipAllowedAt(const Engine& e, std::int32_t position) {
    const KidokuMap& kidoku = e.text.kidoku;
    // With no restriction to read text, or no record to ask, skipping is allowed everywhere.
    // Otherwise a negative position or one outside the map is refused, as unread text is.
    if (!e.input.skipReadOnly || !kidoku.present) return true;
    if (position < 0) return false;
    std::size_t byte = static_cast<std::size_t>(position) / 8;
    return byte < kidoku.bits.size() && (kidoku.bits[byte] & (1u << (position % 8)));
}

bool textGosubActive(const Engine& e) { return !e.text.waits.textGosubLabel.empty(); }

void callTextGosub(Engine& e, TextWait kind) {
    static constexpr std::string_view kOverflow = "textgosub処理のせいでスタックが溢れました。";
    WaitState& waits = e.text.waits;
    waits.inTextGosub = true;
    waits.textGosubKind = kind;
    if (kind == TextWait::Click) {
        // The byte after the wait mark tells whether the line ends there, a zero being the end of
        // the script. texec needs this later, when the script position is inside the routine. A
        // page wait leaves the value alone, as texec does not use it then.
        std::uint8_t b = script::currentByte(e);
        waits.textGosubAtLineEnd = b == '\n' || b == 0;
    }
    if (e.script.callStack.depth >= script::kCallStackSize) shell::reportErrorf(e, "スタックエラー", kOverflow);
    // The current position is pushed as the place to return to, so this must come before the jump
    // changes it.
    script::pushSubroutine(e, e.script.buffer.position, kOverflow);
    jumpTo(e, waits.textGosubLabel);
    // A save point inside the routine would not be the start of a page.
    e.save.savingAllowed = false;
}

void abandonWaits(Engine& e) {
    WaitState& waits = e.text.waits;
    waits.cursorKind = CursorKind::None;
    waits.jumped = waits.loaded = false;
    e.text.stretchInstant = false;
    e.text.choiceSettings.menuBackgroundDrawn = false;
}

void loadDefaultCursors(Engine& e) {
    // The earlier value is put back at the end instead of false, so a reset already under way when
    // this is called keeps its flag.
    bool wasResetting = std::exchange(e.images.settings.resetInProgress, true);
    for (std::size_t i = 0; i < 2; ++i) {
        ClickCursor& c = e.text.waits.cursors[i];
        // The picture stays: loading the tag it already holds only rewinds it.
        c.tag = kDefaultCursorTags[i];
        c.absolute = false;
        c.offsetX = c.offsetY = 0;
        // A game without the cursor pictures gets a blank placeholder.
        loadPicture(e, c.image, c.tag);
    }
    e.text.waits.absoluteCursors = false;
    e.images.settings.resetInProgress = wasResetting;
}

std::span<const script::CommandEntry> waitCommands() { return kCommands; }

}  // namespace velk::text
