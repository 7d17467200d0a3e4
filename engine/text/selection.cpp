// SPDX-License-Identifier: MIT
// Choice menus and their commands.
#include "engine/text/selection.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/graphics/scene.h"
#include "engine/core/labels.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/variables.h"
#include "engine/core/menu_bar.h"
#include "engine/core/args.h"
#include "engine/text/click_wait.h"
#include "engine/text/focus.h"
#include "engine/text/line_break.h"
#include "engine/text/scene_link.h"
#include "engine/text/speech.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "engine/text/wait_loop.h"
#include "platform/encoding.h"
#include "engine/sound/sound.h"
#include "engine/core/player_input.h"
#include "engine/core/rollback_state.h"

namespace velk::text {

namespace {

// A held arrow key moves the highlight every 125 ms: eight choices a second,
// slow enough to stop on the one wanted.
constexpr std::uint32_t kArrowRepeatMs = 125;

// Draws a list of choices, lets the player light and pick one, and provides the script commands
// built on it. The commands read their list into e.text.choices, runChoice gives it to a
// ChoiceRun, and the index that comes back turns into a jump, a subroutine call or a number. Arrow
// keys and the pad only post pointer moves; the choice lights when the mouse-move message arrives.
// choiceSettings.menuActive decides throughout between rows on a tinted screen and lines in the
// text window. After a run, ask selectionTakenOver before using the index.
GlyphStyle choiceStyle(const Engine& e, std::uint32_t color) {
    if (!e.text.choiceSettings.menuActive) return windowStyle(e, color);
    return glyphStyleOf(e.text.choiceSettings.menuWindow, e.text.window.faceInUse, color);
}

// Rect edges are inclusive: a 640 by 480 surface gives 0, 0, 639, 479.
Rect wholeScreen(const Engine& e) {
    return Rect{0, 0, e.screen.screenSurface.width - 1, e.screen.screenSurface.height - 1};
}

// The window is kept out of the composition while the screen is refreshed, and put back at the
// end.
void drawMenuBackground(Engine& e) {
    e.text.window.inComposition = false;
    graphics::refreshScreen(e);
    tintRect(e, 0, 0, e.screen.screenSurface.width - 1, e.screen.screenSurface.height - 1, e.screen.screenSurface);
    // Taken after the tint and before any choice is drawn, so that restoreCell can wipe a choice
    // by copying from it.
    e.text.menuBackdrop = e.screen.screenSurface;
    showAtOnce(e, wholeScreen(e));
    e.text.window.inComposition = true;
}

// Takes the cell back to what lies under the text before a choice is drawn
// over it again.
void restoreCell(Engine& e, int x, int y, int w, int h) {
    if (e.text.choiceSettings.menuActive) {
        picture::copyRect(e.screen.screenSurface, x, y, w, h, e.text.menuBackdrop, x, y);
        return;
    }
    // Text mode has no saved picture. The cell's coverage and colour are zeroed in the text layer
    // and the screen is composed anew there. The limits matter because a cell may overhang the
    // layer.
    for (int py = std::max(y, 0); py < std::min(y + h, e.text.coverage.height); ++py)
        for (int px = std::max(x, 0); px < std::min(x + w, e.text.coverage.width); ++px) {
            e.text.coverage.at(px, py) = 0;
            std::uint8_t* l = e.text.layer.pixel(px, py);
            l[0] = l[1] = l[2] = 0;
        }
    graphics::refreshScreen(e, Rect{x, y, x + w - 1, y + h - 1});
}

// Text mode finds its choices by lines and widest, menu mode by left, right, half and pitchY; in
// menu mode lines stays empty. widest counts columns, left and right are pixels.
struct Layout {
    bool menu = false;
    int column = 0;
    std::vector<int> lines;  // the row each choice starts at, and the row after the last
    int widest = 0;
    int left = 0;
    int right = 0;
    int half = 0;
    int pitchY = 0;
};

// Row `half` starts at the middle of the screen. With height 480, five choices and a pitch of 30,
// half is 2, so row 0 starts at 180 and row 4 at 300. k may equal the number of choices: that is
// the bottom of the last row.
int menuRowTop(const Engine& e, const Layout& l, int k) {
    return e.screen.screenSurface.height / 2 - (l.half - k) * l.pitchY;
}

// Answers -1 when the point is on no choice. Bands share their borders: a row's bottom belongs to
// the next one, so no point fits two choices.
int choiceAt(const Engine& e, const Layout& l, int count, int mx, int my) {
    const TextWindow& t = e.text.window;
    for (int k = 0; k < count; ++k) {
        if (l.menu) {
            if (mx >= l.left && mx < l.right && my >= menuRowTop(e, l, k) && my < menuRowTop(e, l, k + 1)) return k;
            continue;
        }
        const auto ks = static_cast<std::size_t>(k);
        // The left edge is outside and the right edge inside. With origin 10, column 0, pitch 20
        // and widest 5, x from 11 to 110 hits. The points posted by the arrow keys and the pad are
        // therefore one pixel right of the edge.
        if (t.originX + l.column * t.pitchX < mx && mx <= t.originX + (l.column + l.widest) * t.pitchX &&
            t.originY + l.lines[ks] * t.pitchY <= my && my < t.originY + l.lines[ks + 1] * t.pitchY)
            return k;
    }
    return -1;
}

void drawOne(Engine& e, const Layout& l, std::span<const std::string> texts, int k, std::uint32_t color) {
    // -1 stands for no choice, so callers can pass the old and the new highlight without testing
    // them.
    if (k < 0) return;
    if (l.menu) {
        // Negated pixels tell drawChoice that these are screen positions and not a column and row:
        // left 180 and top 240 go as -180 and -240.
        int x = -l.left;
        int y = -menuRowTop(e, l, k);
        drawChoice(e, texts[static_cast<std::size_t>(k)], x, y, color);
        return;
    }
    // Copies, because drawChoice advances the column and row it is given and the layout must not
    // move.
    int c = l.column;
    int r = l.lines[static_cast<std::size_t>(k)];
    drawChoice(e, texts[static_cast<std::size_t>(k)], c, r, color);
}

// --- commands ---

void readChoices(Engine& e, bool withLabels) {
    // A choice with an empty text is read to its end but not stored, so indices count only what is
    // shown: of "A", "" and "B", B has index 1. Text and label are stored together and share that
    // index.
    ChoiceList& l = e.text.choices;
    l.count = 0;
    for (;;) {
        std::string text = script::readString(e);
        std::string label;
        if (withLabels) {
            script::expectComma(e);
            script::skipBlanksAndLines(e);
            label = script::readLabel(e);
        }
        if (!text.empty()) {
            // Tested before the store, since the arrays have a fixed size. Empty texts do not
            // count towards the limit.
            if (l.count == kMaxChoices) shell::reportErrorf(e, "エラー", "選択肢が多すぎます。一つの命令に50個までです。");
            l.texts[static_cast<std::size_t>(l.count)] = std::move(text);
            l.labels[static_cast<std::size_t>(l.count)] = std::move(label);
            ++l.count;
        }
        if (script::skipBlanks(e) != ',') break;
        // Only after a comma may the list go on over line ends. Otherwise the position stays right
        // behind the last choice, where the scenario continues.
        ++e.script.buffer.position;
        script::skipBlanksAndLines(e);
    }
}

// After the selection loop: true when a jump, a restart or a load took over
// and the command has nothing more to do.
bool selectionTakenOver(Engine& e) {
    // jumped is left set here and cleared when the next run starts. The restart request and the
    // loaded flag are used up by asking, so one request is not acted on twice.
    if (e.text.waits.jumped) return true;
    if (input::takeRestartRequest(e)) {
        shell::startScenario(e);
        return true;
    }
    return std::exchange(e.text.waits.loaded, false);
}

// The array may still hold texts of an earlier, longer list; the span ends at count to leave them
// out.
int runChoiceList(Engine& e) {
    return runChoice(e, std::span(e.text.choices.texts.data(), static_cast<std::size_t>(e.text.choices.count)),
                     e.text.window.column, e.text.window.row);
}

// The choice of a scenario selection, or -1 when nothing more is to be done
// (also when nothing was shown: the scenario goes on after the command).
int chooseFromList(Engine& e) {
    // The index is kept back until the takeover is ruled out: a run ended by a restart returns 0,
    // which looks like the first choice.
    int chosen = runChoiceList(e);
    return selectionTakenOver(e) ? -1 : chosen;
}

void pageAfterChoice(Engine& e) {
    clearTextPage(e);
    logPageBreak(e);
}

void cmdSelect(Engine& e, bool) {
    readChoices(e, true);
    int k = chooseFromList(e);
    if (k < 0) return;
    pageAfterChoice(e);
    jumpTo(e, e.text.choices.labels[static_cast<std::size_t>(k)]);
}

void cmdSelgosub(Engine& e, bool) {
    static constexpr std::string_view kOverflow = "gosub文のせいでスタックが溢れました。";
    readChoices(e, true);
    int k = chooseFromList(e);
    if (k < 0) return;
    pageAfterChoice(e);
    if (e.script.callStack.depth >= script::kCallStackSize) shell::reportErrorf(e, "スタックエラー", kOverflow);
    // The position is just past the list, so that is where the subroutine comes back to.
    script::pushSubroutine(e, e.script.buffer.position, kOverflow);
    jumpTo(e, e.text.choices.labels[static_cast<std::size_t>(k)]);
}

void cmdSelnum(Engine& e, bool) {
    std::int32_t& var = readNumVarArg(e, "selnumの第一引数は数値変数です。");
    script::expectComma(e);
    script::skipBlanksAndLines(e);
    readChoices(e, false);
    int chosen = runChoiceList(e);
    pageAfterChoice(e);
    // The variable keeps its value when something took over or nothing was shown. Choices are
    // numbered from 0.
    if (!selectionTakenOver(e) && chosen >= 0) var = chosen;
}

// Runs no selection itself. It keeps the texts and their count, prepares the screen and goes to
// the label customsel; the script's routine there can ask getcselnum for the count and leave
// through cselgoto.
void cmdCsel(Engine& e, bool) {
    readChoices(e, true);
    e.text.choices.customCount = e.text.choices.count;
    for (int i = 0; i < e.text.choices.count; ++i)
        e.text.choices.customTexts[static_cast<std::size_t>(i)] = e.text.choices.texts[static_cast<std::size_t>(i)];
    input::stopSkipAndAuto(e);
    // The custom selection's routine is no place for a save point.
    e.save.savingAllowed = false;
    e.text.window.inComposition = true;
    graphics::refreshScreen(e);
    showAtOnce(e, wholeScreen(e));
    script::findLabel(e, "customsel");
}

void cmdCselgoto(Engine& e, bool) {
    std::int32_t n = script::readNumber(e);
    // Numbers run from 0: with three choices 0 to 2 are accepted. The test must come before the
    // number is used as an index.
    if (n < 0 || n >= e.text.choices.customCount) shell::reportErrorf(e, "エラー", "cselgotoの番号%dの選択肢はありません。", n);
    clearTextPage(e);
    logPageBreak(e);
    jumpTo(e, e.text.choices.labels[static_cast<std::size_t>(n)]);
}

void cmdGetcselnum(Engine& e, bool) {
    readNumVarArg(e, "getcselnumの第一引数は数字変数です。") = e.text.choices.customCount;
}

// A "#rrggbb" colour, else the command's own message.
std::uint32_t readChoiceColor(Engine& e, std::string_view messageUtf8) {
    const std::uint8_t b = script::skipBlanks(e);
    // A bare word is a colour only as a string alias; anything else (ffffff
    // without its #, a colour's name) is this command's wrong parameter, not
    // a missing string.
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_') {
        script::Token word;
        script::readToken(e, word);
        const std::string* alias = script::findStrAlias(e, word.view());
        // The empty test protects the look at the first character. An alias of any other form gets
        // the same message as an unknown word.
        if (!alias || alias->empty() || (*alias)[0] != '#') shell::reportErrorf(e, "エラー", messageUtf8);
        // readColor is given the digits only, so the # is taken off.
        return script::readColor(e, std::string_view(*alias).substr(1));
    }
    std::string other;
    auto c = readColorOrString(e, other);
    // No value means a string was read where the colour should be.
    if (!c) shell::reportErrorf(e, "エラー", messageUtf8);
    return *c;
}

// The colour of the lit choice comes first, then that of the others.
void cmdSelectcolor(Engine& e, bool) {
    constexpr std::string_view kBad = "selectcolorのパラメータが違います。";
    e.text.choiceSettings.textOn = readChoiceColor(e, kBad);
    script::expectComma(e);
    e.text.choiceSettings.textOff = readChoiceColor(e, kBad);
}

void cmdMenuselectcolor(Engine& e, bool) {
    constexpr std::string_view kBad = "menuselectcolorのパラメータが違います。";
    e.text.choiceSettings.menuOn = readChoiceColor(e, kBad);
    script::expectComma(e);
    e.text.choiceSettings.menuOff = readChoiceColor(e, kBad);
    script::expectComma(e);
    e.text.choiceSettings.menuThird = readChoiceColor(e, kBad);
}

template <std::size_t N>
void readVoices(Engine& e, std::array<std::string, N>& voices) {
    // The array's size fixes how many names the command needs; none can be left off the end.
    for (std::size_t i = 0; i < N; ++i) {
        if (i) script::expectComma(e);
        voices[i] = script::readString(e);
    }
}

void cmdSelectvoice(Engine& e, bool) { readVoices(e, e.text.choiceSettings.selectVoices); }
void cmdMenuselectvoice(Engine& e, bool) { readVoices(e, e.text.choiceSettings.menuVoices); }

void cmdMenusetwindow(Engine& e, bool) {
    int v[6];
    // All six numbers are read before the first is stored.
    for (int i = 0; i < 6; ++i) {
        if (i) script::expectComma(e);
        v[i] = script::readNumber(e);
    }
    MenuWindow& m = e.text.choiceSettings.menuWindow;
    m.glyphWidth = v[0];
    m.glyphHeight = v[1];
    // The third and fourth numbers are gaps between glyphs, and the pitch is size plus gap: width
    // 26 and gap 2 give 28. The sum is made in 64 bits so that two large numbers cannot overflow
    // before screenCoordinate gets it.
    m.pitchX = screenCoordinate(std::int64_t{v[2]} + v[0]);
    m.pitchY = screenCoordinate(std::int64_t{v[3]} + v[1]);
    m.bold = v[4];
    m.shadow = v[5];
    // The tint is optional; left out, the one set before stays in force.
    if (script::skipBlanks(e) == ',') {
        script::expectComma(e);
        m.tint = readChoiceColor(e, "menusetwindowのパラメータが違います。");
    }
}

using script::CommandEntry;
using script::CommandGroup;
// The commands that show or finish a selection belong to running scripts, the ones that set its
// looks and sounds to the define section.
constexpr std::array kCommands{
    CommandEntry{"select", CommandGroup::RunOnly, cmdSelect},
    CommandEntry{"selgosub", CommandGroup::RunOnly, cmdSelgosub},
    CommandEntry{"selnum", CommandGroup::RunOnly, cmdSelnum},
    CommandEntry{"csel", CommandGroup::RunOnly, cmdCsel},
    CommandEntry{"cselgoto", CommandGroup::RunOnly, cmdCselgoto},
    CommandEntry{"getcselnum", CommandGroup::RunOnly, cmdGetcselnum},
    CommandEntry{"selectcolor", CommandGroup::DefineOnly, cmdSelectcolor},
    CommandEntry{"menuselectcolor", CommandGroup::DefineOnly, cmdMenuselectcolor},
    CommandEntry{"selectvoice", CommandGroup::DefineOnly, cmdSelectvoice},
    CommandEntry{"menuselectvoice", CommandGroup::DefineOnly, cmdMenuselectvoice},
    CommandEntry{"menusetwindow", CommandGroup::DefineOnly, cmdMenusetwindow},
};

}  // namespace

