// SPDX-License-Identifier: MIT
// printText: the walk over one text segment.
#include "engine/text/text_printer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/readers.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/menu_bar.h"
#include "engine/text/click_wait.h"
#include "engine/text/line_break.h"
#include "engine/text/speech.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"
#include "engine/core/player_input.h"
#include "engine/core/check.h"
#include "engine/core/rollback_state.h"

namespace velk::text {

namespace {

struct Walk {
    std::string_view line;
    std::size_t i = 0;
    std::uint32_t color = 0;
    bool noClickstr = false;  // "_": the next character gives no clickstr wait
    bool stopped = false;     // the line ends here without a line end
};

std::uint32_t rgb(const std::array<std::uint8_t, 3>& c) {
    return static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
}

std::uint8_t byteAt(const Walk& w, std::size_t i) {
    return i < w.line.size() ? static_cast<std::uint8_t>(w.line[i]) : std::uint8_t{0};
}

bool isDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// The decimal number at w.i (none gives 0), leaving w.i behind it.
std::int32_t readDigits(Walk& w) {
    std::int64_t n = 0;
    while (isDigit(byteAt(w, w.i))) {
        n = std::min<std::int64_t>(n * 10 + (byteAt(w, w.i) - '0'), INT32_MAX);
        ++w.i;
    }
    return static_cast<std::int32_t>(n);
}

// A wait of printText ("@" or "\") with the walk behind it. False when
// printing stops.
bool textWait(Engine& e, TextWait kind, const Walk& w) {
    if (e.text.window.textMode == 0) return true;
    if (kind == TextWait::Click && e.input.pageMode) return true;
    // Checking mode: no wait; a page wait begins a new page.
    if (script::checking(e)) {
        if (kind == TextWait::Page) e.text.window.column = e.text.window.row = 0;
        return true;
    }
    sayPrinted(e);
    if (textGosubActive(e)) {
        callTextGosub(e, kind);
        return false;
    }
    WaitState& waits = e.text.waits;
    const ClickCursor& cursor = waits.cursors[cursorIndex(kind)];
    waits.cursorKind = kind == TextWait::Page ? CursorKind::Page : CursorKind::Click;
    waits.cursorX = screenCoordinate(std::int64_t{cursor.offsetX} + (cursor.absolute ? 0 : cellX(e)));
    waits.cursorY = screenCoordinate(std::int64_t{cursor.offsetY} + (cursor.absolute ? 0 : cellY(e)));
    waits.interruptedKind = kind == TextWait::Page ? InterruptedWait::Page : InterruptedWait::Click;
    // The way back keeps this wait, with the rest of the line to go on with.
    const save::TextWaitPoint point{kind == TextWait::Page, w.line.substr(std::min(w.i, w.line.size())), w.color};
    e.up.waitBegins(e, &point);
    WaitEnd end = clickWait(e);
    // The player moved on: what is still being said is cut. The auto mode
    // moves on by itself and lets the words end.
    if (!e.input.autoMode) hush(e);
    e.text.stretchInstant = false;
    if (end == WaitEnd::Aborted || waits.jumped || waits.loaded) return false;
    if (kind == TextWait::Page) {
        logPageBreak(e);
        clearTextPage(e);
    }
    return true;
}

// Delay after a character: the rest of the stretch becomes instant on a
// click or Ctrl.
void characterDelay(Engine& e, std::uint32_t start) {
    const TextWindow& tw = e.text.window;
    int ms = tw.speed;
    if (ms == -1) ms = tw.menuSpeeds[static_cast<std::size_t>(std::clamp(e.input.textSpeedIndex, 0, 2))];
    if (ms <= 0) return;
    for (;;) {
        const std::uint32_t passed = shell::ticks(e) - start;
        if (e.text.stretchInstant || e.input.skipMode || passed >= static_cast<std::uint32_t>(ms)) break;
        shell::sleepMs(e, 0);
        // Nothing is due before the character's time is up or a cell
        // animates: a window sleeps until then or a message.
        shell::pumpMessages(e, std::min(static_cast<std::uint32_t>(ms) - passed, graphics::msUntilNextCell(e)));
        if (input::leftClickPending(e) || input::ctrlSkipHeld(e)) {
            input::dropLeftClick(e);
            e.text.stretchInstant = true;
        }
        graphics::animateCells(e);
    }
}

// Checking mode: a half-width character takes the next byte as the other
// half of its cell, be it the first byte of a full-width character (the rest
// of the line then prints as garbage) or a wait that is printed, not obeyed.
void warnAboutCellPair(Engine& e, std::uint8_t b1, std::uint8_t b2) {
    if (platform::isLeadByte(b1)) return;
    if (platform::isLeadByte(b2))
        script::checkWarning(e, "an odd number of half-width characters before a full-width one: the rest of the "
                                "line prints as other characters (make the run even, e.g. with a space)");
    else if (b2 == '@' || b2 == '\\')
        script::checkWarning(e, std::string("an odd number of half-width characters before \"") +
                                    static_cast<char>(b2) +
                                    "\": it is printed, not obeyed (make the run even, e.g. with a space)");
}

// Prints the unit at w.i; false when printing stops.
bool printUnit(Engine& e, Walk& w) {
    TextWindow& tw = e.text.window;
    std::uint8_t b1 = byteAt(w, w.i);
    std::uint8_t b2 = byteAt(w, w.i + 1);
    if (tw.textMode == 0) shell::reportErrorf(e, "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。");
    int x = cellX(e);
    int y = cellY(e);
    const int W = e.shell.screenWidth;
    const int H = e.shell.screenHeight;
    // In 64 bits: the glyph size is the script's number, any int.
    const std::int64_t right = std::int64_t{x} + tw.glyphWidth;
    const std::int64_t bottom = std::int64_t{y} + tw.glyphHeight;
    if (x < 0 || y < 0 || right >= W || bottom >= H || x < tw.x1 || y < tw.y1 || right >= tw.x2 || bottom >= tw.y2)
        shell::reportErrorf(e, "エラー！", "文字がウィンドウからはみ出ました");
    if (b2 == 0) return false;
    const char unit[2] = {static_cast<char>(b1), static_cast<char>(b2)};
    // Checking mode only follows the cursor: whether the text fits, and
    // whether the cell's two bytes are the ones meant.
    if (script::checking(e)) {
        warnAboutCellPair(e, b1, b2);
    } else {
        logUnit(e, {unit, 2});
        notePrinted(e, {unit, 2});
        std::uint32_t start = shell::ticks(e);
        drawGlyph(e, {unit, 2}, x, y, windowStyle(e, w.color), true);
        showScreenArea(e, x, y, tw.glyphWidth + 1, tw.glyphHeight);
        characterDelay(e, start);
    }

    w.i += 2;
    LookAhead ahead = lookAhead(w.line, w.i);
    int columnBefore = tw.column;
    ++tw.column;
    if (columnBefore + static_cast<int>(gluedCharacters(ahead)) + 1 >= tw.columns) newLine(e);

    bool marked = std::exchange(w.noClickstr, false);
    if (ahead.count > 0 && inCharacterSet(tw.clickstr, ahead.first(0), ahead.second(0))) return true;
    if (ahead.waitBeforeFirst || marked || !inCharacterSet(tw.clickstr, b1, b2)) return true;
    return textWait(e, tw.row < tw.rows - tw.clickstrMargin ? TextWait::Click : TextWait::Page, w);
}

// One step of the walk; false when the line is done.
bool step(Engine& e, Walk& w) {
    TextWindow& tw = e.text.window;
    std::uint8_t b = byteAt(w, w.i);
    switch (b) {
        case 0:
            if (tw.column != 0) newLine(e);
            return false;
        case ' ':
        case '\t': ++w.i; return true;
        case '!': {
            std::uint8_t k = byteAt(w, w.i + 1);
            if (k == 'w' || k == 'd') {
                w.i += 2;
                const std::int32_t ms = readDigits(w);
                if (!script::checking(e)) timedWait(e, ms, k == 'd');
            } else if (k == 's') {
                w.i += 2;
                if (byteAt(w, w.i) == 'd') {
                    ++w.i;
                    tw.speed = -1;
                } else {
                    tw.speed = readDigits(w);
                }
            } else {
                ++w.i;
            }
            return true;
        }
        case '#': {
            std::string digits(w.line.substr(std::min(w.i + 1, w.line.size()), 6));
            std::uint32_t c = script::readColor(e, digits);
            tw.textColor = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                            static_cast<std::uint8_t>(c)};
            w.color = c;
            w.i += 7;
            return true;
        }
        case '/':
            if (w.i + 1 < w.line.size() && byteAt(w, w.i + 1) != 0)
                shell::reportErrorf(e, "エラー", "表示文中の、/の次は改行文字でなければなりません。");
            return false;
        case '<':
            if (!isDigit(byteAt(w, w.i + 1))) break;
            ++w.i;
            {
                LinkArea link;
                link.number = readDigits(w);
                link.x = cellX(e);
                link.y = cellY(e);
                // Links past the table's end are not recorded; the text still prints.
                if (tw.linkCount < kMaxLinks) {
                    tw.links[static_cast<std::size_t>(tw.linkCount)] = link;
                    tw.linkOpen = true;
                }
                w.color = rgb(tw.linkColor);
            }
            return true;
        case '>':
            ++w.i;
            if (tw.linkOpen) {
                // A link is opened only while the table has room for it.
                VELK_ASSERT(tw.linkCount >= 0 && tw.linkCount < kMaxLinks);
                tw.links[static_cast<std::size_t>(tw.linkCount++)].endX = cellX(e);
                tw.linkOpen = false;
            }
            w.color = rgb(tw.textColor);
            return true;
        case '@':
            ++w.i;
            return textWait(e, TextWait::Click, w);
        case '\\':
            ++w.i;
            return textWait(e, TextWait::Page, w);
        case '_':
            ++w.i;
            w.noClickstr = true;
            return true;
        default: break;
    }
    return printUnit(e, w);
}

}  // namespace

void printText(Engine& e, std::string_view segment) {
    const bool checking = script::checking(e);
    if (!checking) shell::showDebugTitle(e);
    shell::traceCp932(e, "text", segment);
    e.text.window.charactersInLine = static_cast<int>(segment.size() / 2);
    if (!clampedWindowRect(e)) return;
    if (!e.text.window.shown && !checking) showTextWindow(e);
    Walk w;
    w.line = segment;
    w.color = rgb(e.text.window.textColor);
    while (step(e, w)) {
    }
    sayPrinted(e);
}

void resumeTextWait(Engine& e, bool page, std::string_view rest, std::uint32_t walkColor) {
    Walk w;
    w.line = rest;
    w.color = walkColor;
    if (textWait(e, page ? TextWait::Page : TextWait::Click, w))
        while (step(e, w)) {
        }
    sayPrinted(e);
}

}  // namespace velk::text
