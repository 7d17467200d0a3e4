// printText: the walk over one text segment.
#include "engine/text/text_printer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/script/interpreter.h"
#include "engine/script/readers.h"
#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/shell/trace.h"
#include "engine/shell/window_proc.h"
#include "engine/text/click_wait.h"
#include "engine/text/line_break.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"

namespace velk::text {

bool stretchInstant = false;

namespace {

using shell::windowInput;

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

// A wait of printText ("@" kind 0, "\" kind 1). False when printing stops.
bool textWait(int kind) {
    if (textWindow.textMode == 0) return true;
    if (kind == 0 && windowInput.pageMode) return true;
    if (textGosubActive()) {
        callTextGosub(kind);
        return false;
    }
    auto& cursor = waitState.cursors[static_cast<std::size_t>(kind)];
    waitState.cursorKind = kind + 1;
    waitState.cursorX = cursor.offsetX + (cursor.absolute ? 0 : cellX());
    waitState.cursorY = cursor.offsetY + (cursor.absolute ? 0 : cellY());
    waitState.interruptedKind = kind;
    WaitEnd end = clickWait();
    stretchInstant = false;
    if (end == WaitEnd::Aborted || waitState.jumped || waitState.loaded) return false;
    if (kind == 1) {
        logPageBreak();
        clearTextPage();
    }
    return true;
}

// Delay after a character: the rest of the stretch becomes instant on a
// click or Ctrl.
void characterDelay(std::uint32_t start) {
    int ms = textWindow.speed;
    if (ms == -1) ms = textWindow.menuSpeeds[static_cast<std::size_t>(std::clamp(windowInput.textSpeedIndex, 0, 2))];
    if (ms <= 0) return;
    while (!stretchInstant && !windowInput.skipMode && shell::ticks() - start < static_cast<std::uint32_t>(ms)) {
        shell::sleepMs(0);
        shell::pumpMessages();
        if (windowInput.leftClick || ctrlSkipHeld()) {
            windowInput.leftClick = false;
            stretchInstant = true;
        }
        graphics::animateCells();
    }
}

// Prints the unit at w.i; false when printing stops.
bool printUnit(Walk& w) {
    TextWindow& tw = textWindow;
    std::uint8_t b1 = byteAt(w, w.i);
    std::uint8_t b2 = byteAt(w, w.i + 1);
    if (tw.textMode == 0) shell::reportErrorf("エラー！", "textmodeが非表示設定なのに文字を書こうとしました。");
    int x = cellX();
    int y = cellY();
    const int W = shell::screenWidth;
    const int H = shell::screenHeight;
    if (x < 0 || y < 0 || x + tw.glyphWidth >= W || y + tw.glyphHeight >= H || x < tw.x1 || y < tw.y1 ||
        x + tw.glyphWidth >= tw.x2 || y + tw.glyphHeight >= tw.y2)
        shell::reportErrorf("エラー！", "文字がウィンドウからはみ出ました");
    if (b2 == 0) return false;
    const char unit[2] = {static_cast<char>(b1), static_cast<char>(b2)};
    logUnit({unit, 2});
    std::uint32_t start = shell::ticks();
    drawGlyph({unit, 2}, x, y, windowStyle(w.color), true);
    showScreenArea(x, y, tw.glyphWidth + 1, tw.glyphHeight);
    characterDelay(start);

    w.i += 2;
    LookAhead ahead = lookAhead(w.line, w.i);
    int columnBefore = tw.column;
    ++tw.column;
    if (columnBefore + static_cast<int>(gluedCharacters(ahead)) + 1 >= tw.columns) newLine();

    bool marked = std::exchange(w.noClickstr, false);
    if (ahead.count > 0 && inCharacterSet(tw.clickstr, ahead.first(0), ahead.second(0))) return true;
    if (ahead.waitBeforeFirst || marked || !inCharacterSet(tw.clickstr, b1, b2)) return true;
    return textWait(tw.row < tw.rows - tw.clickstrMargin ? 0 : 1);
}

// One step of the walk; false when the line is done.
bool step(Walk& w) {
    std::uint8_t b = byteAt(w, w.i);
    switch (b) {
        case 0:
            if (textWindow.column != 0) newLine();
            return false;
        case ' ':
        case '\t': ++w.i; return true;
        case '!': {
            std::uint8_t k = byteAt(w, w.i + 1);
            if (k == 'w' || k == 'd') {
                w.i += 2;
                timedWait(readDigits(w), k == 'd');
            } else if (k == 's') {
                w.i += 2;
                if (byteAt(w, w.i) == 'd') {
                    ++w.i;
                    textWindow.speed = -1;
                } else {
                    textWindow.speed = readDigits(w);
                }
            } else {
                ++w.i;
            }
            return true;
        }
        case '#': {
            std::string digits(w.line.substr(std::min(w.i + 1, w.line.size()), 6));
            std::uint32_t c = script::readColor(digits);
            textWindow.textColor = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                    static_cast<std::uint8_t>(c)};
            w.color = c;
            w.i += 7;
            return true;
        }
        case '/':
            if (w.i + 1 < w.line.size() && byteAt(w, w.i + 1) != 0)
                shell::reportErrorf("エラー", "表示文中の、/の次は改行文字でなければなりません。");
            return false;
        case '<':
            if (!isDigit(byteAt(w, w.i + 1))) break;
            ++w.i;
            {
                LinkArea link;
                link.number = readDigits(w);
                link.x = cellX();
                link.y = cellY();
                // Links past the table's end are not recorded; the text still prints.
                if (textWindow.linkCount < kMaxLinks) {
                    textWindow.links[static_cast<std::size_t>(textWindow.linkCount)] = link;
                    textWindow.linkOpen = true;
                }
                w.color = rgb(textWindow.linkColor);
            }
            return true;
        case '>':
            ++w.i;
            if (textWindow.linkOpen) {
                textWindow.links[static_cast<std::size_t>(textWindow.linkCount++)].endX = cellX();
                textWindow.linkOpen = false;
            }
            w.color = rgb(textWindow.textColor);
            return true;
        case '@':
            ++w.i;
            return textWait(0);
        case '\\':
            ++w.i;
            return textWait(1);
        case '_':
            ++w.i;
            w.noClickstr = true;
            return true;
        default: break;
    }
    return printUnit(w);
}

}  // namespace

void printText(std::string_view segment) {
    shell::showDebugTitle();
    shell::traceCp932("text", segment);
    textWindow.charactersInLine = static_cast<int>(segment.size() / 2);
    if (!clampedWindowRect()) return;
    if (!textWindow.shown) showTextWindow();
    Walk w;
    w.line = segment;
    w.color = rgb(textWindow.textColor);
    while (step(w)) {
    }
}

}  // namespace velk::text