// Edges are inclusive and are clamped to both the screen size and the surface. The tint's low byte
// scales the first byte of each pixel, its third byte the last.
void tintRect(Engine& e, int x1, int y1, int x2, int y2, picture::Surface& surface) {
    const std::uint32_t t = e.text.choiceSettings.menuWindow.tint;
    const unsigned mul[3] = {t & 0xFF, (t >> 8) & 0xFF, (t >> 16) & 0xFF};
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min({x2, e.shell.screenWidth - 1, surface.width - 1});
    y2 = std::min({y2, e.shell.screenHeight - 1, surface.height - 1});
    for (int y = y1; y <= y2; ++y) {
        std::uint8_t* p = surface.pixel(x1, y);
        for (int x = x1; x <= x2; ++x, p += 3)
            for (int k = 0; k < 3; ++k) p[k] = picture::blendT(p[k], mul[k]);
    }
    // This counts as showing the window: a text selection that starts with the flag still set
    // appears by a plain cut instead of the window effect.
    e.text.window.shown = true;
}

// column and row are a cursor as well as a start: in text mode they end at the beginning of the
// line after the choice. The result is the number of cells drawn, at most the window's columns,
// from which layOut takes the widest choice.
int drawChoice(Engine& e, std::string_view text, int& column, int& row, std::uint32_t color) {
    ChoiceSettings& cs = e.text.choiceSettings;
    TextWindow& tw = e.text.window;
    const bool menu = cs.menuActive;
    // Covers menu choices drawn before any background. The flag keeps later choices from wiping
    // the ones already there.
    if (menu && !cs.menuBackgroundDrawn) {
        cs.menuBackgroundDrawn = true;
        drawMenuBackground(e);
    }
    const GlyphStyle style = choiceStyle(e, color);
    // One negative value is enough to make both pixel positions, as passed by drawOne.
    const bool absolute = column < 0 || row < 0;
    int x = absolute ? -column : tw.originX + column * tw.pitchX;
    const int y = absolute ? -row : tw.originY + row * tw.pitchY;
    const int pitchX = menu ? cs.menuWindow.pitchX : tw.pitchX;
    std::optional<Rect> clip;
    // Without a usable window rectangle the clip becomes an empty one, its right edge left of its
    // left, and not an absent one. Menu mode leaves it unset.
    if (!menu) clip = clampedWindowRect(e).value_or(Rect{0, 0, -1, -1});
    int drawn = 0;
    for (std::size_t i = 0; i < text.size();) {
        // These blanks take no room: the next glyph goes into the same cell.
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        // A cell holds two bytes, one full-width character or two single-byte ones. An odd byte at
        // the end makes a unit of one, and stepping by the unit's size stays inside the text.
        std::string_view unit = text.substr(i, 2);
        i += unit.size();
        int cx = absolute ? x : tw.originX + column * tw.pitchX;
        int cy = absolute ? y : tw.originY + row * tw.pitchY;
        restoreCell(e, cx, cy, style.glyphWidth + 1, style.glyphHeight);
        drawGlyph(e, unit, cx, cy, style, !menu, clip);
        showScreenArea(e, cx, cy, style.glyphWidth + 1, style.glyphHeight);
        if (drawn < tw.columns) ++drawn;
        // Screen positions move right only; a menu row never wraps.
        if (absolute) {
            x += pitchX;
            continue;
        }
        int before = column++;
        // Breaks early when the characters that belong together would not fit. With 20 columns, a
        // glyph just drawn at 17 and two glued ones ahead, 17 + 2 + 1 reaches 20, so the line ends
        // here.
        if (!menu && before + static_cast<int>(gluedCharacters(lookAhead(text, i))) + 1 >= tw.columns) {
            ++row;
            column = 0;
        }
    }
    // After a break on the last glyph the column is already 0 and the row already advanced, so it
    // must not advance again.
    if (!absolute && column != 0) {
        ++row;
        column = 0;
    }
    return drawn;
}

