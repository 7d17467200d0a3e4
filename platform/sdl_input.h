// SPDX-License-Identifier: MIT
#pragma once
// How the window's pixels map to the engine's picture, and how the host's
// keys map to the engine's keys. Kept apart from the window so that the
// rules can be checked without a display.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace velk::platform {

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window: a menu bar above the picture at a whole scale (centred below
// the bar when the desktop made the window larger), or, when the window
// fills, the picture as large as the part below the bar allows; in full
// screen a window of desktop size with the picture scaled to fit and the
// menu bar drawn over it. Scaled to fit: any scale, aspect kept, centred
// between black bars.
struct WindowLayout {
    int barHeight = 0;
    bool fullScreen = false;
    int windowWidth = 0;
    int windowHeight = 0;
    int pictureWidth = 640;
    int pictureHeight = 480;
    int scale = 1;  // window mode only
    bool fill = false;  // window mode only: scaled to fit instead of `scale`
};

// The part of the desktop a window may use (panels left out) and the
// thickness of the frame the desktop draws around a window; 0 where the
// desktop does not say.
struct DesktopArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
struct FrameBorders {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
// A window in window mode: the whole scale of its picture (for Fill the
// whole part of its scale), and its client area (menu bar and picture) on
// the desktop.
struct ScaledWindow {
    int scale = 1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The picture's size scaled to fit an area: the largest with its aspect
// kept (to the nearest pixel) that the area holds; nothing for an empty
// area or picture.
struct PictureSize {
    int width = 0;
    int height = 0;
};
PictureSize fittedSize(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

// The largest whole scale at which the picture, the bar and the frame fit
// the desktop area; at least 1 (also when the desktop says nothing).
int fitScale(int pictureWidth, int pictureHeight, int barHeight, const DesktopArea& desktop,
             const FrameBorders& frame);
// The whole scale a player asked for by its number; 0 for Fit, Fill and Auto.
int askedScale(WindowScale requested);
// The window for a requested scale. 1x, 2x and 3x are taken as asked where
// they fit the desktop area, else limited to fitScale (a desktop that says
// nothing takes them as asked); Fit is fitScale; Auto (no choice made) is
// fitScale but at most 2x: a desktop with room for the picture twice over
// is a high-density one, or at least one on which 1x is a stamp, while 3x
// and more are left to the player. Fill is the largest picture, at any
// scale with the aspect kept, that fits as Fit does, but never smaller
// than 1x.
// The client area goes to `preferredX`, `preferredY`, moved up and left
// just enough to keep the window on the desktop area where it would run
// past its right or bottom edge.
ScaledWindow scaledWindow(WindowScale requested, int pictureWidth, int pictureHeight, int barHeight,
                          const DesktopArea& desktop, const FrameBorders& frame, int preferredX, int preferredY);

// Where the picture is drawn in the window.
WindowRect pictureRect(const WindowLayout& layout);

struct ClientPoint {
    int x = 0;
    int y = 0;
};
// The picture pixel a window pixel shows: the one under its centre, found
// as the window's stretch finds it (at a whole scale x / scale, y / scale
// rounded down). Nothing for a pixel of the menu bar's own strip in window
// mode (not part of the client area). A pixel beside the picture (the
// black bars, or the pointer dragged out of the window) gives the nearest
// pixel of the picture's edge.
std::optional<ClientPoint> windowToClient(const WindowLayout& layout, int windowX, int windowY);
// The first window pixel (left, top) that shows the picture pixel (x, y):
// where the pointer goes to be at (x, y). A point off the picture is taken
// onto its edge.
ClientPoint clientToWindow(const WindowLayout& layout, int x, int y);

// Whether SDL's video driver `driver` gives the engine a window. SDL falls
// back silently to `offscreen` (or `dummy`) when the display does not answer;
// those are taken only when SDL_VIDEODRIVER (`requested`: its value, a
// comma-separated list, letter case ignored) names them.
bool videoDriverGivesWindow(std::string_view driver, std::string_view requested);

// Whether SDL's video start may take its Wayland driver (SDL 2 tries X11
// first): SDL_VIDEODRIVER (`requested`) names it, or, that being empty, a
// Wayland display is named and no X display is. With both named SDL takes
// the X display.
bool videoStartMayUseWayland(std::string_view requested, std::string_view display, std::string_view waylandDisplay);

// The engine's key for an SDL key code; KeyNone for keys it does not know.
Key keyFromSdl(int sdlKeycode);
// The SDL key code of an engine key (for the held-key state); 0 for none.
int sdlKeycodeOf(Key key);

// The character messages a typed UTF-8 text gives: the character code for
// ASCII, the cp932 bytes one by one for the rest (as a cp932 window receives
// them). Characters without a cp932 form give nothing.
std::vector<int> charCodesOfText(std::string_view utf8);

// The character message of a key that types a control character (Enter,
// escape, backspace, tab); 0 for others.
int controlCharOfKey(Key key);

// A menu caption for display: cp932 to UTF-8, "&" mnemonic markers removed
// ("&&" stays one "&"), and the shortcut after a tab split off.
struct MenuCaption {
    std::string label;
    std::string shortcut;
};
MenuCaption menuCaptionOf(std::string_view cp932Caption);

}  // namespace velk::platform
