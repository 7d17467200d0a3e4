// SPDX-License-Identifier: MIT
// Buttons, the button wait and the link wait, with their commands.
#include "engine/text/buttons.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/graphics/graphics.h"
#include "engine/graphics/scene.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/args.h"
#include "engine/text/click_wait.h"
#include "engine/text/focus.h"
#include "engine/text/scene_link.h"
#include "engine/text/selection.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "engine/text/wait_loop.h"
#include "engine/core/player_input.h"
#include "engine/sound/sound.h"
#include "engine/core/check.h"
#include "engine/core/rollback_state.h"

namespace velk::text {

namespace {

using graphics::Rect;
using platform::Key;
using platform::MessageKind;

// A held key is reported again, and an arrow moves the pointer again, at
// most every 125 ms: eight steps a second, slow enough to stop on the one
// wanted.
constexpr std::uint32_t kKeyRepeatMs = 125;
// An alpha picture's mask above 240 counts as transparent for the hit test.
constexpr int kTransparentMask = 240;

std::int32_t code(ButtonCode c) { return static_cast<std::int32_t>(c); }

// Sprite numbers come from the script, so one out of range gives null here; callers test the
// pointer before they use it.
graphics::Sprite* spriteAt(Engine& e, std::int32_t n) {
    if (n < 0 || n >= graphics::kSpriteCount) return nullptr;
    return &e.scene.run.sprites[static_cast<std::size_t>(n)];
}

// Both ends of a Rect are inclusive: x = 10 with width 20 gives right = 29. A width of 0 gives
// right = x - 1, which no pointer position can satisfy in hitButton.
Rect rectOf(const Button& b) { return Rect{b.x, b.y, b.x + b.width - 1, b.y + b.height - 1}; }

Rect wholeScreen(const Engine& e) {
    return Rect{0, 0, e.screen.screenSurface.width - 1, e.screen.screenSurface.height - 1};
}

// Recomposes and shows what the sprite changes marked.
void showMarked(Engine& e) {
    if (graphics::dirtyEmpty(e)) return;
    // Copied by value, so that the recompose and the showing work on the same area whatever
    // becomes of the dirty rectangle in between.
    const Rect d = e.scene.run.dirty;
    graphics::refreshScreen(e, d);
    showAtOnce(e, d);
}

// Changes the sprite and marks its area, but shows nothing itself: the caller has to finish with
// showMarked. Setting lastCellTime to now makes the new cell's time count from this moment. A
// sprite without a name is left alone.
void showSpriteCell(Engine& e, int n, int cell) {
    graphics::Sprite* sp = spriteAt(e, n);
    if (!sp || sp->name.empty()) return;
    sp->visible = true;
    sp->surface.cell = cell;
    sp->surface.lastCellTime = shell::ticks(e);
    graphics::markSurface(e, sp->surface, sp->x, sp->y);
}

void runDefaultProgram(Engine& e) { graphics::runSpriteProgram(e, e.text.buttons.settings.extendedDefault); }

void drawChoiceButton(Engine& e, const Button& b, std::uint32_t color) {
    const ChoiceList& l = e.text.choices;
    if (b.choice < 0 || b.choice >= kMaxChoices) return;
    // Negated: an absolute pixel position.
    int column = -b.x;
    int row = -b.y;
    drawChoice(e, l.customTexts[static_cast<std::size_t>(b.choice)], column, row, color);
}

// Brings a button to its unselected look. For an Extended button the default program runs first
// and cell 0 is set last, so the button's own sprite ends on cell 0 even if the program touched
// it. The sprite kinds are left for showMarked to put on the screen; an Image is shown here.
void showNormal(Engine& e, const Button& b) {
    switch (b.kind) {
        case ButtonKind::Extended:
            runDefaultProgram(e);
            showSpriteCell(e, b.sprite, 0);
            break;
        case ButtonKind::Sprite: showSpriteCell(e, b.sprite, 0); break;
        case ButtonKind::Image: {
            const Rect r = rectOf(b);
            // The highlighted picture was copied straight onto the screen surface, so composing
            // the area again from the scene is enough to remove it.
            graphics::refreshScreen(e, r);
            showAtOnce(e, r);
            break;
        }
        case ButtonKind::ChoiceText: drawChoiceButton(e, b, e.text.choiceSettings.textOff); break;
    }
}

// The order is the reverse of showNormal's: cell 1 first, then the default program, then the
// button's own program. Each step can override the one before, so the button's own program has the
// last word.
void showHighlighted(Engine& e, const Button& b) {
    switch (b.kind) {
        case ButtonKind::Extended:
            showSpriteCell(e, b.sprite, 1);
            runDefaultProgram(e);
            graphics::runSpriteProgram(e, b.program);
            break;
        case ButtonKind::Sprite: showSpriteCell(e, b.sprite, 1); break;
        case ButtonKind::Image:
            // Written over the composed screen without changing the scene; any later refresh of
            // this area wipes it, and showNormal relies on that.
            picture::copyRect(e.screen.screenSurface, b.x, b.y, b.width, b.height, e.extras.buttonBaseImage, b.sourceX,
                              b.sourceY);
            showAtOnce(e, rectOf(b));
            break;
        case ButtonKind::ChoiceText: drawChoiceButton(e, b, e.text.choiceSettings.textOn); break;
    }
}

// The sprite's pixel under the pointer is drawn (not the transparent key,
// not a mask near white).
bool opaqueAt(Engine& e, const Button& b, int mx, int my) {
    graphics::Sprite* sp = spriteAt(e, b.sprite);
    if (!sp || sp->surface.empty()) return false;
    const picture::Surface& s = sp->surface;
    const int cells = std::max(s.cells, 1);
    // The cell number is kept inside the strip, since it is used below to compute an address in
    // the pixel data.
    const int cell = std::clamp(s.cell, 0, cells - 1);
    const int cw = s.cellWidth();
    // Measured from where the sprite is now, while the button's rectangle dates from when the
    // button was added. If the sprite has moved since, a point inside the rectangle can fall
    // outside the picture and is no hit.
    const int lx = mx - sp->x;
    const int ly = my - sp->y;
    if (lx < 0 || ly < 0 || lx >= cw || ly >= s.height) return false;
    // Cells lie side by side: in a strip 120 wide with 3 cells, cell 2 and lx = 5 give 2 * 40 + 5
    // = 85.
    const int px = cell * (s.width / cells) + lx;
    // Colour of a pixel as blue, green, red (8-bit pictures through their table).
    auto colour = [&](int x, int y) -> std::array<int, 3> {
        // Rows are stored bottom up: in a picture 10 high, y = 0 is stored row 9.
        const std::uint8_t* row = s.bits.data() + static_cast<std::size_t>(s.height - 1 - y) * static_cast<std::size_t>(s.stride);
        if (s.bitCount == 8) {
            const auto& q = s.colorTable[row[x]];
            return {q.blue, q.green, q.red};
        }
        return {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
    };
    switch (s.transMode) {
        // The mask lies one cell width to the right of the colours, and its blue byte is the one
        // tested: 240 still counts as drawn, 241 does not. An alpha picture that is not 24-bit
        // never hits.
        case picture::TransMode::alpha: return s.bitCount == 24 && colour(px + cw, ly)[0] <= kTransparentMask;
        // The key colour is taken from the top corner of the whole strip, not of the current cell,
        // so all cells share one key.
        case picture::TransMode::leftup: return colour(px, ly) != colour(0, 0);
        case picture::TransMode::rightup: return colour(px, ly) != colour(s.width - 1, 0);
        case picture::TransMode::keyColor:
            return colour(px, ly) != std::array<int, 3>{s.keyBlue, s.keyGreen, s.keyRed};
        default: return true;
    }
}

// The index of the button under the pointer, -1 for none; the last one added wins.
int hitButton(Engine& e, int mx, int my) {
    const ButtonState& bs = e.text.buttons;
    // Walked from the end, so that where buttons overlap the later one is found first. Buttons
    // numbered at or below the mask threshold are passed over, and the pixel test applies to
    // Extended buttons alone; a transparent pixel lets the search go on to the buttons beneath.
    for (int i = bs.count - 1; i >= 0; --i) {
        const Button& b = bs.list[static_cast<std::size_t>(i)];
        if (b.number <= bs.settings.maskThreshold) continue;
        const Rect r = rectOf(b);
        if (mx < r.left || mx > r.right || my < r.top || my > r.bottom) continue;
        if (bs.settings.transparentHit && b.kind == ButtonKind::Extended && !opaqueAt(e, b, mx, my)) continue;
        return i;
    }
    return -1;
}

// Two sources are combined: the message just dispatched catches a tap that is already released,
// and the held state catches a key that stays down. The held state counts only while the window is
// in the foreground, so keys typed into another program are ignored.
bool keyPressed(Engine& e, bool dispatched, int key) {
    if (dispatched && e.shell.messageId == MessageKind::KeyDown && e.shell.inputValue1 == key) return true;
    return e.backend->isForeground() && e.backend->isKeyHeld(static_cast<Key>(key));
}

// A reported key: held keys are waited for (at most 125 ms) so that one
// press gives one report; the click its character may have set is dropped.
void finishKeyReport(Engine& e, int key) {
    const std::uint32_t start = shell::ticks(e);
    while (e.backend->isKeyHeld(static_cast<Key>(key)) && shell::ticks(e) - start < kKeyRepeatMs) {
        shell::sleepMs(e, 1);
        shell::pumpMessages(e);
    }
    input::dropLeftClick(e);
}

// The buttons the pointer can light, by their index in the list (the index
// a wait lights): each with a point of its own, where no button above it
// or a transparent pixel takes the pointer instead; one with no such point
// cannot be lit and is passed over.
std::vector<FocusTarget> focusTargets(Engine& e) {
    const ButtonState& bs = e.text.buttons;
    std::vector<FocusTarget> targets(static_cast<std::size_t>(bs.count));
    for (int i = 0; i < bs.count; ++i) {
        const Button& b = bs.list[static_cast<std::size_t>(i)];
        FocusTarget t = centredTarget(rectOf(b), b.number);
        t.number = -1;
        // The centre first, then a grid of 8 x 8 points over the button.
        constexpr int kGrid = 8;
        for (int step = -1; step < kGrid * kGrid && t.number < 0; ++step) {
            const int x = step < 0 ? t.x : t.area.left + (t.area.right - t.area.left) * (step % kGrid) / (kGrid - 1);
            const int y = step < 0 ? t.y : t.area.top + (t.area.bottom - t.area.top) * (step / kGrid) / (kGrid - 1);
            if (hitButton(e, x, y) != i) continue;
            t.x = x;
            t.y = y;
            t.number = b.number;
        }
        t.reachable = t.number >= 0;
        targets[static_cast<std::size_t>(i)] = t;
    }
    return targets;
}

// Up and Down move the pointer to the previous or next button; wrapping
// round passes over buttons at the screen's top or left edge.
void moveToNeighbour(Engine& e, int highlighted, bool up) {
    const ButtonState& bs = e.text.buttons;
    if (bs.count == 0) return;
    int i = highlighted;
    // At most one round through the list. With three buttons and index 2 highlighted, Down wraps
    // to 0; if that button has x = 0 it is passed over and index 1 is taken, which no longer
    // counts as wrapped. A single button at the edge leaves the pointer where it is.
    for (int step = 0; step < bs.count; ++step) {
        bool wrapped = false;
        if (up) {
            if (--i < 0) {
                i = bs.count - 1;
                wrapped = true;
            }
        } else if (++i >= bs.count) {
            i = 0;
            wrapped = true;
        }
        const Button& b = bs.list[static_cast<std::size_t>(i)];
        if (wrapped && (b.x <= 0 || b.y <= 0)) {
            // Passed over; a start from nothing counts as wrapped throughout.
            highlighted = -1;
            continue;
        }
        // Just the pointer is moved here; the highlight changes when the wait handles a MouseMove.
        e.backend->warpPointer(b.x, b.y);
        return;
    }
}

// The wait's end by a click, the wheel, a right click or the area line: a
// choice-text page is turned.
void turnChoicePage(Engine& e, bool choiceTextWait, bool choiceWait) {
    // A selection wait keeps its page, and so does a wait without choice texts. Ends by a reported
    // key, by the automatic modes or by the time limit do not come through here.
    if (!choiceTextWait || choiceWait) return;
    clearTextPage(e);
    logPageBreak(e);
}

bool autoEnds(Engine& e, std::uint32_t start) {
    const WaitState& waits = e.text.waits;
    const std::uint32_t now = shell::ticks(e);
    if (e.input.autoMode && std::int64_t{now - start} >= autoModeDelayMs(e)) return true;
    if (e.input.autoClick) return now - start >= static_cast<std::uint32_t>(waits.autoClickDelay);
    return e.input.skipMode;
}

// A key that ends the wait with its own code, when the scenario asked for it.
struct KeyReport {
    bool on;
    int key;
    std::int32_t result;
};
// PageUp, Enter, Tab, F1 to F12 (codes counting down from F1's), the four
// cursor keys.
constexpr std::size_t kKeyReports = 3 + 12 + 4;

std::array<KeyReport, kKeyReports> keyReports(const ButtonSettings& set) {
    std::array<KeyReport, kKeyReports> reports{{
        {set.reportPageUp, platform::KeyPageUp, code(ButtonCode::PageUp)},
        {set.reportEnter, platform::KeyEnter, code(ButtonCode::Enter)},
        {set.reportTab, platform::KeyTab, code(ButtonCode::Tab)},
    }};
    for (int f = 0; f < 12; ++f)
        reports[static_cast<std::size_t>(3 + f)] = {set.reportFunction, platform::KeyF1 + f, code(ButtonCode::F1) - f};
    reports[15] = {set.reportCursor, platform::KeyUp, code(ButtonCode::Up)};
    reports[16] = {set.reportCursor, platform::KeyRight, code(ButtonCode::Right)};
    reports[17] = {set.reportCursor, platform::KeyDown, code(ButtonCode::Down)};
    reports[18] = {set.reportCursor, platform::KeyLeft, code(ButtonCode::Left)};
    return reports;
}

// While a wait reports the function keys to the game, the window leaves them
// to it (they are otherwise the player's quick save and load).
class FunctionKeys {
public:
    FunctionKeys(Engine& e, bool toGame) : e_(e), toGame_(toGame) {
        if (toGame_) e_.backend->setFunctionKeysToGame(true);
    }
    ~FunctionKeys() {
        if (toGame_) e_.backend->setFunctionKeysToGame(false);
    }
    FunctionKeys(const FunctionKeys&) = delete;
    FunctionKeys& operator=(const FunctionKeys&) = delete;

private:
    Engine& e_;
    bool toGame_;
};

// One run of btnwait and its kin: the buttons shown, the one lit, and each
// way the wait can end, looked at once a pass.
class ButtonWait {
public:
    ButtonWait(Engine& e, bool textWait, bool choiceWait)
        : e_(e), bs_(e.text.buttons), set_(bs_.settings), textWait_(textWait), choiceWait_(choiceWait),
          reports_(keyReports(set_)), focus_(e, "button") {}

    std::int32_t run() {
        e_.up.waitBegins(e_, nullptr);
        const FunctionKeys keys(e_, set_.reportFunction);
        prepare();
        start_ = shell::ticks(e_);
        lastArrow_ = start_ - kKeyRepeatMs;
        SystemFilesTimer files(start_);
        for (;;) {
            if (input::restartRequested(e_)) return 0;
            const std::uint32_t now = shell::ticks(e_);
            files.poll(e_, now);
            // With btntime2 a voice on channel 0 that is still to end holds
            // the limit back (and is stopped once it has ended).
            if (set_.timeoutMs >= 0 && now - start_ > static_cast<std::uint32_t>(set_.timeoutMs) &&
                (!set_.timeoutWaitsVoice || sound::voiceChannelDone(e_)))
                break;
            // Asleep until a message, a cell, the files' second or the limit
            // is due (the pump still wakes once a sleep slice, for the sound).
            std::uint32_t idle = std::min(graphics::msUntilNextCell(e_), files.idle(now));
            if (set_.timeoutMs >= 0) idle = std::min(idle, shell::msUntil(now, start_, std::int64_t{set_.timeoutMs} + 1));
            pass_ = waitPass(e_, platform::PlayerWait::Button, idle);
            e_.up.serveRollback(e_, save::WaitPlace::Button, -1);
            if (std::optional<std::int32_t> r = passResult()) return finish(*r);
            graphics::animateCells(e_);
        }
        files.finish(e_);
        bs_.lastWaitMs = set_.timeoutMs;
        return code(bs_.useWheel ? ButtonCode::TimeoutWithWheel : ButtonCode::WheelAwayOrTimeout);
    }

private:
    // The window and the buttons as the wait starts, and the pointer's
    // place posted so that the button under it lights.
    void prepare() {
        if (!bs_.keepTextWindow && !textWait_ && !choiceWait_) hideTextWindow(e_);
        if (!textWait_ || choiceWait_) input::stopSkipping(e_);
        shell::sleepMs(e_, 0);
        shell::pumpMessages(e_);
        input::dropClicks(e_);
        if (textWait_) {
            e_.text.window.inComposition = true;
            const Rect r = windowEffectRect(e_);
            graphics::refreshScreen(e_, r);
            showAtOnce(e_, r);
        }
        for (int i = 0; i < bs_.count; ++i) {
            const Button& b = bs_.list[static_cast<std::size_t>(i)];
            if (b.kind == ButtonKind::Extended && set_.extendedDefault.empty())
                shell::reportErrorf(e_, "エラー", "exbtn命令を使ったときには必ずexbtn_d命令も必要です。");
            if (b.kind == ButtonKind::ChoiceText) choiceTextWait_ = true;
            if (b.kind != ButtonKind::Image) showNormal(e_, b);
        }
        showMarked(e_);
        if (!e_.shell.modeKanade) input::postPointerMove(e_, e_.input.mouseX, e_.input.mouseY);
    }

    std::int32_t finish(std::int32_t result) {
        bs_.lastWaitMs = static_cast<std::int32_t>(shell::ticks(e_) - start_);
        return result;
    }

    // What this pass ends the wait with, in the order the player's input is
    // looked at; nothing while it goes on.
    std::optional<std::int32_t> passResult() {
        if (pass_.is(MessageKind::MouseMove))
            if (std::optional<std::int32_t> r = followPointer()) return r;
        if (textWait_ && input::ctrlSkipHeld(e_)) return 0;
        if (!set_.reportCursor) moveWithArrows();
        focus_.move(focusTargets(e_), highlighted_);
        if (std::optional<std::int32_t> r = reportedKey()) return r;
        if (bs_.useEscSpace)
            if (std::optional<std::int32_t> r = spaceOrEscape()) return r;
        if (std::optional<std::int32_t> r = click()) return r;
        if (textWait_ && !choiceWait_ && autoEnds(e_, start_)) return 0;
        return std::nullopt;
    }

    // The pointer moved: past the area line the wait ends; otherwise the
    // button under it lights.
    std::optional<std::int32_t> followPointer() {
        const int mx = e_.input.mouseX;
        const int my = e_.input.mouseY;
        if ((set_.areaLine > 0 && my < set_.areaLine) || (set_.areaLine < 0 && my > -set_.areaLine)) {
            if (!bs_.keepTextWindow) {
                graphics::refreshScreen(e_);
                showAtOnce(e_, wholeScreen(e_));
            }
            turnChoicePage(e_, choiceTextWait_, choiceWait_);
            return code(ButtonCode::AreaLine);
        }
        const int hit = hitButton(e_, mx, my);
        if (hit != highlighted_) {
            // The old one is on the screen before the new one lights: an
            // image button shows its piece at once and that forgets what a
            // sprite marked.
            if (highlighted_ >= 0) showNormal(e_, bs_.list[static_cast<std::size_t>(highlighted_)]);
            showMarked(e_);
            if (hit >= 0) showHighlighted(e_, bs_.list[static_cast<std::size_t>(hit)]);
            showMarked(e_);
            highlighted_ = hit;
        }
        return std::nullopt;
    }

    void moveWithArrows() {
        const bool up = keyPressed(e_, pass_.dispatched, platform::KeyUp);
        const bool down = keyPressed(e_, pass_.dispatched, platform::KeyDown);
        if ((up || down) && shell::ticks(e_) - lastArrow_ >= kKeyRepeatMs) {
            lastArrow_ = shell::ticks(e_);
            moveToNeighbour(e_, highlighted_, up);
        }
    }

    std::optional<std::int32_t> reportedKey() {
        for (const KeyReport& r : reports_) {
            if (!r.on || !keyPressed(e_, pass_.dispatched, r.key)) continue;
            finishKeyReport(e_, r.key);
            return r.result;
        }
        return std::nullopt;
    }

    // Space reports itself unless it clicks; Escape reports itself, or with
    // a target and a lit button moves the pointer there.
    std::optional<std::int32_t> spaceOrEscape() {
        if (!set_.spaceAsClick && keyPressed(e_, pass_.dispatched, platform::KeySpace)) {
            finishKeyReport(e_, platform::KeySpace);
            return code(ButtonCode::Space);
        }
        if (!keyPressed(e_, pass_.dispatched, platform::KeyEscape)) return std::nullopt;
        while (e_.backend->isKeyHeld(platform::KeyEscape)) {
            shell::sleepMs(e_, 1);
            shell::pumpMessages(e_);
        }
        input::dropLeftClick(e_);
        if (!set_.escapeTarget || highlighted_ < 0) return code(ButtonCode::Escape);
        e_.backend->warpPointer((*set_.escapeTarget)[0], (*set_.escapeTarget)[1]);
        return std::nullopt;
    }

    // A click (or, in btndown mode, a press) gives the lit button's number;
    // the wheel and a right click their codes.
    std::optional<std::int32_t> click() {
        if ((set_.downMode && pass_.is(MessageKind::LButtonDown)) || input::leftClickPending(e_)) {
            input::dropLeftClick(e_);
            turnChoicePage(e_, choiceTextWait_, choiceWait_);
            return highlighted_ >= 0 ? bs_.list[static_cast<std::size_t>(highlighted_)].number : 0;
        }
        if (bs_.useWheel && pass_.is(MessageKind::Wheel)) {
            turnChoicePage(e_, choiceTextWait_, choiceWait_);
            return code(e_.input.wheelDelta > 0 ? ButtonCode::WheelAwayOrTimeout : ButtonCode::WheelTowards);
        }
        if (input::takeRightClick(e_)) {
            turnChoicePage(e_, choiceTextWait_, choiceWait_);
            return code(ButtonCode::RightClick);
        }
        return std::nullopt;
    }

    Engine& e_;
    ButtonState& bs_;
    const ButtonSettings& set_;
    const bool textWait_;
    const bool choiceWait_;
    // The settings do not change while the wait runs: the table is built once.
    const std::array<KeyReport, kKeyReports> reports_;
    bool choiceTextWait_ = false;
    std::uint32_t start_ = 0;
    std::uint32_t lastArrow_ = 0;
    int highlighted_ = -1;
    WaitPass pass_;
    PadFocus focus_;
};

}  // namespace

std::int32_t buttonWait(Engine& e, bool textWait, bool choiceWait) { return ButtonWait(e, textWait, choiceWait).run(); }

namespace {

// --- commands ---

void addButton(Engine& e, Button b) {
    ButtonState& bs = e.text.buttons;
    // A game that outgrows the list is told so rather than losing buttons
    // without a word.
    if (bs.count >= kMaxButtons) shell::reportErrorf(e, "エラー", "ボタンが多すぎます。%d個までです。", kMaxButtons);
    bs.list[static_cast<std::size_t>(bs.count++)] = std::move(b);
}

// Just the count is reset; the old entries stay in the array until addButton writes over them.
void emptyList(Engine& e) { e.text.buttons.count = 0; }

// The word `clear`, else the image argument (a string, a variable or an alias).
bool readClearWord(Engine& e) {
    const std::uint8_t b = script::skipBlanks(e);
    if (b == '"' || b == '$') return false;
    // Remembered so that a word other than `clear` can be given back: the position returns here
    // and readString reads the same argument afresh.
    const std::int32_t at = e.script.buffer.position;
    script::Token word;
    script::readToken(e, word);
    if (word.view() == "clear") return true;
    e.script.buffer.position = at;
    return false;
}

void cmdBtndef(Engine& e, bool) {
    ButtonState& bs = e.text.buttons;
    const bool clearOnly = readClearWord(e);
    const std::string tag = clearOnly ? std::string() : script::readString(e);
    // Everything in `settings` returns to its default, so commands such as btntime, getenter or
    // exbtn_d have to follow btndef to take effect. usewheel, useescspc and btnnowindowerase are
    // kept outside it and survive.
    bs.settings = {};
    emptyList(e);
    if (clearOnly) return;
    graphics::ScreenExtras& x = e.extras;
    // An empty name drops the base image, while the word `clear` returned above and kept it.
    if (tag.empty()) {
        x.buttonBaseImage.reset();
        x.buttonBaseName.clear();
        return;
    }
    loadPicture(e, x.buttonBaseImage, tag);
    x.buttonBaseName = tag;
}

void cmdBtn(Engine& e, bool) {
    // In order: number, x, y, width, height, then the position in the base image that the
    // highlighted look is copied from.
    std::array<std::int32_t, 7> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) script::expectComma(e);
        v[i] = script::readNumber(e);
    }
    Button b;
    b.number = v[0];
    b.x = v[1];
    b.y = v[2];
    b.width = v[3];
    b.height = v[4];
    b.sourceX = v[5];
    b.sourceY = v[6];
    b.kind = ButtonKind::Image;
    addButton(e, std::move(b));
}

std::pair<std::int32_t, std::int32_t> readTwo(Engine& e) {
    std::int32_t a = script::readNumber(e);
    script::expectComma(e);
    return {a, script::readNumber(e)};
}

// Takes position and size as they are now; moving the sprite later does not move the button. A
// sprite without a picture gives a size of 0, which the pointer can never hit.
Button spriteButton(const graphics::Sprite& sp, std::int32_t n, std::int32_t number) {
    Button b;
    b.number = number;
    b.kind = ButtonKind::Sprite;
    b.sprite = n;
    b.x = sp.x;
    b.y = sp.y;
    b.width = sp.surface.empty() ? 0 : sp.surface.cellWidth();
    b.height = sp.surface.empty() ? 0 : sp.surface.height;
    return b;
}

void cmdSpbtn(Engine& e, bool) {
    // Both numbers are read before any test, so that the script position is past the arguments
    // even when no button is added.
    auto [n, number] = readTwo(e);
    graphics::Sprite* sp = spriteAt(e, n);
    if (!sp || sp->name.empty() || sp->surface.empty()) return;
    addButton(e, spriteButton(*sp, n, number));
}

void cmdCellcheckspbtn(Engine& e, bool) {
    auto [n, number] = readTwo(e);
    graphics::Sprite* sp = spriteAt(e, n);
    // A picture with a single cell is refused, as it has no cell 1 to show when highlighted.
    if (!sp || sp->name.empty() || sp->surface.empty() || sp->surface.cells <= 1) return;
    addButton(e, spriteButton(*sp, n, number));
}

void cmdSpbtn2(Engine& e, bool) {
    auto [n, number] = readTwo(e);
    graphics::Sprite* sp = spriteAt(e, n);
    if (!sp) return;
    Button b = spriteButton(*sp, n, number);
    ButtonState& bs = e.text.buttons;
    // A button that already has this number is replaced where it stands, so it keeps its rank in
    // overlaps and its turn for the arrow keys. Unlike spbtn, this accepts a sprite that has no
    // picture.
    for (int i = 0; i < bs.count; ++i) {
        Button& old = bs.list[static_cast<std::size_t>(i)];
        if (old.number != number) continue;
        old = std::move(b);
        return;
    }
    addButton(e, std::move(b));
}

// Checking mode: a button's sprite program is run where it is written, so
// that its mistakes are said there and not at the button wait.
void checkButtonProgram(Engine& e, std::string_view program) {
    if (script::checking(e)) graphics::runSpriteProgram(e, program);
}

void cmdExbtn(Engine& e, bool) {
    auto [n, number] = readTwo(e);
    script::expectComma(e);
    std::string program = script::readString(e);
    // Checked before the sprite number is tested, so that a mistake in the program is reported
    // even when that number is out of range.
    checkButtonProgram(e, program);
    graphics::Sprite* sp = spriteAt(e, n);
    if (!sp) return;
    Button b = spriteButton(*sp, n, number);
    b.kind = ButtonKind::Extended;
    b.program = std::move(program);
    addButton(e, std::move(b));
}

void cmdExbtnD(Engine& e, bool) {
    e.text.buttons.settings.extendedDefault = script::readString(e);
    checkButtonProgram(e, e.text.buttons.settings.extendedDefault);
}

void cmdCselbtn(Engine& e, bool) {
    std::array<std::int32_t, 4> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) script::expectComma(e);
        v[i] = script::readNumber(e);
    }
    const ChoiceList& l = e.text.choices;
    // Tested against the choices present, not the array's size, so a button cannot point at a text
    // left over from an earlier list.
    if (v[0] < 0 || v[0] >= l.customCount)
        shell::reportErrorf(e, "エラー", "cselbtnの番号%dの選択肢はありません。", v[0]);
    const TextWindow& tw = e.text.window;
    Button b;
    b.kind = ButtonKind::ChoiceText;
    b.choice = v[0];
    b.number = v[1];
    b.x = v[2];
    b.y = v[3];
    // Each element of the text counts as half a cell: 10 elements at a pitchX of 24 give 10 * 24 /
    // 2 = 120 pixels.
    b.width = static_cast<int>(l.customTexts[static_cast<std::size_t>(v[0])].size()) * tw.pitchX / 2;
    b.height = tw.pitchY;
    addButton(e, std::move(b));
}