namespace {

// One run of a selection: the choices drawn, the one lit, and the player's
// moves looked at once a pass.
class ChoiceRun {
public:
    // Members are initialised in the order they are declared, so cs_ and menu_ have to stay ahead
    // of the colours and focus_, which read them.
    ChoiceRun(Engine& e, std::span<const std::string> texts, int column)
        : e_(e), cs_(e.text.choiceSettings), tw_(e.text.window), texts_(texts), menu_(cs_.menuActive),
          count_(static_cast<int>(texts.size())), column_(column), on_(menu_ ? cs_.menuOn : cs_.textOn),
          off_(menu_ ? cs_.menuOff : cs_.textOff), focus_(e, menu_ ? "item" : "choice") {}

    int run(int row) {
        // Cleared first, so that a set flag afterwards means a jump made during this run.
        e_.text.waits.jumped = false;
        input::stopSkipping(e_);
        // A selection of the scenario is a checkpoint of the way back; the
        // right-click menu's list is not.
        if (!menu_) e_.up.waitBegins(e_, nullptr);
        std::string traced;
        for (const std::string& t : texts_) traced += (traced.empty() ? "" : "|") + t;
        shell::traceCp932(e_, "select", traced);
        play(menu_ ? cs_.menuVoice(MenuVoice::Open) : cs_.selectVoice(SelectVoice::Open));
        showWindow();
        layOut(row);

        // Clicks from before the choices could be seen must not pick one.
        input::dropClicks(e_);
        // Posting the present position lights a choice that already lies under a resting pointer.
        if (!e_.shell.modeKanade) input::postPointerMove(e_, e_.input.mouseX, e_.input.mouseY);
        shell::trace(e_, "wait", "select");
        // Set one repeat time back, so the first arrow press works at once. The unsigned
        // difference holds even where the tick count wraps.
        lastArrow_ = shell::ticks(e_) - kArrowRepeatMs;
        for (;;) {
            // The 0 only ends the run; the commands find out about the restart before they use it.
            if (input::restartRequested(e_)) return 0;
            // Only a message or a cell changes the choice before the player acts.
            const WaitPass pass =
                waitPass(e_, platform::PlayerWait::Select, menu_ ? UINT32_MAX : graphics::msUntilNextCell(e_));
            if (!menu_) e_.up.serveRollback(e_, save::WaitPlace::Selection, -1);
            if (pass.dispatched)
                if (std::optional<int> chosen = handle(pass)) return *chosen;
            if (!menu_) graphics::animateCells(e_);
        }
    }

private:
    void play(const std::string& name) {
        // An empty name means no sound for that event.
        if (!name.empty()) sound::playSystemSound(e_, name, false);
    }

