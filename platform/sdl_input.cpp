// SPDX-License-Identifier: MIT
#include "platform/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "platform/ascii.h"
#include "platform/encoding.h"

namespace velk::platform {
namespace {

// Searched from the top in both directions, so order matters where two SDL keys share an engine
// key: KeyEnter turns back into SDLK_RETURN and KeyCtrl into SDLK_LCTRL because those come first.
// F2 to F11 count up from KeyF1 and need consecutive values in Key.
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

PictureSize fittedSize(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
    const long long pw = pictureWidth, ph = pictureHeight, aw = areaWidth, ah = areaHeight;
    // The side that limits takes the area's whole length; the other is
    // rounded to the nearest pixel (halves up).
    if (aw * ph <= ah * pw) return {areaWidth, static_cast<int>(std::min(ah, (2 * ph * aw + pw) / (2 * pw)))};
    return {static_cast<int>(std::min(aw, (2 * pw * ah + ph) / (2 * ph))), areaHeight};
}

WindowRect pictureRect(const WindowLayout& l) {
    if (l.fullScreen) {
        const PictureSize s = fittedSize(l.pictureWidth, l.pictureHeight, l.windowWidth, l.windowHeight);
        if (s.width <= 0) return {};
        return {(l.windowWidth - s.width) / 2, (l.windowHeight - s.height) / 2, s.width, s.height};
    }
    if (l.fill) {
        const int below = l.windowHeight - l.barHeight;
        const PictureSize s = fittedSize(l.pictureWidth, l.pictureHeight, l.windowWidth, below);
        if (s.width > 0) return {(l.windowWidth - s.width) / 2, l.barHeight + (below - s.height) / 2, s.width, s.height};
        // No room known yet: as at 1x.
    }
    const int k = l.fill ? 1 : std::max(1, l.scale);
    const int w = l.pictureWidth * k;
    const int h = l.pictureHeight * k;
    // A tiling desktop gives the window a size of its own, larger than
    // asked for: the picture sits in the middle of what is below the bar.
    // A smaller window (or one of no size yet) keeps it top left.
    const int x = std::max(0, (l.windowWidth - w) / 2);
    const int y = l.barHeight + std::max(0, (l.windowHeight - l.barHeight - h) / 2);
    return {x, y, w, h};
}

namespace {

// SDL's stretch (its software renderer's, the window's own) takes each
// destination pixel's source at the pixel's centre, stepping in 16.16 fixed
// point from half a step: where a centre falls within a hair of a boundary
// between two picture pixels, the rounded step decides which one is shown,
// and the same steps here give the one shown.
struct Stretch {
    long long step = 0;  // one window pixel in picture pixels, 16.16
    int shown = 0;       // the picture's size in the window
    int size = 0;        // its own size

    Stretch(int shownSize, int pictureSize) : shown(shownSize), size(pictureSize) {
        if (shown > 0 && size > 0) step = (static_cast<long long>(size) << 16) / shown;
    }
    bool valid() const { return step > 0; }
    // The picture pixel shown at `offset` window pixels from the picture's
    // start; beside the picture the nearest edge pixel.
    int source(long long offset) const {
        if (offset < 0) return 0;
        if (offset >= shown) return size - 1;
        return static_cast<int>(std::min<long long>((step / 2 + offset * step) >> 16, size - 1));
    }
    // The first offset that shows picture pixel `p`.
    int first(int p) const {
        p = std::clamp(p, 0, size - 1);
        // The least offset o with step / 2 + o * step >= p << 16.
        const long long need = (static_cast<long long>(p) << 16) - step / 2;
        long long o = need <= 0 ? 0 : (need + step - 1) / step;
        return static_cast<int>(std::min<long long>(o, shown - 1));
    }
};

}  // namespace

std::optional<ClientPoint> windowToClient(const WindowLayout& l, int windowX, int windowY) {
    if (!l.fullScreen && windowY < l.barHeight) return std::nullopt;
    const WindowRect r = pictureRect(l);
    const Stretch across(r.width, l.pictureWidth);
    const Stretch down(r.height, l.pictureHeight);
    if (!across.valid() || !down.valid()) return std::nullopt;
    return ClientPoint{across.source(static_cast<long long>(windowX) - r.x),
                       down.source(static_cast<long long>(windowY) - r.y)};
}

ClientPoint clientToWindow(const WindowLayout& l, int x, int y) {
    const WindowRect r = pictureRect(l);
    const Stretch across(r.width, l.pictureWidth);
    const Stretch down(r.height, l.pictureHeight);
    if (!across.valid() || !down.valid()) return {r.x, r.y};
    return {r.x + across.first(x), r.y + down.first(y)};
}

int fitScale(int pictureWidth, int pictureHeight, int barHeight, const DesktopArea& desktop, const FrameBorders& frame) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || desktop.width <= 0 || desktop.height <= 0) return 1;
    const int across = (desktop.width - frame.left - frame.right) / pictureWidth;
    // Only the height gives up room for the bar. A frameless 1920x1080 desktop with a bar of 20
    // fits 640x480 three times across but 1060 / 480 = 2 times down, so 2.
    const int down = (desktop.height - frame.top - frame.bottom - barHeight) / pictureHeight;
    return std::max(1, std::min(across, down));
}

int askedScale(WindowScale requested) {
    switch (requested) {
        case WindowScale::One: return 1;
        case WindowScale::Two: return 2;
        case WindowScale::Three: return 3;
        case WindowScale::Fit:
        case WindowScale::Fill:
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
        case WindowScale::Fill: w.scale = fit; break;
        case WindowScale::Auto: w.scale = std::min(2, fit); break;
    }
    w.width = pictureWidth * w.scale;
    w.height = pictureHeight * w.scale + barHeight;
    if (requested == WindowScale::Fill && known) {
        const PictureSize s = fittedSize(pictureWidth, pictureHeight, desktop.width - frame.left - frame.right,
                                         desktop.height - frame.top - frame.bottom - barHeight);
        // Never below 1x, as Fit: a desktop smaller than the picture cuts it off.
        if (s.width > w.width) {
            w.width = s.width;
            w.height = s.height + barHeight;
        }
    }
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
    // Printable ASCII keys have the same value on both sides; space is already in the table.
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
        // A sequence cut off by the end of the text is shortened to what is left; a lone non-ASCII
        // byte then gives no code.
        n = std::min(n, utf8.size() - i);
        if (n == 1) {
            if (c < 0x80) codes.push_back(c);
        } else if (auto cp932 = utf8ToCp932(utf8.substr(i, n))) {
            // Unsigned, so that bytes from 0x80 up do not turn negative: "あ" gives 130, then 160.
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
        // The key's own value serves as the character code, so these four must keep their ASCII
        // control values in Key.
        case KeyTab: return key;
        default: return 0;
    }
}

MenuCaption menuCaptionOf(std::string_view cp932Caption) {
    std::string utf8 = cp932ToUtf8(cp932Caption);
    MenuCaption out;
    std::string_view rest = utf8;
    // Split before the markers are removed, so an "&" in the shortcut stays.
    if (std::size_t tab = rest.find('\t'); tab != std::string_view::npos) {
        out.shortcut = std::string(rest.substr(tab + 1));
        rest = rest.substr(0, tab);
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '&') {
            // "&File" becomes "File" and "A && B" becomes "A & B"; a single "&" at the end is
            // dropped.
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