void cmdDelbtn(Engine& e, bool) {
    const std::int32_t number = script::readNumber(e);
    ButtonState& bs = e.text.buttons;
    // Off a screen narrower than 1000 pixels; the list keeps its length.
    constexpr int kOffScreenX = 999;
    for (int i = 0; i < bs.count; ++i)
        if (bs.list[static_cast<std::size_t>(i)].number == number) bs.list[static_cast<std::size_t>(i)].x = kOffScreenX;
}

void cmdBtncancel(Engine& e, bool) {
    const std::int32_t n = script::readNumber(e);
    ButtonState& bs = e.text.buttons;
    // Takes the last n buttons off the list. The minimum keeps the count from going below 0:
    // cancelling 5 of 3 leaves 0. Zero or a negative n changes nothing.
    if (n > 0) bs.count -= std::min(n, bs.count);
}

void cmdMaskbtn(Engine& e, bool) { e.text.buttons.settings.maskThreshold = script::readNumber(e); }
void cmdBtnarea(Engine& e, bool) { e.text.buttons.settings.areaLine = script::readNumber(e); }

void cmdBtntime(Engine& e, bool) {
    // A negative number means no limit; 0 ends the wait as soon as one millisecond has passed.
    e.text.buttons.settings.timeoutMs = script::readNumber(e);
    e.text.buttons.settings.timeoutWaitsVoice = false;
}

