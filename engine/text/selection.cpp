// Choice menus and their commands.
#include "engine/text/selection.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/graphics/scene.h"
#include "engine/script/interpreter.h"
#include "engine/script/labels.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/shell/trace.h"
#include "engine/shell/window_proc.h"
#include "engine/text/args.h"
#include "engine/text/click_wait.h"
#include "engine/text/line_break.h"
#include "engine/text/scene_link.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"

namespace velk::text {

ChoiceList choiceList;
ChoiceSettings choiceSettings;

namespace {

using picture::screenSurface;
using shell::windowInput;

constexpr std::uint32_t kArrowRepeatMs = 125;

// The tinted screen of a menu-mode list: a choice redrawn starts from it.
picture::Surface menuBackdrop;

GlyphStyle choiceStyle(std::uint32_t color) {
    if (!choiceSettings.menuActive) return windowStyle(color);
    return glyphStyleOf(choiceSettings.menuWindow, textWindow.faceInUse, color);
}

Rect wholeScreen() { return Rect{0, 0, screenSurface.width - 1, screenSurface.height - 1}; }

void drawMenuBackground() {
    textWindow.inComposition = false;
    graphics::refreshScreen();
    tintRect(0, 0, screenSurface.width - 1, screenSurface.height - 1, screenSurface);
    menuBackdrop = screenSurface;
    showAtOnce(wholeScreen());
    textWindow.inComposition = true;
}

// Takes the cell back to what lies under the text before a choice is drawn
// over it again.
void restoreCell(int x, int y, int w, int h) {
    if (choiceSettings.menuActive) {
        picture::copyRect(screenSurface, x, y, w, h, menuBackdrop, x, y);
        return;
    }
    for (int py = std::max(y, 0); py < std::min(y + h, textCoverage.height); ++py)
        for (int px = std::max(x, 0); px < std::min(x + w, textCoverage.width); ++px) {
            textCoverage.at(px, py) = 0;
            std::uint8_t* l = textLayer.pixel(px, py);
            l[0] = l[1] = l[2] = 0;
        }
    graphics::refreshScreen(Rect{x, y, x + w - 1, y + h - 1});
}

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

int menuRowTop(const Layout& l, int k) { return screenSurface.height / 2 - (l.half - k) * l.pitchY; }

int choiceAt(const Layout& l, int count, int mx, int my) {
    const TextWindow& t = textWindow;
    for (int k = 0; k < count; ++k) {
        if (l.menu) {
            if (mx >= l.left && mx < l.right && my >= menuRowTop(l, k) && my < menuRowTop(l, k + 1)) return k;
            continue;
        }
        const auto ks = static_cast<std::size_t>(k);
        if (t.originX + l.column * t.pitchX < mx && mx <= t.originX + (l.column + l.widest) * t.pitchX &&
            t.originY + l.lines[ks] * t.pitchY <= my && my < t.originY + l.lines[ks + 1] * t.pitchY)
            return k;
    }
    return -1;
}

void drawOne(const Layout& l, std::span<const std::string> texts, int k, std::uint32_t color) {
    if (k < 0) return;
    if (l.menu) {
        int x = -l.left;
        int y = -menuRowTop(l, k);
        drawChoice(texts[static_cast<std::size_t>(k)], x, y, color);
        return;
    }
    int c = l.column;
    int r = l.lines[static_cast<std::size_t>(k)];
    drawChoice(texts[static_cast<std::size_t>(k)], c, r, color);
}

void postPointer(int x, int y) {
    platform::Message m;
    m.kind = platform::MessageKind::MouseMove;
    m.x = x;
    m.y = y;
    shell::engine->backend->postMessage(m);
}

// --- commands ---

void readChoices(bool withLabels) {
    ChoiceList& l = choiceList;
    l.count = 0;
    for (;;) {
        std::string text = script::readString();
        std::string label;
        if (withLabels) {
            script::expectComma();
            script::skipBlanksAndLines();
            label = script::readLabel();
        }
        if (!text.empty()) {
            if (l.count == kMaxChoices) shell::reportErrorf("エラー", "選択肢が多すぎます。一つの命令に50個までです。");
            l.texts[static_cast<std::size_t>(l.count)] = std::move(text);
            l.labels[static_cast<std::size_t>(l.count)] = std::move(label);
            ++l.count;
        }
        if (script::skipBlanks() != ',') break;
        ++script::scriptBuffer.position;
        script::skipBlanksAndLines();
    }
}

// After the selection loop: true when a jump, a restart or a load took over
// and the command has nothing more to do.
bool selectionTakenOver() {
    if (waitState.jumped) return true;
    if (windowInput.restartRequest) {
        windowInput.restartRequest = false;
        shell::startScenario();
        return true;
    }
    return std::exchange(waitState.loaded, false);
}

int runChoiceList() {
    return runChoice(std::span(choiceList.texts.data(), static_cast<std::size_t>(choiceList.count)),
                     textWindow.column, textWindow.row);
}

// The choice of a scenario selection, or -1 when nothing more is to be done
// (also when nothing was shown: the scenario goes on after the command).
int chooseFromList() {
    int chosen = runChoiceList();
    return selectionTakenOver() ? -1 : chosen;
}

void pageAfterChoice() {
    clearTextPage();
    logPageBreak();
}

void cmdSelect(bool) {
    readChoices(true);
    int k = chooseFromList();
    if (k < 0) return;
    pageAfterChoice();
    jumpTo(choiceList.labels[static_cast<std::size_t>(k)]);
}

void cmdSelgosub(bool) {
    static constexpr std::string_view kOverflow = "gosub文のせいでスタックが溢れました。";
    readChoices(true);
    int k = chooseFromList();
    if (k < 0) return;
    pageAfterChoice();
    if (script::callStack.depth >= script::kCallStackSize) shell::reportErrorf("スタックエラー", kOverflow);
    script::pushSubroutine(script::scriptBuffer.position, kOverflow);
    jumpTo(choiceList.labels[static_cast<std::size_t>(k)]);
}

void cmdSelnum(bool) {
    std::int32_t& var = readNumVarArg("selnumの第一引数は数値変数です。");
    script::expectComma();
    script::skipBlanksAndLines();
    readChoices(false);
    int chosen = runChoiceList();
    pageAfterChoice();
    if (!selectionTakenOver() && chosen >= 0) var = chosen;
}

void cmdCsel(bool) {
    readChoices(true);
    choiceList.customCount = choiceList.count;
    for (int i = 0; i < choiceList.count; ++i)
        choiceList.customTexts[static_cast<std::size_t>(i)] = choiceList.texts[static_cast<std::size_t>(i)];
    windowInput.skipMode = windowInput.autoMode = false;
    textWindow.inComposition = true;
    graphics::refreshScreen();
    showAtOnce(wholeScreen());
    script::findLabel("customsel");
}

void cmdCselgoto(bool) {
    std::int32_t n = script::readNumber();
    if (n < 0 || n >= choiceList.customCount) shell::reportErrorf("エラー", "cselgotoの番号%dの選択肢はありません。", n);
    clearTextPage();
    logPageBreak();
    jumpTo(choiceList.labels[static_cast<std::size_t>(n)]);
}

void cmdGetcselnum(bool) { readNumVarArg("getcselnumの第一引数は数字変数です。") = choiceList.customCount; }

// A "#rrggbb" colour, else the command's own message.
std::uint32_t readChoiceColor(std::string_view messageUtf8) {
    std::string other;
    auto c = readColorOrString(other);
    if (!c) shell::reportErrorf("エラー", messageUtf8);
    return *c;
}

void cmdSelectcolor(bool) {
    constexpr std::string_view kBad = "selectcolorのパラメータが違います。";
    choiceSettings.textOn = readChoiceColor(kBad);
    script::expectComma();
    choiceSettings.textOff = readChoiceColor(kBad);
}

void cmdMenuselectcolor(bool) {
    constexpr std::string_view kBad = "menuselectcolorのパラメータが違います。";
    choiceSettings.menuOn = readChoiceColor(kBad);
    script::expectComma();
    choiceSettings.menuOff = readChoiceColor(kBad);
    script::expectComma();
    choiceSettings.menuThird = readChoiceColor(kBad);
}

template <std::size_t N>
void readVoices(std::array<std::string, N>& voices) {
    for (std::size_t i = 0; i < N; ++i) {
        if (i) script::expectComma();
        voices[i] = script::readString();
    }
}

void cmdSelectvoice(bool) { readVoices(choiceSettings.selectVoices); }
void cmdMenuselectvoice(bool) { readVoices(choiceSettings.menuVoices); }

void cmdMenusetwindow(bool) {
    int v[6];
    for (int i = 0; i < 6; ++i) {
        if (i) script::expectComma();
        v[i] = script::readNumber();
    }
    MenuWindow& m = choiceSettings.menuWindow;
    m.glyphWidth = v[0];
    m.glyphHeight = v[1];
    m.pitchX = v[2] + v[0];
    m.pitchY = v[3] + v[1];
    m.bold = v[4];
    m.shadow = v[5];
    if (script::skipBlanks() == ',') {
        script::expectComma();
        m.tint = readChoiceColor("menusetwindowのパラメータが違います。");
    }
}

using script::CommandEntry;
using script::CommandGroup;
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

void tintRect(int x1, int y1, int x2, int y2, picture::Surface& surface) {
    const std::uint32_t t = choiceSettings.menuWindow.tint;
    const unsigned mul[3] = {t & 0xFF, (t >> 8) & 0xFF, (t >> 16) & 0xFF};
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min({x2, shell::screenWidth - 1, surface.width - 1});
    y2 = std::min({y2, shell::screenHeight - 1, surface.height - 1});
    for (int y = y1; y <= y2; ++y) {
        std::uint8_t* p = surface.pixel(x1, y);
        for (int x = x1; x <= x2; ++x, p += 3)
            for (int k = 0; k < 3; ++k) p[k] = picture::blendT(p[k], mul[k]);
    }
    textWindow.shown = true;
}

int drawChoice(std::string_view text, int& column, int& row, std::uint32_t color) {
    const bool menu = choiceSettings.menuActive;
    if (menu && !choiceSettings.menuBackgroundDrawn) {
        choiceSettings.menuBackgroundDrawn = true;
        drawMenuBackground();
    }
    const GlyphStyle style = choiceStyle(color);
    const bool absolute = column < 0 || row < 0;
    int x = absolute ? -column : textWindow.originX + column * textWindow.pitchX;
    const int y = absolute ? -row : textWindow.originY + row * textWindow.pitchY;
    const int pitchX = menu ? choiceSettings.menuWindow.pitchX : textWindow.pitchX;
    std::optional<Rect> clip;
    if (!menu) clip = clampedWindowRect().value_or(Rect{0, 0, -1, -1});
    int drawn = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::string_view unit = text.substr(i, 2);
        i += unit.size();
        int cx = absolute ? x : textWindow.originX + column * textWindow.pitchX;
        int cy = absolute ? y : textWindow.originY + row * textWindow.pitchY;
        restoreCell(cx, cy, style.glyphWidth + 1, style.glyphHeight);
        drawGlyph(unit, cx, cy, style, !menu, clip);
        showScreenArea(cx, cy, style.glyphWidth + 1, style.glyphHeight);
        if (drawn < textWindow.columns) ++drawn;
        if (absolute) {
            x += pitchX;
            continue;
        }
        int before = column++;
        if (!menu && before + static_cast<int>(gluedCharacters(lookAhead(text, i))) + 1 >= textWindow.columns) {
            ++row;
            column = 0;
        }
    }
    if (!absolute && column != 0) {
        ++row;
        column = 0;
    }
    return drawn;
}

int runChoice(std::span<const std::string> texts, int column, int row) {
    const bool menu = choiceSettings.menuActive;
    const int count = static_cast<int>(texts.size());
    // With nothing to choose (every text was empty) nobody could answer.
    if (count == 0) return -1;
    const std::uint32_t on = menu ? choiceSettings.menuOn : choiceSettings.textOn;
    const std::uint32_t off = menu ? choiceSettings.menuOff : choiceSettings.textOff;
    waitState.jumped = false;
    int highlighted = -1;
    windowInput.skipMode = false;

    std::string traced;
    for (const std::string& t : texts) traced += (traced.empty() ? "" : "|") + t;
    shell::traceCp932("select", traced);

    if (menu) {
        choiceSettings.menuBackgroundDrawn = true;
        drawMenuBackground();
    } else {
        bool wasShown = textWindow.shown;
        textWindow.inComposition = true;
        graphics::refreshScreen();
        textWindow.shown = true;
        if (wasShown)
            showAtOnce(wholeScreen());
        else
            playWindowEffect(wholeScreen());
    }

    Layout l;
    l.menu = menu;
    l.column = column;
    std::size_t maxBytes = 0;
    for (const std::string& t : texts) maxBytes = std::max(maxBytes, t.size());
    l.half = count / 2;
    l.pitchY = menu ? choiceSettings.menuWindow.pitchY : textWindow.pitchY;
    const int spread = (menu ? choiceSettings.menuWindow.pitchX : textWindow.pitchX) * static_cast<int>(maxBytes) / 4;
    l.left = screenSurface.width / 2 - spread;
    l.right = screenSurface.width / 2 + spread;
    if (menu) {
        for (int k = 0; k < count; ++k) drawOne(l, texts, k, off);
    } else {
        int r = row;
        for (const std::string& t : texts) {
            l.lines.push_back(r);
            int c = column;
            l.widest = std::max(l.widest, drawChoice(t, c, r, off));
        }
        l.lines.push_back(r);
    }

    windowInput.leftClick = windowInput.rightClick = false;
    postPointer(windowInput.mouseX, windowInput.mouseY);
    shell::trace("wait", "select");
    std::uint32_t lastArrow = shell::ticks() - kArrowRepeatMs;
    auto* backend = shell::engine->backend;
    for (;;) {
        if (windowInput.restartRequest) return 0;
        shell::waitingForPlayer(platform::PlayerWait::Select);
        shell::sleepMs(0);
        if (shell::pumpMessages() && count > 0) {
            const auto id = shell::engine->messageId;
            const int key = shell::engine->inputValue1;
            bool keyUp = (id == platform::MessageKind::KeyDown && key == platform::KeyUp) ||
                         (backend->isForeground() && backend->isKeyHeld(platform::KeyUp));
            bool keyDown = (id == platform::MessageKind::KeyDown && key == platform::KeyDown) ||
                           (backend->isForeground() && backend->isKeyHeld(platform::KeyDown));
            if ((keyUp || keyDown) && shell::ticks() - lastArrow >= kArrowRepeatMs) {
                lastArrow = shell::ticks();
                int target = keyUp ? (highlighted - 1 < 0 ? count - 1 : highlighted - 1)
                                   : (highlighted + 1 >= count ? 0 : highlighted + 1);
                if (menu)
                    postPointer(l.left, menuRowTop(l, target));
                else
                    postPointer(textWindow.originX + column * textWindow.pitchX + 1,
                                textWindow.originY + l.lines[static_cast<std::size_t>(target)] * textWindow.pitchY);
            }
            if (id == platform::MessageKind::MouseMove) {
                int k = choiceAt(l, count, windowInput.mouseX, windowInput.mouseY);
                if (k != highlighted) {
                    drawOne(l, texts, highlighted, off);
                    drawOne(l, texts, k, on);
                    highlighted = k;
                }
            }
            if (windowInput.leftClick) {
                windowInput.leftClick = false;
                if (highlighted >= 0) {
                    drawOne(l, texts, highlighted, off);
                    return highlighted;
                }
            }
            // The text log and the right-click menu join here; until then
            // the right click cancels only a menu-mode list.
            if (takeRightClickOrEscape()) {
                drawOne(l, texts, highlighted, off);
                highlighted = -1;
                if (menu) return -1;
                waitState.interruptedKind = 2;
            }
        }
        if (!menu) graphics::animateCells();
    }
}

void resetChoicesBoot() {
    choiceSettings = ChoiceSettings{};
    choiceList.count = 0;
    choiceList.customCount = 0;
}

std::span<const script::CommandEntry> selectionCommands() { return kCommands; }

}  // namespace velk::text
