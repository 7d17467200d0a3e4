// Click and page waits, timed waits, traps, the text-gosub hook and the
// record of text already read, with their commands.
#include "engine/text/click_wait.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/scene.h"
#include "engine/script/labels.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/shell/trace.h"
#include "engine/shell/window_proc.h"
#include "engine/text/args.h"
#include "engine/text/scene_link.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "platform/files.h"

namespace velk::text {

WaitState waitState;
KidokuMap kidokuMap;

namespace {

using shell::windowInput;
using platform::MessageKind;

constexpr std::string_view kDefaultCursorTags[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};

bool keyHeld(platform::Key k) {
    return shell::engine->backend->isForeground() && shell::engine->backend->isKeyHeld(k);
}

void loadDefaultCursors() {
    bool wasResetting = std::exchange(graphics::imageSettings.resetInProgress, true);
    for (std::size_t i = 0; i < 2; ++i) {
        ClickCursor& c = waitState.cursors[i];
        c.tag = kDefaultCursorTags[i];
        c.absolute = false;
        c.offsetX = c.offsetY = 0;
        // A game without the cursor pictures gets a blank placeholder.
        loadPicture(c.image, c.tag);
    }
    waitState.absoluteCursors = false;
    graphics::imageSettings.resetInProgress = wasResetting;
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

void drawCursor(CursorOnScreen& c, const picture::Surface& image) {
    picture::copyRect(picture::screenSurface, c.x, c.y, c.w, c.h, c.saved, 0, 0);
    graphics::blitSurface(image, picture::screenSurface, std::nullopt, c.x, c.y);
    showScreenArea(c.x, c.y, c.w, c.h);
}

CursorOnScreen putCursor() {
    CursorOnScreen c;
    if (waitState.cursorKind == 0) return c;
    picture::Surface& image = waitState.cursors[static_cast<std::size_t>(waitState.cursorKind - 1)].image;
    if (image.empty()) return c;
    c.x = waitState.cursorX;
    c.y = waitState.cursorY;
    c.w = image.cellWidth() + 1;
    c.h = image.height + 1;
    c.saved.create(c.w, c.h);
    picture::copyRect(c.saved, 0, 0, c.w, c.h, picture::screenSurface, c.x, c.y);
    image.cell = 0;
    image.cellStep = 1;
    image.lastCellTime = shell::ticks();
    drawCursor(c, image);
    c.drawn = true;
    return c;
}

void animateCursor(CursorOnScreen& c) {
    if (!c.drawn) return;
    picture::Surface& s = waitState.cursors[static_cast<std::size_t>(waitState.cursorKind - 1)].image;
    std::uint32_t now = shell::ticks();
    if (s.cells < 2 || now - s.lastCellTime <= static_cast<std::uint32_t>(std::max(s.cellTime, 0))) return;
    int old = s.cell;
    s.cell += s.cellStep;
    if (s.cell < 0 || s.cell >= s.cells) {
        switch (s.animationMode) {
            case 1:
                s.cell = s.cells - 1;
                s.lastCellTime = now;
                return;
            case 2:
                s.cellStep = -s.cellStep;
                s.cell = std::clamp(old + s.cellStep, 0, s.cells - 1);
                break;
            default: s.cell = 0; break;
        }
    }
    drawCursor(c, s);
    s.lastCellTime = now;
}

void removeCursor(CursorOnScreen& c) {
    if (c.drawn) {
        picture::copyRect(picture::screenSurface, c.x, c.y, c.w, c.h, c.saved, 0, 0);
        showScreenArea(c.x, c.y, c.w, c.h);
    }
    waitState.cursorKind = 0;
}

// --- traps ---

void fireTrap(std::string& label, TrapState& state) {
    switch (state) {
        case TrapState::Armed: {
            std::string target = std::exchange(label, {});
            windowInput.leftClick = windowInput.rightClick = false;
            jumpTo(target);
            break;
        }
        case TrapState::Stopped:
            state = TrapState::FiredWhileStopped;
            windowInput.leftClick = windowInput.rightClick = false;
            break;
        case TrapState::FiredWhileStopped: break;
    }
}

// The argument of a trap command: a label arms it; off, stop, resume.
void trapArgument(std::string& label, TrapState& state, std::string_view badMessageUtf8, bool timer) {
    std::uint8_t b = script::skipBlanks();
    if (b == '*' || b == '"' || b == '$') {
        label = script::readLabel();
        state = TrapState::Armed;
        waitState.timerTrapActive = timer;
        if (timer) {
            script::expectComma();
            waitState.timerTrapDeadline = shell::ticks() + static_cast<std::uint32_t>(script::readNumber());
        }
        return;
    }
    script::Token word;
    script::readToken(word);
    std::string_view w = word.view();
    if (w == "off") {
        label.clear();
    } else if (w == "stop") {
        state = TrapState::Stopped;
    } else if (w == "resume") {
        if (state == TrapState::FiredWhileStopped && !label.empty()) {
            std::string target = std::exchange(label, {});
            state = TrapState::Armed;
            jumpTo(target);
        }
        state = TrapState::Armed;
    } else {
        shell::reportErrorf("エラー", badMessageUtf8);
    }
}

constexpr std::string_view kTrapMessage = "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。";

void clickTrap(int rightClickFlag, int skipFlag) {
    trapArgument(waitState.clickTrapLabel, waitState.clickTrapState, kTrapMessage, false);
    if (rightClickFlag >= 0) waitState.clickTrapRightClick = rightClickFlag != 0;
    if (skipFlag >= 0) waitState.clickTrapSkip = skipFlag != 0;
}

void cmdTrap(bool) { clickTrap(0, 0); }
void cmdTrap2(bool) { clickTrap(-1, 1); }
void cmdLrTrap(bool) { clickTrap(1, -1); }
void cmdLrTrap2(bool) { clickTrap(1, 1); }

void cmdTimertrap(bool) {
    trapArgument(waitState.timerTrapLabel, waitState.timerTrapState,
                 "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。", true);
}

// --- other commands ---

void afterPlayerCommand() {
    if (windowInput.restartRequest) {
        windowInput.restartRequest = false;
        shell::startScenario();
    }
    waitState.loaded = false;
}

void cmdClick(bool) {
    bool allowed = std::exchange(waitState.rightClickAllowed, false);
    waitState.cursorKind = 0;
    clickWait();
    waitState.rightClickAllowed = allowed;
    afterPlayerCommand();
}

void cmdClickpos(bool) {
    std::int32_t& x = readNumVarArg("clickposの第一引数は数字変数です。");
    script::expectComma();
    std::int32_t& y = readNumVarArg("clickposの第ニ引数は数字変数です。");
    cmdClick(false);
    x = windowInput.clickX;
    y = windowInput.clickY;
}

void cmdWait(bool) { timedWait(script::readNumber(), false); }
void cmdDelay(bool) { timedWait(script::readNumber(), true); }
void cmdResettimer(bool) { waitState.timerBase = shell::ticks(); }

void cmdWaittimer(bool) {
    std::uint32_t until = waitState.timerBase + static_cast<std::uint32_t>(script::readNumber());
    shell::trace("wait", "timed " + std::to_string(static_cast<std::int32_t>(until - shell::ticks())));
    while (static_cast<std::int32_t>(shell::ticks() - until) < 0) {
        shell::sleepMs(0);
        shell::pumpMessages();
        graphics::animateCells();
    }
}

void cmdGettimer(bool) {
    readNumVarArg("gettimerの引数は数字変数です。") = static_cast<std::int32_t>(shell::ticks() - waitState.timerBase);
}

void cmdAutomode(bool) { waitState.autoModeOffered = true; }
void cmdAutomodeTime(bool) { waitState.autoModeDelay = script::readNumber(); }

void cmdAutoclick(bool) {
    waitState.autoClickDelay = script::readNumber();
    windowInput.autoClick = waitState.autoClickDelay != 0;
    if (windowInput.autoClick) windowInput.pageMode = false;
}

void cmdSkipoff(bool) { windowInput.skipMode = windowInput.autoMode = false; }

void cmdKidokuskip(bool) {
    kidokuMap.present = true;
    kidokuMap.bits.assign(static_cast<std::size_t>(std::max(script::scriptBuffer.length, 0) / 8), 0);
    if (auto bytes = platform::readGameFile("kidoku.dat", kidokuMap.bits.size()))
        std::copy_n(bytes->begin(), std::min(bytes->size(), kidokuMap.bits.size()), kidokuMap.bits.begin());
}

void cmdKidokumode(bool) { windowInput.skipReadOnly = script::readNumber() != 0; }
void cmdRmode(bool) { waitState.rightClickAllowed = script::readNumber() != 0; }

void cmdClickvoice(bool) {
    waitState.clickSound = script::readString();
    script::expectComma();
    waitState.pageSound = script::readString();
}

void setCursor(bool absolute) {
    std::int32_t n = script::readNumber();
    script::expectComma();
    std::string tag = script::readString();
    script::expectComma();
    int x = script::readNumber();
    script::expectComma();
    int y = script::readNumber();
    if (n != 0 && n != 1) shell::reportErrorf("エラー", "カーソルは０（通常）と１（クリック消去用）です。");
    ClickCursor& c = waitState.cursors[static_cast<std::size_t>(n)];
    loadPicture(c.image, tag);
    c.tag = tag;
    c.absolute = absolute;
    c.offsetX = x;
    c.offsetY = y;
    waitState.absoluteCursors = absolute;
}

void cmdSetcursor(bool) { setCursor(false); }
void cmdAbssetcursor(bool) { setCursor(true); }

void cmdTextgosub(bool) { waitState.textGosubLabel = script::readLabel(); }

void cmdTexec(bool) {
    if (!waitState.inTextGosub) return;
    waitState.inTextGosub = false;
    if (waitState.textGosubKind == 1) {
        textWindow.column = textWindow.row = 0;
        logPageBreak();
        clearTextPage();
    } else if (waitState.textGosubAtLineEnd && textWindow.column != 0) {
        newLine();
    }
}

void cmdIspage(bool) {
    readNumVarArg("ispageの引数は数字変数です。") = waitState.textGosubKind == 1 ? 1 : 0;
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

bool takeRightClickOrEscape() {
    if (!windowInput.rightClick && !keyHeld(platform::KeyEscape)) return false;
    while (keyHeld(platform::KeyEscape)) {
        shell::sleepMs(1);
        shell::pumpMessages();
    }
    windowInput.rightClick = false;
    return true;
}

bool ctrlSkipHeld() {
    return keyHeld(platform::KeyCtrl) && (!shell::debugFlags.ctrlAlt || keyHeld(platform::KeyAlt));
}

WaitEnd clickWait() {
    using platform::PlayerWait;
    const PlayerWait kind = waitState.cursorKind == 2 ? PlayerWait::Page : PlayerWait::Click;
    waitState.jumped = false;
    shell::sleepMs(0);
    shell::pumpMessages();
    windowInput.leftClick = windowInput.rightClick = false;
    shell::trace("wait", kind == PlayerWait::Page ? "page" : "click");
    CursorOnScreen cursor = putCursor();
    const std::uint32_t start = shell::ticks();
    for (;;) {
        if (windowInput.restartRequest) return WaitEnd::Aborted;
        const std::uint32_t now = shell::ticks();
        if (windowInput.autoMode) {
            std::int64_t delay = waitState.autoModeDelay >= 0
                                     ? waitState.autoModeDelay
                                     : std::int64_t{textWindow.charactersInLine} * -std::int64_t{waitState.autoModeDelay};
            if (std::int64_t{now - start} >= delay) break;
        }
        if (windowInput.autoClick && now - start >= static_cast<std::uint32_t>(waitState.autoClickDelay)) break;
        // Skipping needs no player: the wait ends before asking for one.
        if (!windowInput.autoClick && windowInput.skipMode) break;
        shell::waitingForPlayer(kind);
        shell::sleepMs(0);
        shell::pumpMessages();
        if (!windowInput.autoClick) {
            if (windowInput.leftClick) {
                windowInput.leftClick = false;
                break;
            }
            if (ctrlSkipHeld() || windowInput.skipMode) break;
            // The right-click menu joins here; until then a right click or
            // Escape is taken and the wait goes on.
            takeRightClickOrEscape();
        }
        graphics::animateCells();
        animateCursor(cursor);
    }
    removeCursor(cursor);
    return WaitEnd::Player;
}

void timedWait(std::int32_t ms, bool interruptible) {
    shell::trace("wait", "timed " + std::to_string(ms));
    const std::uint32_t start = shell::ticks();
    while (static_cast<std::int64_t>(shell::ticks() - start) < ms) {
        shell::sleepMs(0);
        if (interruptible) shell::waitingForPlayer(platform::PlayerWait::Interruptible);
        bool dispatched = shell::pumpMessages();
        if (interruptible) {
            if (dispatched && shell::engine->messageId == MessageKind::LButtonUp) break;
            if (dispatched && ctrlSkipHeld()) break;
            if (windowInput.skipMode) break;
        }
        graphics::animateCells();
    }
}

void trapCheck() {
    auto& s = waitState;
    if (s.timerTrapActive) {
        if (!s.timerTrapLabel.empty() && static_cast<std::int32_t>(shell::ticks() - s.timerTrapDeadline) >= 0)
            fireTrap(s.timerTrapLabel, s.timerTrapState);
        return;
    }
    if (s.clickTrapLabel.empty()) return;
    // The click that fires the trap is taken here, between statements.
    shell::waitingForPlayer(platform::PlayerWait::Interruptible);
    shell::pumpMessages();
    if ((s.clickTrapSkip && windowInput.skipMode) || windowInput.leftClick ||
        (s.clickTrapRightClick && windowInput.rightClick))
        fireTrap(s.clickTrapLabel, s.clickTrapState);
}

void markRead(std::int32_t position) {
    if (!kidokuMap.present || position < 0) return;
    std::size_t byte = static_cast<std::size_t>(position) / 8;
    std::uint8_t bit = static_cast<std::uint8_t>(1u << (position % 8));
    bool inside = byte < kidokuMap.bits.size();
    if (windowInput.skipReadOnly && (!inside || !(kidokuMap.bits[byte] & bit))) windowInput.skipMode = false;
    if (inside) kidokuMap.bits[byte] |= bit;
}

bool skipAllowedAt(std::int32_t position) {
    if (!windowInput.skipReadOnly || !kidokuMap.present) return true;
    if (position < 0) return false;
    std::size_t byte = static_cast<std::size_t>(position) / 8;
    return byte < kidokuMap.bits.size() && (kidokuMap.bits[byte] & (1u << (position % 8)));
}

bool textGosubActive() { return !waitState.textGosubLabel.empty(); }

void callTextGosub(int kind) {
    static constexpr std::string_view kOverflow = "textgosub処理のせいでスタックが溢れました。";
    waitState.inTextGosub = true;
    waitState.textGosubKind = kind;
    if (kind == 0) {
        std::uint8_t b = script::currentByte();
        waitState.textGosubAtLineEnd = b == '\n' || b == 0;
    }
    if (script::callStack.depth >= script::kCallStackSize) shell::reportErrorf("スタックエラー", kOverflow);
    script::pushSubroutine(script::scriptBuffer.position, kOverflow);
    jumpTo(waitState.textGosubLabel);
}

void resetWaitsRun() {
    windowInput.skipMode = windowInput.autoMode = windowInput.autoClick = false;
    waitState.clickTrapLabel.clear();
    waitState.timerTrapLabel.clear();
    waitState.timerTrapActive = false;
    waitState.cursorKind = 0;
    waitState.inTextGosub = false;
    waitState.rightClickAllowed = true;
    waitState.jumped = waitState.loaded = false;
    script::clearCallStack();
    loadDefaultCursors();
}

void resetWaitsBoot() {
    std::int32_t autoDelay = waitState.autoModeDelay;  // kept while the program runs
    waitState = WaitState{};
    waitState.autoModeDelay = autoDelay;
    kidokuMap = KidokuMap{};
}

std::span<const script::CommandEntry> waitCommands() { return kCommands; }

}  // namespace velk::text
