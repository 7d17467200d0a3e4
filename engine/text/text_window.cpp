// The text window: geometry, the glyph renderer, the text layer and its
// composition, showing and hiding, and the window commands.
#include "engine/text/text_window.h"

#include <algorithm>

#include "engine/graphics/image_loader.h"
#include "engine/script/interpreter.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/text/args.h"
#include "engine/text/scene_link.h"
#include "engine/text/text_log.h"
#include "engine/text/text_printer.h"
#include "platform/encoding.h"
#include "platform/fonts.h"

namespace velk::text {

TextWindow textWindow;
picture::Surface textLayer;
CoverageMap textCoverage;
GlyphSurface glyphSurface;

namespace {

using picture::blendT;
using picture::screenSurface;
using script::readNumber;

const std::string& defaultFaceName() {
    static const std::string face = platform::sj("ＭＳ ゴシック");
    return face;
}

// The layers follow the screen size, which is known only after the scenario
// was read.
void ensureLayers() {
    int w = screenSurface.width;
    int h = screenSurface.height;
    if (textLayer.width != w || textLayer.height != h) textLayer.create(w, h);
    if (textCoverage.width != w || textCoverage.height != h) {
        textCoverage.width = w;
        textCoverage.height = h;
        textCoverage.bytes.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(std::max(h, 0)), 0);
    }
}

void clearLayers() {
    ensureLayers();
    textLayer.fill(0);
    std::fill(textCoverage.bytes.begin(), textCoverage.bytes.end(), std::uint8_t{0});
}

void pasteCoverage(const platform::GlyphCoverage& g, int dx) {
    for (int y = 0; y < g.height && y < glyphSurface.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            int gx = dx + x;
            if (gx < 0 || gx >= glyphSurface.width) continue;
            std::uint8_t& d = glyphSurface.coverage[static_cast<std::size_t>(y * glyphSurface.width + gx)];
            d = std::max(d, g.at(x, y));
        }
}

// The glyph surface at three times the cell, filled black, the unit drawn
// white at its top-left corner.
void renderUnit(std::string_view unit, const GlyphStyle& style) {
    int w = 3 * style.glyphWidth;
    int h = 3 * style.glyphHeight;
    if (glyphSurface.width < w || glyphSurface.height < h) {
        glyphSurface.width = std::max(glyphSurface.width, w);
        glyphSurface.height = std::max(glyphSurface.height, h);
    }
    glyphSurface.coverage.assign(static_cast<std::size_t>(glyphSurface.width) * glyphSurface.height, 0);
    platform::FontFace face = platform::openFont(style.face);
    platform::CellSize size{w, h};
    if (unit.empty()) return;
    if (platform::isLeadByte(static_cast<unsigned char>(unit[0]))) {
        pasteCoverage(platform::renderGlyph(face, unit.substr(0, 2), size, style.bold), 0);
        return;
    }
    // Two half-width characters share the cell.
    int x = 0;
    for (std::size_t i = 0; i < unit.size() && i < 2; ++i) {
        if (unit[i] == 0) break;
        platform::GlyphCoverage g = platform::renderGlyph(face, unit.substr(i, 1), size, style.bold);
        pasteCoverage(g, x);
        x += g.advance;
    }
}

std::uint8_t filtered(int cx, int cy) {
    const int stride = glyphSurface.width;
    const std::uint8_t* p = glyphSurface.coverage.data() + static_cast<std::size_t>(3 * cy * stride + 3 * cx);
    unsigned sum = p[0] + 2u * p[1] + p[2];
    p += stride;
    sum += 2u * p[0] + 4u * p[1] + 2u * p[2];
    p += stride;
    sum += p[0] + 2u * p[1] + p[2];
    return static_cast<std::uint8_t>(sum >> 4);
}

bool onScreen(int x, int y) { return x >= 0 && y >= 0 && x < screenSurface.width && y < screenSurface.height; }

// Text sprites without a font of their own take the window's.
void syncTextSpriteFont() {
    graphics::TextSpriteFont& f = graphics::textWindowFont;
    f.face = textWindow.faceInUse;
    f.glyphWidth = textWindow.glyphWidth;
    f.glyphHeight = textWindow.glyphHeight;
    f.pitch = textWindow.pitchX;
    f.bold = textWindow.bold != 0;
    f.shadow = textWindow.shadow != 0;
}

void hideNow() {
    textWindow.shown = false;
    textWindow.inComposition = false;
    Rect r{textWindow.x1, textWindow.y1, textWindow.x2, textWindow.y2};
    graphics::refreshScreen(r);
    playWindowEffect(r);
}

void repaintWholeScreen() {
    graphics::refreshScreen();
    showAtOnce(Rect{0, 0, screenSurface.width - 1, screenSurface.height - 1});
}

// --- commands ---

struct WindowBackground {
    std::optional<std::uint32_t> color;
    std::string image;
};

WindowBackground readWindowBackground() {
    WindowBackground b;
    b.color = readColorOrString(b.image);
    return b;
}

// The loader reports a missing picture; when it is told to stay silent, the
// window is left without a rectangle and text lines print nothing.
void setWindowImage(const std::string& tag) {
    textWindow.windowColor = -1;
    loadPicture(textWindow.windowImage, tag);
}

void cmdSetwindow(bool) {
    int v[11];
    for (int i = 0; i < 11; ++i) {
        if (i) script::expectComma();
        v[i] = readNumber();
    }
    script::expectComma();
    WindowBackground bg = readWindowBackground();
    script::expectComma();
    int x1 = readNumber();
    script::expectComma();
    int y1 = readNumber();
    int x2 = 0;
    int y2 = 0;
    if (bg.color) {
        script::expectComma();
        x2 = readNumber();
        script::expectComma();
        y2 = readNumber();
    }
    if (v[2] < 0 || v[3] < 0) shell::reportErrorf("エラー", "setwindowの縦横文字数指定が間違っています。");
    forceHideTextWindow();
    clearTextPage();
    flushTextLog();
    TextWindow& w = textWindow;
    w.originX = v[0];
    w.originY = v[1];
    w.columns = v[2];
    w.rows = v[3];
    w.glyphWidth = v[4];
    w.glyphHeight = v[5];
    w.pitchX = v[6] + v[4];
    w.pitchY = v[7] + v[5];
    w.speed = v[8];
    w.bold = v[9];
    w.shadow = v[10];
    syncTextSpriteFont();
    w.x1 = x1;
    w.y1 = y1;
    if (bg.color) {
        w.windowColor = static_cast<std::int32_t>(*bg.color);
        w.windowImage.reset();
        w.x2 = x2;
        w.y2 = y2;
    } else {
        setWindowImage(bg.image);
        w.x2 = x1 + w.windowImage.cellWidth() - 1;
        w.y2 = y1 + w.windowImage.height - 1;
    }
    repaintWholeScreen();
}

void cmdSetwindow2(bool) {
    WindowBackground bg = readWindowBackground();
    if (bg.color) {
        textWindow.windowColor = static_cast<std::int32_t>(*bg.color);
        textWindow.windowImage.reset();
    } else {
        setWindowImage(bg.image);
    }
    repaintWholeScreen();
}

void cmdTextspeed(bool) { textWindow.speed = readNumber(); }

void cmdDefaultspeed(bool) {
    for (int i = 0; i < 3; ++i) {
        if (i) script::expectComma();
        textWindow.menuSpeeds[static_cast<std::size_t>(i)] = readNumber();
    }
}

void cmdLocate(bool) {
    int c = readNumber();
    script::expectComma();
    int r = readNumber();
    textWindow.column = c;
    textWindow.row = r;
}

void cmdBr(bool) { newLine(); }

void cmdPuttext(bool) {
    printText(script::readString());
    if (script::rightClickRestartRequest) shell::startScenario();
}

void cmdClickstr(bool) {
    std::string s = script::readString();
    script::expectComma();
    textWindow.clickstrMargin = readNumber();
    textWindow.clickstr = std::move(s);
}

void cmdLinepage(bool) { textWindow.linePage = true; }
void cmdTexton(bool) { printText(""); }
void cmdTextoff(bool) { forceHideTextWindow(); }

void cmdTextclear(bool) {
    logPageBreak();
    clearTextPage();
}

void cmdTextcommit(bool) { logPageBreak(); }

void cmdTextmode(bool) {
    int n = readNumber();
    if (textWindow.shown) forceHideTextWindow();
    textWindow.textMode = n;
}

void cmdErasetextwindow(bool) { textWindow.eraseMode = readNumber(); }
void cmdWindowback(bool) { textWindow.windowBehind = true; }
void cmdSetfont(bool) { textWindow.currentFace = script::readString(); }
void cmdDefaultfont(bool) { textWindow.defaultFace = script::readString(); }

void cmdLinkcolor(bool) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (i) script::expectComma();
        textWindow.linkColor[i] = static_cast<std::uint8_t>(readNumber());
    }
}