    // The menu mode's tinted screen, or the text window shown with the
    // choices in it.
    void showWindow() {
        if (menu_) {
            // Set here so that drawChoice does not draw the background a second time.
            cs_.menuBackgroundDrawn = true;
            drawMenuBackground(e_);
            return;
        }
        // Must be read before the flag is raised, as it chooses between the cut and the window
        // effect.
        const bool wasShown = tw_.shown;
        tw_.inComposition = true;
        graphics::refreshScreen(e_);
        tw_.shown = true;
        if (wasShown)
            showAtOnce(e_, wholeScreen(e_));
        else
            playWindowEffect(e_, wholeScreen(e_));
    }

    // Menu mode centres the choices as rows of the screen; text mode prints
    // them from (column, row) down, one or more lines each.
    void layOut(int row) {
        l_.menu = menu_;
        l_.column = column_;
        std::size_t maxBytes = 0;
        for (const std::string& t : texts_) maxBytes = std::max(maxBytes, t.size());
        l_.half = count_ / 2;
        l_.pitchY = menu_ ? cs_.menuWindow.pitchY : tw_.pitchY;
        // Half the width of the longest choice: two bytes fill a cell, hence bytes / 2 cells, and
        // half of that again. With pitch 28 and 20 bytes it is 140, so on a 640 pixel screen the
        // rows run from 180 to 460.
        const int spread = (menu_ ? cs_.menuWindow.pitchX : tw_.pitchX) * static_cast<int>(maxBytes) / 4;
        l_.left = e_.screen.screenSurface.width / 2 - spread;
        l_.right = e_.screen.screenSurface.width / 2 + spread;
        if (menu_) {
            for (int k = 0; k < count_; ++k) drawOne(e_, l_, texts_, k, off_);
            return;
        }
        int r = row;
        for (const std::string& t : texts_) {
            l_.lines.push_back(r);
            int c = column_;
            // Drawing is also measuring: r comes back as the row where the next choice starts.
            l_.widest = std::max(l_.widest, drawChoice(e_, t, c, r, off_));
        }
        l_.lines.push_back(r);
    }