void cmdBtntime2(Engine& e, bool) {
    e.text.buttons.settings.timeoutMs = script::readNumber(e);
    e.text.buttons.settings.timeoutWaitsVoice = true;
}

void cmdGetbtntimer(Engine& e, bool) {
    readNumVarArg(e, "getbtntimerの第一引数は数字変数です。") = e.text.buttons.lastWaitMs;
}

void cmdBtndown(Engine& e, bool) { e.text.buttons.settings.downMode = script::readNumber(e) != 0; }
void cmdSpclclk(Engine& e, bool) { e.text.buttons.settings.spaceAsClick = true; }
void cmdTransbtn(Engine& e, bool) { e.text.buttons.settings.transparentHit = true; }
void cmdBtnnowindowerase(Engine& e, bool) { e.text.buttons.keepTextWindow = true; }
void cmdUsewheel(Engine& e, bool) { e.text.buttons.useWheel = true; }
void cmdUseescspc(Engine& e, bool) { e.text.buttons.useEscSpace = true; }
void cmdGetpageup(Engine& e, bool) { e.text.buttons.settings.reportPageUp = true; }
void cmdGetenter(Engine& e, bool) { e.text.buttons.settings.reportEnter = true; }
void cmdGettab(Engine& e, bool) { e.text.buttons.settings.reportTab = true; }
void cmdGetfunction(Engine& e, bool) { e.text.buttons.settings.reportFunction = true; }
void cmdGetcursor(Engine& e, bool) { e.text.buttons.settings.reportCursor = true; }

