// SPDX-License-Identifier: MIT
// The player's right click: hide the window until a click, the text log, a
// subroutine of the scenario, or nothing; and the commands that choose.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "engine/graphics/graphics.h"
#include "engine/save/save.h"
#include "engine/core/labels.h"
#include "engine/core/readers.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/args.h"
#include "engine/text/click_wait.h"
#include "engine/text/focus.h"
#include "engine/text/scene_link.h"
#include "engine/text/speech.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "engine/core/menu_resource.h"
#include "engine/sound/sound.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "engine/core/player_input.h"
#include "engine/text/selection.h"
#include "engine/text/wait_loop.h"

namespace velk::save {

namespace {


// Answers the player's right click and the systemcall command. Both enter through rightClickMenu,
// with a code below zero for the click, and the stored mode picks among a subroutine, the text
// log, the menu and hiding the window; the define commands near the end set that mode. The menus
// are loops that draw their rows, poll the input once per round, let the lit row follow the
// pointer and give up when a restart is requested. runMenu keeps a copy of the text layer, so that
// a menu left without loading or restarting can put the game's text back.
void showWindowChange(Engine& e, const graphics::Rect& area) {
    graphics::markWholeScreen(e);
    graphics::refreshScreen(e);
    text::playWindowEffect(e, area);
}

// What the window leaves behind: only its own rectangle after a plain right
// click, the whole screen when the menu of functions was drawn over it.
enum class HideFrom : std::uint8_t { Scene, Menu };

// The window leaves the screen until the player clicks (or holds Space or
// Escape); the click is taken and does not end the wait underneath.
void hideUntilClick(Engine& e, HideFrom from) {
    text::TextWindow& tw = e.text.window;
    const bool wasInComposition = tw.inComposition;
    tw.inComposition = false;
    // In saya mode the window's companions (sprites 0-9, bars) go with it.
    e.scene.run.windowErasedByPlayer = true;
    const graphics::Rect whole{0, 0, e.shell.screenWidth - 1, e.shell.screenHeight - 1};
    showWindowChange(e, from == HideFrom::Menu ? whole : text::windowEffectRect(e));
    // Clicks still pending, such as the one that led here, would otherwise end the loop in its
    // first round.
    input::dropClicks(e);
    for (;;) {
        if (input::restartRequested(e)) break;
        text::waitPass(e, platform::PlayerWait::Click);
        if (input::leftClickPending(e) || input::rightClickPending(e)) break;
        if (input::takeWindowToggle(e)) break;  // the pad's X brings it back
        if (input::keyHeld(e, platform::KeySpace) || input::keyHeld(e, platform::KeyEscape)) break;
        graphics::animateCells(e);
    }
    // Waiting for the release and dropping the clicks again keeps the input that brought the
    // window back from also answering the wait that was running before.
    text::waitForRelease(e, {platform::KeySpace, platform::KeyEscape});
    input::dropClicks(e);
    // Both flags are set back before the repaint, because the window draws itself only while it is
    // in the composition.
    tw.inComposition = wasInComposition;
    e.scene.run.windowErasedByPlayer = false;
    showWindowChange(e, text::windowEffectRect(e));
}

void rightGosub(Engine& e) {
    static constexpr std::string_view kOverflow = "rgosub処理のせいでスタックが溢れました。";
    e.text.waits.jumped = true;
    if (e.script.callStack.depth >= script::kCallStackSize) shell::reportErrorf(e, "スタックエラー", kOverflow);
    // The current read position is pushed before the jump, so it becomes the place the subroutine
    // returns to.
    script::pushSubroutine(e, e.script.buffer.position, kOverflow);
    text::jumpTo(e, e.save.rightGosubLabel);
}

}  // namespace

namespace {

// A held arrow key moves every 125 ms, as in the selections.
constexpr std::uint32_t kArrowRepeatMs = 125;

void menuSound(Engine& e, text::MenuVoice voice) {
    const std::string& name = e.text.choiceSettings.menuVoice(voice);
    if (!name.empty()) sound::playSystemSound(e, name, false);
}

std::uint32_t textColour(const Engine& e) {
    // The first component goes into the highest byte: 255, 128, 0 becomes 0xFF8000.
    const auto& c = e.text.window.textColor;
    return static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
}

void drawAt(Engine& e, const std::string& text, int x, int y, std::uint32_t colour) {
    int column = -x;
    int row = -y;
    text::drawChoice(e, text, column, row, colour);
}

// Digits and spaces of ASCII text in their full-width forms (cp932).
std::string fullWidth(std::string_view ascii) {
    // Each digit takes two bytes here, so '7' is found at offset 14. Characters already in cp932
    // pass through unchanged, because their second byte is 0x40 or higher and cannot look like an
    // ASCII digit or space.
    static const std::string digits = platform::sj("０１２３４５６７８９");
    static const std::string space = platform::sj("　");
    std::string out;
    for (char c : ascii) {
        if (c >= '0' && c <= '9')
            out += digits.substr(static_cast<std::size_t>(c - '0') * 2, 2);
        else if (c == ' ')
            out += space;
        else
            out += c;
    }
    return out;
}

struct SlotLabel {
    std::string text;
    bool used = false;
};

// Builds one row: the slot word, the number, then the date of the save file or a line of dashes.
// The padding gives the rows an equal byte length as long as numbers have at most two digits, and
// slotMenu depends on that when it measures only the first row.
SlotLabel slotLabel(Engine& e, int n) {
    SaveState& s = e.save;
    SlotLabel l;
    l.text = s.slotWord;
    if (s.slotCount > 9 && n <= 9) l.text += platform::sj("　");
    l.text += fullWidth(std::to_string(n)) + platform::sj("　");
    if (auto t = platform::fileModifiedLocalTime(playerFile(e, slotFileName(n)))) {
        l.text += fullWidth(shell::formatMessage(platform::sj("%2d月%2d日%2d時%02d分"), t->month, t->day, t->hour,
                                                 t->minute));
        l.used = true;
    } else {
        l.text += platform::sj("－－－－－－－－－－－－");
    }
    return l;
}

// Up or Down held: the pointer goes to the next slot or answer.
bool arrowHeld(Engine& e, platform::Key key, std::uint32_t& last) {
    // The unsigned difference below stays right when the tick counter wraps. `last` moves on only
    // when a step is accepted, and the callers share it between the arrow keys, so changing keys
    // does not beat the repeat interval.
    const std::uint32_t now = shell::ticks(e);
    if (!input::keyHeld(e, key) || now - last < kArrowRepeatMs) return false;
    last = now;
    return true;
}

// A right click or Escape leaves the menu. Waiting for Escape to be released stops one press from
// also cancelling the page that comes next.
bool cancelled(Engine& e) {
    if (!input::rightClickPending(e) && !input::keyHeld(e, platform::KeyEscape)) return false;
    text::waitForRelease(e, {platform::KeyEscape});
    input::dropRightClick(e);
    return true;
}

// One round of a menu's loop: false when a restart request ends the menu.
bool nextRound(Engine& e) {
    if (input::restartRequested(e)) return false;
    text::waitPass(e, platform::PlayerWait::Select);
    return true;
}

// Takes the click even when the pointer is on nothing: the callers test `lit` afterwards, so a
// click beside the rows is used up and cannot choose a row in a later round.
bool chosen(Engine& e) {
    if (input::takeLeftClick(e)) {
        return true;
    }
    return false;
}

}  // namespace

// Returns the chosen slot counted from 0, or -1 when the player cancels or a restart comes; `name`
// is filled in only on a choice. Labels are read once at the start, so the rows do not follow
// changes to the save files while the menu is open.
int slotMenu(Engine& e, bool saving, std::string& name) {
    SaveState& s = e.save;
    const text::ChoiceSettings& cs = e.text.choiceSettings;
    const text::MenuWindow& mw = cs.menuWindow;
    const int W = e.shell.screenWidth, H = e.shell.screenHeight;
    const int count = s.slotCount;
    menuSound(e, text::MenuVoice::Open);
    const std::string& title = saving ? s.saveTitle : s.loadTitle;
    // A character is two bytes and one pitch wide, so bytes * pitchX / 4 is half the text's width:
    // 8 bytes at pitch 26 give 52 of 104 pixels.
    drawAt(e, title, std::max(W / 2 - static_cast<int>(title.size()) * mw.pitchX / 4, 1),
           std::max(H / 2 - (count / 2 + 1) * mw.pitchY, 1), textColour(e));
    std::vector<SlotLabel> labels;
    for (int n = 1; n <= count; ++n) labels.push_back(slotLabel(e, n));
    const int x = std::max(W / 2 - static_cast<int>(labels[0].text.size()) * mw.pitchX / 4, 1);
    const int y0 = std::max(H / 2 - (count / 2 - 1) * mw.pitchY, 1);
    const int width = static_cast<int>(labels[0].text.size()) * mw.pitchX / 2;
    auto colourOf = [&](int k) { return labels[static_cast<std::size_t>(k)].used ? cs.menuOff : cs.menuThird; };
    auto draw = [&](int k, std::uint32_t colour) {
        if (k >= 0) drawAt(e, labels[static_cast<std::size_t>(k)].text, x, y0 + k * mw.pitchY, colour);
    };
    for (int k = 0; k < count; ++k) draw(k, colourOf(k));
    auto slotAt = [&](int mx, int my) {
        // Points above the first row are turned away before the division, which rounds toward zero
        // and would count the nearest of them as row 0. With y0 150 and pitch 30, a pointer at y
        // 215 is in row 2 (65 / 30).
        if (mx < x || mx >= x + width || my < y0) return -1;
        const int k = (my - y0) / mw.pitchY;
        return k < count ? k : -1;
    };
    input::dropClicks(e);
    text::say(e, title);
    shell::trace(e, "wait", "slots");
    int lit = -1;
    // Starting one repeat interval in the past lets the first arrow press act at once.
    std::uint32_t lastArrow = shell::ticks(e) - kArrowRepeatMs;
    text::PadFocus focus(e, "slot");
    std::vector<text::FocusTarget> targets;
    for (int k = 0; k < count; ++k) {
        const int top = y0 + k * mw.pitchY;
        targets.push_back({{x, top, x + width - 1, top + mw.pitchY - 1}, x, top, k + 1, {}, true});
    }
    while (nextRound(e)) {
        focus.move(targets, lit);
        if (arrowHeld(e, platform::KeyUp, lastArrow)) {
            // Arrows move only the pointer; the row lights up when the pointer's position is
            // looked up below, so mouse and keys share one path. Up from the first row, or with
            // nothing lit, goes to the last.
            const int k = lit <= 0 ? count - 1 : lit - 1;
            input::postPointerMove(e, x, y0 + k * mw.pitchY);
        } else if (arrowHeld(e, platform::KeyDown, lastArrow)) {
            const int k = lit < 0 || lit + 1 >= count ? 0 : lit + 1;
            input::postPointerMove(e, x, y0 + k * mw.pitchY);
        }
        const int k = slotAt(e.input.mouseX, e.input.mouseY);
        if (k != lit) {
            if (k >= 0) {
                menuSound(e, text::MenuVoice::Move);
                text::hush(e);
                text::say(e, labels[static_cast<std::size_t>(k)].text);
            }
            // `lit` may be -1 here. draw ignores that, but colourOf runs first and would index the
            // labels with it, hence the max.
            draw(lit, colourOf(std::max(lit, 0)));
            draw(k, cs.menuOn);
            lit = k;
        }
        if (chosen(e) && lit >= 0) {
            // An empty slot can be saved to but not loaded; it gets the refusing sound and the
            // menu stays open.
            if (saving || labels[static_cast<std::size_t>(lit)].used) {
                menuSound(e, text::MenuVoice::Decide);
                draw(lit, colourOf(lit));
                // A digit takes two bytes, and with more than 9 slots the number fills two places:
                // for slot 3 of 12 the name is the slot word, a full-width blank and ３.
                const std::size_t numberBytes = count > 9 ? 4 : 2;
                name = labels[static_cast<std::size_t>(lit)].text.substr(0, s.slotWord.size() + numberBytes);
                return lit;
            }
            menuSound(e, text::MenuVoice::Refused);
        }
        if (cancelled(e)) {
            if (!cs.menuVoice(text::MenuVoice::Cancel).empty()) draw(lit, colourOf(std::max(lit, 0)));
            menuSound(e, text::MenuVoice::Cancel);
            return -1;
        }
    }
    return -1;
}

// Returns 1 for yes, 0 for no and -1 when cancelled or on a restart, so callers must compare with
// 1 rather than test for nonzero.
int yesNoBox(Engine& e, const std::string& message) {
    const text::ChoiceSettings& cs = e.text.choiceSettings;
    const text::MenuWindow& mw = cs.menuWindow;
    text::TextWindow& tw = e.text.window;
    const int W = e.shell.screenWidth, H = e.shell.screenHeight;
    input::stopSkipping(e);
    tw.shown = tw.inComposition = true;
    menuSound(e, text::MenuVoice::Open);
    drawAt(e, message, std::max(W / 2 - static_cast<int>(message.size()) * mw.pitchX / 4, 1), H / 2 - mw.pitchY,
           textColour(e));
    const std::string answers[2] = {platform::sj("いいえ"), platform::sj("はい　")};
    // Yes stands to the left although it is answer 1: with width 640 and pitch 26 it starts at 216
    // and no at 372. Each answer is three characters long, which is why はい has a blank behind it
    // and the hit test spans 3 * pitchX.
    const int ax[2] = {W / 2 + 2 * mw.pitchX, W / 2 - 4 * mw.pitchX};  // by answer: 0 いいえ, 1 はい
    const int ay = H / 2 + mw.pitchY;
    auto draw = [&](int a, std::uint32_t colour) {
        if (a >= 0) drawAt(e, answers[a], ax[a], ay, colour);
    };
    draw(1, cs.menuOff);
    draw(0, cs.menuOff);
    auto answerAt = [&](int mx, int my) {
        if (my < ay || my >= ay + tw.pitchY) return -1;
        for (int a = 0; a < 2; ++a)
            if (mx >= ax[a] && mx < ax[a] + 3 * mw.pitchX) return a;
        return -1;
    };
    input::dropClicks(e);
    text::say(e, message);
    shell::trace(e, "wait", "confirm");
    int lit = -1;
    std::uint32_t lastArrow = shell::ticks(e) - kArrowRepeatMs;
    text::PadFocus focus(e, "answer");
    // By answer, as `lit` counts them: 0 いいえ, 1 はい.
    const std::array<text::FocusTarget, 2> targets{{
        {{ax[0], ay, ax[0] + 3 * mw.pitchX - 1, ay + tw.pitchY - 1}, ax[0], ay, 0, "no", true},
        {{ax[1], ay, ax[1] + 3 * mw.pitchX - 1, ay + tw.pitchY - 1}, ax[1], ay, 1, "yes", true},
    }};
    while (nextRound(e)) {
        focus.move(targets, lit);
        const bool toYes = arrowHeld(e, platform::KeyLeft, lastArrow) || arrowHeld(e, platform::KeyUp, lastArrow);
        const bool toNo = !toYes && (arrowHeld(e, platform::KeyRight, lastArrow) || arrowHeld(e, platform::KeyDown, lastArrow));
        if (toYes || toNo) {
            // With nothing lit the arrow's side decides; otherwise an arrow in either direction
            // goes to the other answer, 1 - lit.
            const int target = lit < 0 ? (toYes ? 1 : 0) : 1 - lit;
            input::postPointerMove(e, ax[target], ay);
        }
        const int a = answerAt(e.input.mouseX, e.input.mouseY);
        if (a != lit) {
            if (a >= 0) {
                menuSound(e, text::MenuVoice::Move);
                text::hush(e);
                text::say(e, answers[a]);
            }
            draw(lit, cs.menuOff);
            draw(a, cs.menuOn);
            lit = a;
        }
        if (chosen(e) && lit >= 0) {
            menuSound(e, lit == 1 ? text::MenuVoice::Yes : text::MenuVoice::No);
            text::hush(e);
            draw(lit, cs.menuOff);
            shell::trace(e, "answer", lit == 1 ? "yes" : "no");
            return lit;
        }
        if (cancelled(e)) {
            if (!cs.menuVoice(text::MenuVoice::Cancel).empty()) draw(lit, cs.menuOff);
            menuSound(e, text::MenuVoice::Cancel);
            return -1;
        }
    }
    return -1;
}

namespace {

// Only raises the request: the menu loops see it through restartRequested and end, and
// cmdSystemcall takes it after the menu has returned.
void requestRestart(Engine& e) {
    sound::stopAllSounds(e);
    input::requestRestart(e);
}

// The menu of functions (mode 1), or one function asked for by systemcall.
// The text layer as the menu found it, put back when the menu leaves the
// game where it was.
class KeptText {
public:
    explicit KeptText(Engine& e) : e_(e), layer_(e.text.layer), coverage_(e.text.coverage) {}
    void restore() {
        e_.text.layer = layer_;
        e_.text.coverage = coverage_;
    }

private:
    Engine& e_;
    // Values, not references: they must keep the old picture while the menus clear and redraw the
    // live layer. restore copies from them, so it can be called more than once.
    const picture::Surface layer_;
    const text::CoverageMap coverage_;
};

// Load and save: a slot, then the question; "no" asks for a slot again.
void saveOrLoad(Engine& e, bool saving, KeptText& kept) {
    text::ChoiceSettings& cs = e.text.choiceSettings;
    text::clearTextLayers(e);
    for (;;) {
        std::string name;
        cs.menuBackgroundDrawn = false;
        const int slot = slotMenu(e, saving, name);
        if (slot < 0) {
            kept.restore();
            return;
        }
        cs.menuBackgroundDrawn = false;
        const char* question = saving ? "%sにセーブします。よろしいですか？" : "%sをロードします。よろしいですか？";
        // Only 1 goes ahead. A no and a cancel both fall through to a fresh list of slots, while a
        // restart leaves just after this block.
        if (yesNoBox(e, shell::formatMessage(platform::sj(question), name)) == 1) {
            if (saving) {
                // The menu counts slots from 0, the save files from 1: row 2 is save 3.
                saveGame(e, slot + 1);
                kept.restore();
            } else {
                // After a load the kept text belongs to the game that was left, so it is not put
                // back.
                loadGame(e, slot + 1);
                e.text.waits.loaded = true;
            }
            return;
        }
        if (input::restartRequested(e)) return;
        cs.menuBackgroundDrawn = false;
        text::clearTextLayers(e);
    }
}

// The function the player picks from the right-click menu's list; nothing
// when the list was left or a restart came.
std::optional<int> pickFunction(Engine& e, KeptText& kept) {
    const SaveState& s = e.save;
    text::clearTextLayers(e);
    std::vector<std::string> captions;
    for (const RightMenuItem& item : s.rightMenu) captions.push_back(item.caption);
    const int k = text::runChoice(e, captions, 0, 0);
    // Tested before the index, so that a restart leaves without putting the old text back.
    if (input::restartRequested(e)) return std::nullopt;
    if (k < 0 || static_cast<std::size_t>(k) >= s.rightMenu.size()) {
        kept.restore();
        return std::nullopt;
    }
    return s.rightMenu[static_cast<std::size_t>(k)].code;
}

// Runs menu function `code`, or, for a right click (code < 0), the menu's
// list until the player has picked one that leaves it.
void runMenu(Engine& e, int code) {
    text::ChoiceSettings& cs = e.text.choiceSettings;
    text::TextWindow& tw = e.text.window;
    const bool rightClick = code < 0;
    // Taken once, before the list is first drawn, so it still holds the game's text after the
    // player has been to the reset question and back.
    KeptText kept(e);
    for (;;) {
        cs.menuBackgroundDrawn = false;
        tw.shown = false;
        int function = code;
        if (rightClick) {
            const std::optional<int> picked = pickFunction(e, kept);
            if (!picked) return;
            function = *picked;
        }
        switch (static_cast<MenuFunction>(function)) {
            case MenuFunction::Lookback:
                // Only the right-click list has cleared the text by now; a systemcall arrives here
                // with the layer untouched.
                if (rightClick) kept.restore();
                graphics::markWholeScreen(e);
                graphics::refreshScreen(e);
                text::showTextLog(e);
                return;
            case MenuFunction::WindowErase:
                if (rightClick) kept.restore();
                if (tw.shown) hideUntilClick(e, HideFrom::Menu);
                return;
            case MenuFunction::Load:
            case MenuFunction::Save:
                saveOrLoad(e, function == static_cast<int>(MenuFunction::Save), kept);
                return;
            case MenuFunction::Reset:
                text::clearTextLayers(e);
                cs.menuBackgroundDrawn = false;
                if (yesNoBox(e, platform::sj("終了します。よろしいですか？")) == 1) {
                    requestRestart(e);
                    return;
                }
                // A no that came from the list goes round to the list again. A systemcall has no
                // list to return to, so the text is put back and the menu ends.
                if (!rightClick || input::restartRequested(e)) {
                    kept.restore();
                    return;
                }
                continue;
            case MenuFunction::Skip: {
                platform::Message m;
                m.kind = platform::MessageKind::Command;
                m.value = resources::kMenuSkip;
                e.backend->postMessage(m);
                kept.restore();
                return;
            }
            case MenuFunction::SaveDialog:
            case MenuFunction::LoadDialog:
                // The desktop's save and load dialogs showed an empty list
                // and did nothing; the slot menus do the work here.
                return;
            case MenuFunction::ResetDialog:
                if (shell::askYesNo(e, "タイトルに戻ります。よろしいですか？", "タイトルに戻る")) requestRestart(e);
                return;
            default:
                text::clearTextPage(e);
                tw.shown = tw.inComposition = false;
                return;
        }
    }
}

}  // namespace

void rightClickMenu(Engine& e, int code) {
    SaveState& s = e.save;
    bool& active = e.text.choiceSettings.menuActive;
    const bool rightClick = code < 0;
    // A systemcall with a function code passes this test: the mode and the wait's permission hold
    // back only the click.
    if (rightClick && (s.rightClickMode == RightClickMode::Nothing || !e.text.waits.rightClickAllowed)) return;
    // The menus run wait passes of their own, so a second call could come while one is open; it is
    // turned away.
    if (active) return;
    // Over when the menu returns, and when the way back leaves it (for a
    // page of the text log it opened).
    struct Active {
        bool& flag;
        explicit Active(bool& f) : flag(f) { flag = true; }
        ~Active() { flag = false; }
        Active(const Active&) = delete;
        Active& operator=(const Active&) = delete;
    } const running(active);
    if (s.rightClickMode == RightClickMode::Gosub) {
        if (rightClick) rightGosub(e);
    } else if (s.rightClickMode == RightClickMode::TextLog) {
        text::showTextLog(e);
    } else if (s.rightClickMode == RightClickMode::Menu || !rightClick) {
        runMenu(e, code);
        graphics::markWholeScreen(e);
        graphics::refreshScreen(e);
        text::showAtOnce(e, {0, 0, e.shell.screenWidth - 1, e.shell.screenHeight - 1});
    } else if (s.rightClickMode == RightClickMode::Hide && e.text.window.shown) {
        hideUntilClick(e, HideFrom::Scene);
    }
}

// Hides the window in each mode except Nothing, whatever a right click would do in that mode, and
// does nothing while a menu is open or the window is not shown.
void hideWindowForPad(Engine& e) {
    const SaveState& s = e.save;
    if (s.rightClickMode == RightClickMode::Nothing || !e.text.waits.rightClickAllowed) return;
    if (e.text.choiceSettings.menuActive || !e.text.window.shown) return;
    hideUntilClick(e, HideFrom::Scene);
}

namespace {

void cmdRoff(Engine& e, bool) { e.save.rightClickMode = RightClickMode::Nothing; }
void cmdRlookback(Engine& e, bool) { e.save.rightClickMode = RightClickMode::TextLog; }

void cmdRgosub(Engine& e, bool) {
    e.save.rightGosubLabel = script::readLabel(e);
    e.save.rightClickMode = RightClickMode::Gosub;
}

// rmenu keywords and their function codes.
int rmenuCode(std::string_view word) {
    using enum MenuFunction;
    static constexpr std::pair<std::string_view, MenuFunction> kCodes[] = {
        {"lookback", Lookback}, {"windowerase", WindowErase}, {"load", Load},           {"save", Save},
        {"reset", Reset},       {"skip", Skip},               {"lookback2", Lookback2}, {"resetdlg", ResetDialog},
    };
    for (const auto& [name, code] : kCodes)
        if (name == word) return static_cast<int>(code);
    return -1;
}

void cmdRmenu(Engine& e, bool) {
    std::vector<RightMenuItem> items;
    for (;;) {
        RightMenuItem item;
        item.caption = script::readString(e);
        script::expectComma(e);
        script::Token word;
        script::readToken(e, word);
        item.code = rmenuCode(word.view());
        if (item.code < 0) shell::reportErrorf(e, "エラー", "rmenu命令へのパラメータが間違っています。");
        // Items beyond the limit are still parsed but dropped, so that reading ends behind the
        // whole command.
        if (items.size() < static_cast<std::size_t>(kMaxRightMenuItems)) items.push_back(std::move(item));
        if (script::skipBlanks(e) != ',') break;
        script::expectComma(e);
    }
    e.save.rightMenu = std::move(items);
    e.save.rightClickMode = RightClickMode::Menu;
}

void cmdSystemcall(Engine& e, bool) {
    script::Token word;
    script::readToken(e, word);
    const std::string_view w = word.view();
    input::dropLeftClick(e);
    using enum MenuFunction;
    static constexpr std::pair<std::string_view, MenuFunction> kCodes[] = {
        {"lookback", Lookback}, {"windowerase", WindowErase}, {"load", Load},  {"save", Save},
        {"reset", Reset},       {"skip", Skip},               {"loaddlg", LoadDialog}, {"resetdlg", ResetDialog},
    };
    // -2 stands for no menu function to run, -1 for the same path as a right click, and other
    // values are those of the enum. automode leaves it at -2, so the error test has to name that
    // word itself.
    int code = -2;
    if (w == "rmenu") code = -1;
    if (w == "automode") input::startAutoMode(e);
    if (w == "savedlg") {
        // A text may follow; the dialog never shows it.
        if (script::skipBlanks(e) == ',') {
            script::expectComma(e);
            script::readString(e);
        }
        code = static_cast<int>(MenuFunction::SaveDialog);
    }
    for (const auto& [name, c] : kCodes)
        if (name == w) code = static_cast<int>(c);
    if (code == -2 && w != "automode") shell::reportErrorf(e, "エラー", "systemcall命令へのパラメータが間違っています。");
    if (code != -2) rightClickMenu(e, code);
    // The restart is carried out here, once the menu has returned and its guard has cleared the
    // active flag, rather than from inside a menu loop.
    if (input::takeRestartRequest(e)) {
        shell::startScenario(e);
    }
    // saveOrLoad raises this flag after a load; it does not outlive the command.
    e.text.waits.loaded = false;
}

using script::CommandEntry;
using script::CommandGroup;
constexpr std::array kCommands{
    CommandEntry{"systemcall", CommandGroup::RunOnly, cmdSystemcall},
    CommandEntry{"roff", CommandGroup::DefineOnly, cmdRoff},
    CommandEntry{"rlookback", CommandGroup::DefineOnly, cmdRlookback},
    CommandEntry{"rgosub", CommandGroup::DefineOnly, cmdRgosub},
    CommandEntry{"rmenu", CommandGroup::DefineOnly, cmdRmenu},
};

}  // namespace

std::span<const script::CommandEntry> rightMenuCommands() { return kCommands; }

}  // namespace velk::save