    // The choice a message settles: the lit one on a click, -1 when the
    // player cancels or the right-click menu leaves the selection.
    std::optional<int> handle(const WaitPass& pass) {
        // Neither this nor the pad changes the highlight here; both post a pointer move that a
        // later pass handles. No value returned means the selection goes on.
        moveWithArrows(pass);
        focus_.move(targets(), highlighted_);
        if (pass.message == platform::MessageKind::MouseMove) followPointer();
        // The click is taken before the highlight is tested, so one beside the choices is used up
        // and cannot pick something later.
        if (input::takeLeftClick(e_) && highlighted_ >= 0) {
            play(menu_ ? cs_.menuVoice(MenuVoice::Decide) : cs_.selectVoice(SelectVoice::Decide));
            hush(e_);
            drawOne(e_, l_, texts_, highlighted_, off_);
            return highlighted_;
        }
        if (pass.message == platform::MessageKind::Wheel && e_.input.wheelDelta > 0) {
            e_.text.waits.interruptedKind = InterruptedWait::Selection;
            showTextLog(e_);
        }
        // In the menu this ends the list. In a scenario selection it opens the right-click menu,
        // and the choices stay up unless that menu led to a jump, a restart or a load.
        if (takeRightClickOrEscape(e_)) {
            drawOne(e_, l_, texts_, highlighted_, off_);
            highlighted_ = -1;
            if (menu_) {
                play(cs_.menuVoice(MenuVoice::Cancel));
                return -1;
            }
            e_.text.waits.interruptedKind = InterruptedWait::Selection;
            e_.up.rightClickMenu(e_, -1);
            if (e_.text.waits.jumped || input::restartRequested(e_) || e_.text.waits.loaded) return -1;
        }
        return std::nullopt;
    }