void cmdEscoutcursor(Engine& e, bool) {
    auto [x, y] = readTwo(e);
    e.text.buttons.settings.escapeTarget = std::array<int, 2>{x, y};
}

void cmdIsdown(Engine& e, bool) {
    readNumVarArg(e, "isdownの引数は数字変数です。") = e.input.leftButtonDown ? 1 : 0;
}

// The result variable of a wait: a numeric variable; a string variable is
// taken without complaint and the result goes to numeric variable 0.
std::int32_t& waitTarget(Engine& e, std::string_view messageUtf8) {
    if (script::skipBlanks(e) == '$') {
        ++e.script.buffer.position;
        // The result is not used, but the number has to be read to bring the script position past
        // the argument.
        script::strVar(e, script::readNumber(e));
        return script::numVar(e, 0);
    }
    return readNumVarArg(e, messageUtf8);
}

void traceResult(Engine& e, std::int32_t result) { shell::trace(e, "button", std::to_string(result)); }

// After a wait: a restart asked for from the window starts the scenario again.
void afterWait(Engine& e) {
    if (input::takeRestartRequest(e)) {
        shell::startScenario(e);
    }
}

std::int32_t tracedButtonWait(Engine& e, bool textWait, bool choiceWait) {
    shell::trace(e, "wait", "button");
    const std::int32_t result = buttonWait(e, textWait, choiceWait);
    traceResult(e, result);
    return result;
}

