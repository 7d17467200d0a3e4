// SPDX-License-Identifier: MIT
#include "platform/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ascii.h"
#include "platform/encoding.h"

namespace velk::platform {
namespace {

constexpr std::pair<int, Key> namedKeys[] = {
    {SDLK_RETURN, KeyEnter},     {SDLK_KP_ENTER, KeyEnter},   {SDLK_ESCAPE, KeyEscape},
    {SDLK_BACKSPACE, KeyBackspace}, {SDLK_TAB, KeyTab},       {SDLK_SPACE, KeySpace},
    {SDLK_UP, KeyUp},            {SDLK_DOWN, KeyDown},        {SDLK_LEFT, KeyLeft},
    {SDLK_RIGHT, KeyRight},      {SDLK_PAGEUP, KeyPageUp},    {SDLK_PAGEDOWN, KeyPageDown},
    {SDLK_LCTRL, KeyCtrl},       {SDLK_RCTRL, KeyCtrl},       {SDLK_LALT, KeyAlt},
    {SDLK_RALT, KeyAlt},         {SDLK_LSHIFT, KeyShift},     {SDLK_RSHIFT, KeyShift},
    {SDLK_F1, KeyF1},            {SDLK_F2, static_cast<Key>(KeyF1 + 1)},
    {SDLK_F3, static_cast<Key>(KeyF1 + 2)},  {SDLK_F4, static_cast<Key>(KeyF1 + 3)},
    {SDLK_F5, static_cast<Key>(KeyF1 + 4)},  {SDLK_F6, static_cast<Key>(KeyF1 + 5)},
    {SDLK_F7, static_cast<Key>(KeyF1 + 6)},  {SDLK_F8, static_cast<Key>(KeyF1 + 7)},
    {SDLK_F9, static_cast<Key>(KeyF1 + 8)},  {SDLK_F10, static_cast<Key>(KeyF1 + 9)},
    {SDLK_F11, static_cast<Key>(KeyF1 + 10)}, {SDLK_F12, KeyF12},
};

// Whether SDL_VIDEODRIVER's value (a comma-separated list, letter case
// ignored) names `driver`.
bool listsDriver(std::string_view requested, std::string_view driver) {
    while (!requested.empty()) {
        const std::size_t comma = requested.find(',');
        if (equalFoldedAscii(requested.substr(0, comma), driver)) return true;
        if (comma == std::string_view::npos) break;
        requested.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

WindowRect pictureRect(const WindowLayout& l) {
    if (!l.fullScreen) {
        const int k = std::max(1, l.scale);
        const int w = l.pictureWidth * k;
        const int h = l.pictureHeight * k;
        // A tiling desktop gives the window a size of its own, larger than
        // asked for: the picture sits in the middle of what is below the
        // bar. A smaller window (or one of no size yet) keeps it top left.
        const int x = std::max(0, (l.windowWidth - w) / 2);
        const int y = l.barHeight + std::max(0, (l.windowHeight - l.barHeight - h) / 2);
        return {x, y, w, h};
    }
    if (l.pictureWidth <= 0 || l.pictureHeight <= 0 || l.windowWidth <= 0 || l.windowHeight <= 0) return {};
    double scale = std::min(static_cast<double>(l.windowWidth) / l.pictureWidth,
                            static_cast<double>(l.windowHeight) / l.pictureHeight);
    int w = std::min(l.windowWidth, static_cast<int>(std::lround(l.pictureWidth * scale)));
    int h = std::min(l.windowHeight, static_cast<int>(std::lround(l.pictureHeight * scale)));
    return {(l.windowWidth - w) / 2, (l.windowHeight - h) / 2, w, h};
}

std::optional<ClientPoint> windowToClient(const WindowLayout& l, int windowX, int windowY) {
    if (!l.fullScreen && windowY < l.barHeight) return std::nullopt;
    WindowRect r = pictureRect(l);
    if (r.width <= 0 || r.height <= 0 || l.pictureWidth <= 0 || l.pictureHeight <= 0) return std::nullopt;
    // Rounded down, also left of and above the picture, then onto its edge.
    auto map = [](int v, int origin, int shown, int size) {
        const auto scaled = static_cast<long long>(v - origin) * size;
        long long p = scaled / shown;
        if (scaled % shown != 0 && scaled < 0) --p;
        return static_cast<int>(std::clamp<long long>(p, 0, size - 1));
    };
    return ClientPoint{map(windowX, r.x, r.width, l.pictureWidth), map(windowY, r.y, r.height, l.pictureHeight)};
}

int fitScale(int pictureWidth, int pictureHeight, int barHeight, const DesktopArea& desktop, const FrameBorders& frame) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || desktop.width <= 0 || desktop.height <= 0) return 1;
    const int across = (desktop.width - frame.left - frame.right) / pictureWidth;
    const int down = (desktop.height - frame.top - frame.bottom - barHeight) / pictureHeight;
    return std::max(1, std::min(across, down));
}

int askedScale(WindowScale requested) {
    switch (requested) {
        case WindowScale::One: return 1;
        case WindowScale::Two: return 2;
        case WindowScale::Three: return 3;
        case WindowScale::Fit:
        case WindowScale::Auto: break;
    }
    return 0;
}

ScaledWindow scaledWindow(WindowScale requested, int pictureWidth, int pictureHeight, int barHeight,
                          const DesktopArea& desktop, const FrameBorders& frame, int preferredX, int preferredY) {
    ScaledWindow w;
    const int fit = fitScale(pictureWidth, pictureHeight, barHeight, desktop, frame);
    const bool known = desktop.width > 0 && desktop.height > 0;
    switch (requested) {
        case WindowScale::One:
        case WindowScale::Two:
        case WindowScale::Three:
            w.scale = askedScale(requested);
            // A window larger than the desktop would hide part of the picture.
            if (known) w.scale = std::min(w.scale, fit);
            break;
        case WindowScale::Fit: w.scale = fit; break;
        case WindowScale::Auto: w.scale = std::min(2, fit); break;
    }
    w.width = pictureWidth * w.scale;
    w.height = pictureHeight * w.scale + barHeight;
    w.x = preferredX;
    w.y = preferredY;
    if (desktop.width > 0 && desktop.height > 0) {
        const int right = desktop.x + desktop.width - frame.right;
        const int bottom = desktop.y + desktop.height - frame.bottom;
        if (w.x + w.width > right) w.x = std::max(desktop.x + frame.left, right - w.width);
        if (w.y + w.height > bottom) w.y = std::max(desktop.y + frame.top, bottom - w.height);
    }
    return w;
}

bool videoDriverGivesWindow(std::string_view driver, std::string_view requested) {
    if (driver.empty()) return false;
    if (!equalFoldedAscii(driver, "offscreen") && !equalFoldedAscii(driver, "dummy")) return true;
    return listsDriver(requested, driver);
}

bool videoStartMayUseWayland(std::string_view requested, std::string_view display, std::string_view waylandDisplay) {
    if (requested.empty()) return display.empty() && !waylandDisplay.empty();
    return listsDriver(requested, "wayland");
}

Key keyFromSdl(int sdlKeycode) {
    for (const auto& [code, key] : namedKeys)
        if (code == sdlKeycode) return key;
    if (sdlKeycode > 32 && sdlKeycode < 127) return static_cast<Key>(sdlKeycode);
    return KeyNone;
}

int sdlKeycodeOf(Key key) {
    for (const auto& [code, k] : namedKeys)
        if (k == key) return code;
    if (key > 32 && key < 127) return key;
    return 0;
}

std::vector<int> charCodesOfText(std::string_view utf8) {
    std::vector<int> codes;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        n = std::min(n, utf8.size() - i);
        if (n == 1) {
            if (c < 0x80) codes.push_back(c);
        } else if (auto cp932 = utf8ToCp932(utf8.substr(i, n))) {
            for (char b : *cp932) codes.push_back(static_cast<unsigned char>(b));
        }
        i += n;
    }
    return codes;
}

int controlCharOfKey(Key key) {
    switch (key) {
        case KeyEnter:
        case KeyEscape:
        case KeyBackspace:
        case KeyTab: return key;
        default: return 0;
    }
}

MenuCaption menuCaptionOf(std::string_view cp932Caption) {
    std::string utf8 = cp932ToUtf8(cp932Caption);
    MenuCaption out;
    std::string_view rest = utf8;
    if (std::size_t tab = rest.find('\t'); tab != std::string_view::npos) {
        out.shortcut = std::string(rest.substr(tab + 1));
        rest = rest.substr(0, tab);
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '&') {
            if (i + 1 < rest.size() && rest[i + 1] == '&') {
                out.label += '&';
                ++i;
            }
            continue;
        }
        out.label += rest[i];
    }
    return out;
}

}  // namespace velk::platform
