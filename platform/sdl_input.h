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

// The window: a menu bar above the picture, or in full screen a window of
// desktop size with the picture scaled to fit (black bars, aspect kept) and
// the menu bar drawn over it.
struct WindowLayout {
    int barHeight = 0;
    bool fullScreen = false;
    int windowWidth = 0;
    int windowHeight = 0;
    int pictureWidth = 640;
    int pictureHeight = 480;
};

// Where the picture is drawn in the window.
WindowRect pictureRect(const WindowLayout& layout);

struct ClientPoint {
    int x = 0;
    int y = 0;
};
// A window pixel in picture coordinates; nothing for a pixel of the menu
// bar's own strip in window mode (not part of the client area). In full
// screen the black bars give coordinates outside the picture.
std::optional<ClientPoint> windowToClient(const WindowLayout& layout, int windowX, int windowY);

// Whether SDL's video driver `driver` gives the engine a window. SDL falls
// back silently to `offscreen` (or `dummy`) when the display does not answer;
// those are taken only when SDL_VIDEODRIVER (`requested`: its value, a
// comma-separated list, letter case ignored) names them.
bool videoDriverGivesWindow(std::string_view driver, std::string_view requested);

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