void cmdGetcursorpos(bool) {
    std::int32_t& x = readNumVarArg("getcurposの第１，２引数は数字変数です。");
    script::expectComma();
    std::int32_t& y = readNumVarArg("getcurposの第１，２引数は数字変数です。");
    x = cellX();
    y = cellY();
}

void cmdGetnextline(bool) {
    std::int32_t& x = readNumVarArg("getnextlineの第１，２引数は数字変数です。");
    script::expectComma();
    std::int32_t& y = readNumVarArg("getnextlineの第１，２引数は数字変数です。");
    x = textWindow.originX;
    y = textWindow.originY + (textWindow.row + 1) * textWindow.pitchY;
}

void cmdSpfont(bool) {
    graphics::TextSpriteFont f;
    f.face = script::readString();
    int v[6];
    for (int& n : v) {
        script::expectComma();
        n = readNumber();
    }
    f.glyphWidth = v[0];
    f.glyphHeight = v[1];
    f.pitch = v[2] + v[0];
    f.bold = v[4] != 0;
    f.shadow = v[5] != 0;
    graphics::spriteFont = std::move(f);
}

using script::CommandEntry;
using script::CommandGroup;
constexpr std::array kCommands{
    CommandEntry{"setwindow", CommandGroup::RunOnly, cmdSetwindow},
    CommandEntry{"setwindow2", CommandGroup::RunOnly, cmdSetwindow2},
    CommandEntry{"textspeed", CommandGroup::RunOnly, cmdTextspeed},
    CommandEntry{"defaultspeed", CommandGroup::DefineOnly, cmdDefaultspeed},
    CommandEntry{"locate", CommandGroup::RunOnly, cmdLocate},
    CommandEntry{"br", CommandGroup::RunOnly, cmdBr},
    CommandEntry{"puttext", CommandGroup::RunOnly, cmdPuttext},
    CommandEntry{"clickstr", CommandGroup::DefineOnly, cmdClickstr},
    CommandEntry{"linepage", CommandGroup::DefineOnly, cmdLinepage},
    CommandEntry{"texton", CommandGroup::RunOnly, cmdTexton},
    CommandEntry{"textoff", CommandGroup::RunOnly, cmdTextoff},
    CommandEntry{"textclear", CommandGroup::RunOnly, cmdTextclear},
    CommandEntry{"textcommit", CommandGroup::RunOnly, cmdTextcommit},
    CommandEntry{"textmode", CommandGroup::RunOnly, cmdTextmode},
    CommandEntry{"erasetextwindow", CommandGroup::RunOnly, cmdErasetextwindow},
    CommandEntry{"windowback", CommandGroup::DefineOnly, cmdWindowback},
    CommandEntry{"setfont", CommandGroup::RunOnly, cmdSetfont},
    CommandEntry{"defaultfont", CommandGroup::DefineOnly, cmdDefaultfont},
    CommandEntry{"linkcolor", CommandGroup::DefineOnly, cmdLinkcolor},
    CommandEntry{"getcursorpos", CommandGroup::RunOnly, cmdGetcursorpos},
    CommandEntry{"getnextline", CommandGroup::RunOnly, cmdGetnextline},
    CommandEntry{"spfont", CommandGroup::DefineOnly, cmdSpfont},
};

}  // namespace