void cmdBtnwait(Engine& e, bool) {
    // The variable is looked up before the wait because its argument comes next in the script; the
    // result is stored through the reference afterwards.
    std::int32_t& var = waitTarget(e, "btnwaitの第一引数は数字変数です。");
    const std::int32_t result = tracedButtonWait(e, false, false);
    var = result;
    // A result of 1 or more drops the buttons and the base image, so the script must define them
    // again. With 0 or a code below it they stay, and the script can simply wait again. The
    // settings are kept in both cases.
    if (result >= 1) {
        emptyList(e);
        e.extras.buttonBaseImage.reset();
        e.extras.buttonBaseName.clear();
    }
    afterWait(e);
}

// Differs from btnwait in keeping the list and the base image whatever the result, so that the
// same buttons can be waited on again.
void cmdBtnwait2(Engine& e, bool) {
    std::int32_t& var = waitTarget(e, "btnwaitの第一引数は数字変数です。");
    var = tracedButtonWait(e, false, false);
    afterWait(e);
}

void cmdTextbtnwait(Engine& e, bool) {
    std::int32_t& var = waitTarget(e, "textbtnwaitの第一引数は数字変数です。");
    // As a text wait it keeps the text window on the screen, and ctrl skip or the automatic modes
    // can end it with 0.
    var = tracedButtonWait(e, true, false);
    afterWait(e);
}