    // Up and Down move the pointer onto the previous or next choice,
    // wrapping round, once every repeat time while held.
    void moveWithArrows(const WaitPass& pass) {
        platform::Backend* backend = e_.backend;
        // The value is a key only while the message is KeyDown, so it is used together with that
        // test. The message catches a tap that is over before the held state is asked.
        const int key = e_.shell.inputValue1;
        const bool keyUp = (pass.message == platform::MessageKind::KeyDown && key == platform::KeyUp) ||
                           (backend->isForeground() && backend->isKeyHeld(platform::KeyUp));
        const bool keyDown = (pass.message == platform::MessageKind::KeyDown && key == platform::KeyDown) ||
                             (backend->isForeground() && backend->isKeyHeld(platform::KeyDown));
        if (!(keyUp || keyDown) || shell::ticks(e_) - lastArrow_ < kArrowRepeatMs) return;
        lastArrow_ = shell::ticks(e_);
        // Up wins if both are down. With nothing lit (-1), Up gives the last choice and Down the
        // first.
        const int target = keyUp ? (highlighted_ - 1 < 0 ? count_ - 1 : highlighted_ - 1)
                                 : (highlighted_ + 1 >= count_ ? 0 : highlighted_ + 1);
        // Each point lies inside the area choiceAt accepts for the target, or the move would light
        // nothing.
        if (menu_)
            input::postPointerMove(e_, l_.left, menuRowTop(e_, l_, target));
        else
            input::postPointerMove(e_, tw_.originX + column_ * tw_.pitchX + 1,
                                   tw_.originY + l_.lines[static_cast<std::size_t>(target)] * tw_.pitchY);
    }