int cellX() { return textWindow.originX + textWindow.column * textWindow.pitchX; }
int cellY() { return textWindow.originY + textWindow.row * textWindow.pitchY; }

GlyphStyle windowStyle(std::uint32_t color) { return glyphStyleOf(textWindow, textWindow.faceInUse, color); }

void drawGlyph(std::string_view unit, int x, int y, const GlyphStyle& style, bool toLayer,
               const std::optional<Rect>& clip) {
    const Rect box = clip.value_or(Rect{0, 0, screenSurface.width - 1, screenSurface.height - 1});
    auto inside = [&](int px, int py) {
        return onScreen(px, py) && px >= box.left && px <= box.right && py >= box.top && py <= box.bottom;
    };
    // A glyph larger than the screen cannot be seen; it is not rendered either.
    if (style.glyphWidth <= 0 || style.glyphHeight <= 0 || style.glyphWidth > screenSurface.width ||
        style.glyphHeight > screenSurface.height)
        return;
    if (toLayer) ensureLayers();
    renderUnit(unit, style);
    const std::uint8_t color[3] = {static_cast<std::uint8_t>(style.color), static_cast<std::uint8_t>(style.color >> 8),
                                   static_cast<std::uint8_t>(style.color >> 16)};
    for (int cy = 0; cy < style.glyphHeight; ++cy) {
        for (int cx = 0; cx < style.glyphWidth; ++cx) {
            int px = x + cx;
            int py = y + cy;
            if (!inside(px, py)) continue;
            std::uint8_t a = filtered(cx, cy);
            std::uint8_t* s = screenSurface.pixel(px, py);
            std::uint8_t* l = toLayer ? textLayer.pixel(px, py) : nullptr;
            for (int c = 0; c < 3; ++c) {
                std::uint8_t ink = blendT(color[c], a);
                if (l) l[c] = ink;
                s[c] = static_cast<std::uint8_t>(std::min(255, ink + blendT(s[c], 255u - a)));
            }
            if (toLayer) textCoverage.at(px, py) = a;
            if (style.shadow && inside(px + 1, py)) {
                std::uint8_t* right = screenSurface.pixel(px + 1, py);
                for (int c = 0; c < 3; ++c) right[c] = blendT(right[c], 255u - a);
            }
        }
    }
}