void cmdSelectbtnwait(Engine& e, bool) {
    std::int32_t& var = waitTarget(e, "textbtnwaitの第一引数は数字変数です。");
    // As a selection it ends skip mode, ignores the automatic modes and does not turn the text
    // page; ctrl skip still ends it with 0.
    var = tracedButtonWait(e, true, true);
    afterWait(e);
}

void cmdTbtnwait(Engine& e, bool) {
    std::int32_t& var = waitTarget(e, "tbtnwaitの第一引数は数字変数です。");
    shell::trace(e, "wait", "link");
    const std::int32_t result = linkWait(e);
    traceResult(e, result);
    var = result;
    // The links serve for one wait: they are dropped whatever the result was, once linkWait has
    // read the chosen number from them.
    e.text.window.linkCount = 0;
    e.text.window.linkOpen = false;
    afterWait(e);
}

using script::CommandEntry;
using script::CommandGroup;
// existspbtn shares spbtn's handler and btntimer shares btntime's, so a change to either handler
// affects both names.
constexpr std::array kCommands{
    CommandEntry{"maskbtn", CommandGroup::RunOnly, cmdMaskbtn},
    CommandEntry{"btncancel", CommandGroup::RunOnly, cmdBtncancel},
    CommandEntry{"btndef", CommandGroup::RunOnly, cmdBtndef},
    CommandEntry{"btn", CommandGroup::RunOnly, cmdBtn},
    CommandEntry{"cselbtn", CommandGroup::RunOnly, cmdCselbtn},
    CommandEntry{"spbtn2", CommandGroup::RunOnly, cmdSpbtn2},
    CommandEntry{"spbtn", CommandGroup::RunOnly, cmdSpbtn},
    CommandEntry{"cellcheckspbtn", CommandGroup::RunOnly, cmdCellcheckspbtn},
    CommandEntry{"existspbtn", CommandGroup::RunOnly, cmdSpbtn},
    CommandEntry{"delbtn", CommandGroup::RunOnly, cmdDelbtn},
    CommandEntry{"exbtn_d", CommandGroup::RunOnly, cmdExbtnD},
    CommandEntry{"btnarea", CommandGroup::RunOnly, cmdBtnarea},
    CommandEntry{"btndown", CommandGroup::RunOnly, cmdBtndown},
    CommandEntry{"spclclk", CommandGroup::RunOnly, cmdSpclclk},
    CommandEntry{"getpageup", CommandGroup::RunOnly, cmdGetpageup},
    CommandEntry{"getcursor", CommandGroup::RunOnly, cmdGetcursor},
    CommandEntry{"getfunction", CommandGroup::RunOnly, cmdGetfunction},
    CommandEntry{"gettab", CommandGroup::RunOnly, cmdGettab},
    CommandEntry{"getenter", CommandGroup::RunOnly, cmdGetenter},
    CommandEntry{"escoutcursor", CommandGroup::RunOnly, cmdEscoutcursor},
    CommandEntry{"exbtn", CommandGroup::RunOnly, cmdExbtn},
    CommandEntry{"isdown", CommandGroup::RunOnly, cmdIsdown},
    CommandEntry{"btnwait", CommandGroup::RunOnly, cmdBtnwait},
    CommandEntry{"btntime", CommandGroup::RunOnly, cmdBtntime},
    CommandEntry{"btntimer", CommandGroup::RunOnly, cmdBtntime},
    CommandEntry{"btntime2", CommandGroup::RunOnly, cmdBtntime2},
    CommandEntry{"btnwait2", CommandGroup::RunOnly, cmdBtnwait2},
    CommandEntry{"getbtntimer", CommandGroup::RunOnly, cmdGetbtntimer},
    CommandEntry{"textbtnwait", CommandGroup::RunOnly, cmdTextbtnwait},
    CommandEntry{"selectbtnwait", CommandGroup::RunOnly, cmdSelectbtnwait},
    CommandEntry{"tbtnwait", CommandGroup::RunOnly, cmdTbtnwait},
    CommandEntry{"transbtn", CommandGroup::Both, cmdTransbtn},
    CommandEntry{"usewheel", CommandGroup::DefineOnly, cmdUsewheel},
    CommandEntry{"useescspc", CommandGroup::DefineOnly, cmdUseescspc},
    CommandEntry{"btnnowindowerase", CommandGroup::DefineOnly, cmdBtnnowindowerase},
};