    // Where each choice lies, and the point the arrow keys take the pointer
    // to; the trace counts the choices from 1.
    std::vector<FocusTarget> targets() const {
        std::vector<FocusTarget> t;
        for (int k = 0; k < count_; ++k) {
            FocusTarget f;
            f.number = k + 1;
            if (menu_) {
                // choiceAt leaves the right and bottom borders out, while areas include their
                // edges, hence the two - 1.
                f.area = {l_.left, menuRowTop(e_, l_, k), l_.right - 1, menuRowTop(e_, l_, k + 1) - 1};
                f.x = l_.left;
                f.y = menuRowTop(e_, l_, k);
            } else {
                const auto ks = static_cast<std::size_t>(k);
                // The left edge is moved in by one pixel to agree with choiceAt, so the area's
                // corner can serve as the pointer's goal.
                f.area = {tw_.originX + column_ * tw_.pitchX + 1, tw_.originY + l_.lines[ks] * tw_.pitchY,
                          tw_.originX + (column_ + l_.widest) * tw_.pitchX, tw_.originY + l_.lines[ks + 1] * tw_.pitchY - 1};
                f.x = f.area.left;
                f.y = f.area.top;
            }
            t.push_back(f);
        }
        return t;
    }

    // The choice under the pointer lights, is heard and is said.
    void followPointer() {
        const int k = choiceAt(e_, l_, count_, e_.input.mouseX, e_.input.mouseY);
        // Moving about within one choice neither draws nor sounds again.
        if (k == highlighted_) return;
        if (k >= 0) {
            play(menu_ ? cs_.menuVoice(MenuVoice::Move) : cs_.selectVoice(SelectVoice::Move));
            hush(e_);
            say(e_, texts_[static_cast<std::size_t>(k)]);
        }
        // The old choice goes dark before the new one lights. When the pointer leaves all choices,
        // only this call draws.
        drawOne(e_, l_, texts_, highlighted_, off_);
        drawOne(e_, l_, texts_, k, on_);
        highlighted_ = k;
    }

    Engine& e_;
    ChoiceSettings& cs_;
    TextWindow& tw_;
    // Not owned: the caller's strings must stay unchanged for the whole run.
    const std::span<const std::string> texts_;
    const bool menu_;
    const int count_;
    const int column_;
    const std::uint32_t on_;
    const std::uint32_t off_;
    // Filled by layOut before the first wait; hit test, arrow keys and pad all depend on it.
    Layout l_;
    // Index of the lit choice, -1 for none; changed once the redraw is done, since the old value
    // says what to darken.
    int highlighted_ = -1;
    std::uint32_t lastArrow_ = 0;
    PadFocus focus_;
};

}  // namespace

int runChoice(Engine& e, std::span<const std::string> texts, int column, int row) {
    // With nothing to choose (every text was empty) nobody could answer.
    if (texts.empty()) return -1;
    // The run's own state ends with this call; the outcome is the index and the flags left in
    // e.text.waits.
    return ChoiceRun(e, texts, column).run(row);
}

std::span<const script::CommandEntry> selectionCommands() { return kCommands; }

}  // namespace velk::text