void showScreenArea(int x, int y, int w, int h) { showAtOnce(Rect{x, y, x + w - 1, y + h - 1}); }

std::optional<Rect> clampedWindowRect() {
    Rect r{std::max(textWindow.x1, 0), std::max(textWindow.y1, 0), std::min(textWindow.x2, screenSurface.width - 1),
           std::min(textWindow.y2, screenSurface.height - 1)};
    if (r.right < r.left || r.bottom < r.top) return std::nullopt;
    return r;
}

Rect windowEffectRect() { return Rect{textWindow.x1, textWindow.y1, textWindow.x2 + 2, textWindow.y2 + 2}; }

void composeTextWindow(const Rect& area, TextLayerPass pass) {
    if (!textWindow.inComposition || screenSurface.empty()) return;
    if ((pass == TextLayerPass::BehindFrontSprites) != textWindow.windowBehind) return;
    ensureLayers();
    Rect a{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, screenSurface.width - 1),
           std::min(area.bottom, screenSurface.height - 1)};
    if (auto w = clampedWindowRect()) {
        Rect r{std::max(a.left, w->left), std::max(a.top, w->top), std::min(a.right, w->right),
               std::min(a.bottom, w->bottom)};
        if (textWindow.windowColor >= 0 && r.left <= r.right && r.top <= r.bottom) {
            auto c = static_cast<std::uint32_t>(textWindow.windowColor);
            const unsigned mul[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
            for (int y = r.top; y <= r.bottom; ++y) {
                std::uint8_t* p = screenSurface.pixel(r.left, y);
                for (int x = r.left; x <= r.right; ++x, p += 3)
                    for (int k = 0; k < 3; ++k) p[k] = blendT(p[k], mul[k]);
            }
        } else if (textWindow.windowColor < 0 && !textWindow.windowImage.empty() && r.left <= r.right &&
                   r.top <= r.bottom) {
            graphics::blitSurface(textWindow.windowImage, screenSurface, r, textWindow.x1, textWindow.y1);
        }
        textWindow.shown = true;
    }
    if (textWindow.textMode != 1) return;
    for (int y = a.top; y <= a.bottom; ++y) {
        for (int x = a.left; x <= a.right; ++x) {
            std::uint8_t* s = screenSurface.pixel(x, y);
            if (textWindow.shadow && x > 0) {
                std::uint8_t left = textCoverage.at(x - 1, y);
                if (left)
                    for (int k = 0; k < 3; ++k) s[k] = blendT(s[k], 255u - left);
            }
            std::uint8_t cov = textCoverage.at(x, y);
            if (!cov) continue;
            const std::uint8_t* l = textLayer.pixel(x, y);
            for (int k = 0; k < 3; ++k) s[k] = static_cast<std::uint8_t>(std::min(255, l[k] + blendT(s[k], 255u - cov)));
        }
    }
}