// The link under the pointer: the last one whose cell strip holds it.
int hitLink(const Engine& e, int mx, int my) {
    const TextWindow& tw = e.text.window;
    VELK_ASSERT(tw.linkCount >= 0 && tw.linkCount <= kMaxLinks);
    for (int i = tw.linkCount - 1; i >= 0; --i) {
        const LinkArea& l = tw.links[static_cast<std::size_t>(i)];
        if (l.x <= mx && mx <= l.endX - 1 && l.y <= my && my <= l.y + tw.pitchY - 1) return i;
    }
    return -1;
}

// The underline's strip: one pixel high, two above the cell's bottom; the
// right end stays one pixel short of the link's end.
Rect underlineOf(const Engine& e, const LinkArea& l) {
    // With y = 50 and pitchY = 30 the line lies at 78; a link from 100 to endX = 148 is underlined
    // from 100 to 146.
    const int y = l.y + e.text.window.pitchY - 2;
    return Rect{l.x, y, l.endX - 2, y};
}

void restoreStrip(Engine& e, const picture::Surface& copy, const Rect& r) {
    const int w = r.right - r.left + 1;
    if (w <= 0) return;
    // The copy has the size of the screen, so source and target coordinates are the same; the
    // height of 1 matches underlineOf.
    picture::copyRect(e.screen.screenSurface, r.left, r.top, w, 1, copy, r.left, r.top);
    showAtOnce(e, r);
}