void showTextWindow() {
    textWindow.inComposition = true;
    graphics::refreshScreen();
    textWindow.shown = true;
    playWindowEffect(windowEffectRect());
}

void newLine() {
    logLineEnd();
    textWindow.column = 0;
    ++textWindow.row;
    if (textWindow.row >= textWindow.rows) shell::reportErrorf("エラー", "文字が枠をはみ出してしまいました。");
}

void clearTextPage() {
    textWindow.column = 0;
    textWindow.row = 0;
    clearLayers();
    textWindow.faceInUse = textWindow.currentFace;
    syncTextSpriteFont();
    if (!textWindow.shown) return;
    Rect r = windowEffectRect();
    graphics::refreshScreen(r);
    showAtOnce(r);
    textWindow.shown = true;
}

void hideTextWindow() {
    if (textWindow.shown && textWindow.eraseMode != 0) hideNow();
}

void forceHideTextWindow() {
    if (textWindow.shown || textWindow.inComposition) hideNow();
}

void resetTextWindowRun() {
    TextWindow& w = textWindow;
    w.originX = 8;
    w.originY = 16;
    w.columns = 23;
    w.rows = 16;
    w.glyphWidth = w.glyphHeight = 26;
    w.pitchX = 26;
    w.pitchY = 28;
    w.speed = 20;
    w.bold = w.shadow = 1;
    w.x1 = w.y1 = 0;
    w.x2 = shell::screenWidth;
    w.y2 = shell::screenHeight;
    w.windowColor = 0x999999;
    w.windowImage.reset();
    w.column = w.row = 0;
    w.textColor = {255, 255, 255};
    w.faceInUse = w.currentFace;
    w.shown = w.inComposition = false;
    w.textMode = 1;
    w.eraseMode = 1;
    w.charactersInLine = 0;
    w.linkCount = 0;
    w.linkOpen = false;
    syncTextSpriteFont();
    clearLayers();
}

void resetTextWindowBoot() {
    textWindow = TextWindow{};
    textWindow.defaultFace = defaultFaceName();
    textWindow.currentFace = textWindow.defaultFace;
    textWindow.faceInUse = textWindow.currentFace;
    graphics::spriteFont.reset();
    syncTextSpriteFont();
}

void applyDefaultFace() {
    textWindow.currentFace = textWindow.defaultFace;
    textWindow.faceInUse = textWindow.defaultFace;
}

const std::vector<std::string>& menuFontFaces() {
    static const std::vector<std::string> faces = [] {
        std::vector<std::string> f = platform::listFixedPitchJapaneseFonts();
        if (f.size() > 999) f.resize(999);
        return f;
    }();
    return faces;
}

void selectMenuFont(int index) {
    const auto& faces = menuFontFaces();
    if (index >= 0 && static_cast<std::size_t>(index) < faces.size())
        textWindow.currentFace = faces[static_cast<std::size_t>(index)];
}

void selectDefaultFont() { textWindow.currentFace = textWindow.defaultFace; }

std::span<const script::CommandEntry> textWindowCommands() { return kCommands; }

}  // namespace velk::text