void drawUnderline(Engine& e, const Rect& r) {
    if (r.right < r.left) return;
    const auto& c = e.text.window.linkColor;  // R, G, B
    // Red goes into the lowest byte: R, G, B of 255, 128, 0 become 0x0080FF.
    const std::uint32_t colorRef = c[0] | (c[1] << 8) | (static_cast<std::uint32_t>(c[2]) << 16);
    // The strip's ends are inclusive and fillRect takes exclusive ones, hence the + 1 on both.
    e.screen.screenSurface.fillRect(r.left, r.top, r.right + 1, r.bottom + 1, colorRef);
    showAtOnce(e, r);
}

}  // namespace

std::int32_t linkWait(Engine& e) {
    // As in a button wait the player chooses here: skipping stops, so that
    // the first click on a link is not spent on ending it.
    input::stopSkipping(e);
    e.up.waitBegins(e, nullptr);
    input::dropClicks(e);
    const picture::Surface copy = e.screen.screenSurface;
    if (!e.shell.modeKanade) input::postPointerMove(e, e.input.mouseX, e.input.mouseY);
    int underlined = -1;
    PadFocus focus(e, "link");
    const TextWindow& tw = e.text.window;
    std::vector<FocusTarget> targets;
    for (int i = 0; i < tw.linkCount; ++i) {
        const LinkArea& l = tw.links[static_cast<std::size_t>(i)];
        // Its left end on the cell's top row: hitLink's first pixel of it.
        FocusTarget t{Rect{l.x, l.y, l.endX - 1, l.y + tw.pitchY - 1}, l.x, l.y, l.number, {}, true};
        t.reachable = hitLink(e, t.x, t.y) == i;
        targets.push_back(t);
    }
    for (;;) {
        if (input::restartRequested(e)) return 0;
        const WaitPass pass = waitPass(e, platform::PlayerWait::Button);
        e.up.serveRollback(e, save::WaitPlace::Button, -1);
        focus.move(targets, underlined);
        if (pass.is(MessageKind::MouseMove)) {
            const int hit = hitLink(e, e.input.mouseX, e.input.mouseY);
            if (hit != underlined) {
                const auto& links = e.text.window.links;
                if (underlined >= 0) restoreStrip(e, copy, underlineOf(e, links[static_cast<std::size_t>(underlined)]));
                if (hit >= 0) drawUnderline(e, underlineOf(e, links[static_cast<std::size_t>(hit)]));
                underlined = hit;
            }
        }
        if (input::takeLeftClick(e)) {
            return underlined >= 0 ? e.text.window.links[static_cast<std::size_t>(underlined)].number : 0;
        }
        if (input::takeRightClick(e)) {
            return code(ButtonCode::RightClick);
        }
        graphics::animateCells(e);
    }
}

// Also clears the flags btndef leaves alone, such as useWheel and keepTextWindow.
void resetButtonsBoot(Engine& e) { e.text.buttons = {}; }

std::span<const script::CommandEntry> buttonCommands() { return kCommands; }

}  // namespace velk::text
