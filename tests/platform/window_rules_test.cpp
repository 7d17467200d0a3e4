// SPDX-License-Identifier: MIT
// The window's mapping rules, without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/encoding.h"
#include "platform/sdl_input.h"

namespace velk::platform {
namespace {

TEST(WindowLayout, PictureBelowTheBarOrScaledIntoTheDesktop) {
    struct Case {
        WindowLayout layout;
        WindowRect expected;
    };
    const Case cases[] = {
        {{20, false, 640, 500, 640, 480}, {0, 20, 640, 480}},
        {{20, false, 800, 620, 800, 600}, {0, 20, 800, 600}},
        // A tiling desktop makes the window larger than asked: the picture
        // sits in the middle of the part below the bar.
        {{20, false, 1280, 800, 640, 480}, {320, 170, 640, 480}},
        {{20, false, 641, 503, 640, 480}, {0, 21, 640, 480}},  // odd spare pixels: the extra one right and below
        {{20, false, 600, 400, 640, 480}, {0, 20, 640, 480}},  // smaller than asked: cut off right and below
        {{20, false, 0, 0, 640, 480}, {0, 20, 640, 480}},      // size unknown yet
        {{20, true, 640, 480, 640, 480}, {0, 0, 640, 480}},       // same size: no bars
        {{20, true, 1920, 1080, 640, 480}, {240, 0, 1440, 1080}},  // wide desktop: bars left and right
        {{20, true, 1280, 1024, 640, 480}, {0, 32, 1280, 960}},    // tall desktop: bars above and below
        {{20, true, 1024, 768, 800, 600}, {0, 0, 1024, 768}},
        {{20, true, 0, 0, 640, 480}, {0, 0, 0, 0}},
        // A handheld's 1280x800: the height filled at 5/3 (1066.67 rounds
        // to 1067 columns), 106 black columns left, 107 right.
        {{20, true, 1280, 800, 640, 480}, {106, 0, 1067, 800}},
        {{20, true, 1280, 800, 800, 600}, {106, 0, 1067, 800}},
        {{20, true, 1366, 768, 640, 480}, {171, 0, 1024, 768}},
        {{20, true, 1280, 720, 800, 600}, {160, 0, 960, 720}},
        // A window that fills: the picture as large as the part below the
        // bar allows, in its middle.
        {{20, false, 1040, 800, 640, 480, 1, true}, {0, 20, 1040, 780}},
        {{20, false, 1280, 800, 640, 480, 1, true}, {120, 20, 1040, 780}},  // a tiling desktop's larger window
        {{20, false, 1200, 1000, 640, 480, 1, true}, {0, 60, 1200, 900}},   // taller than its shape: bars above and below
        {{20, false, 0, 0, 640, 480, 1, true}, {0, 20, 640, 480}},          // size unknown yet: as at 1x
        {{20, false, 640, 15, 640, 480, 1, true}, {0, 20, 640, 480}},        // no room below the bar
    };
    for (const Case& c : cases) {
        WindowRect r = pictureRect(c.layout);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST(WindowLayout, WindowPixelsToClientCoordinates) {
    const WindowLayout window{20, false, 640, 500, 640, 480};
    const WindowLayout wide{20, true, 1920, 1080, 640, 480};
    const WindowLayout tall{20, true, 1280, 1024, 640, 480};
    const WindowLayout tiled{20, false, 1280, 800, 640, 480};
    struct Case {
        const WindowLayout* layout;
        int wx, wy;
        bool inClient;
        int x, y;
    };
    const Case cases[] = {
        {&window, 0, 20, true, 0, 0},      {&window, 639, 499, true, 639, 479},
        {&window, 100, 19, false, 0, 0},   // the bar is no client area
        {&wide, 240, 0, true, 0, 0},       {&wide, 1679, 1079, true, 639, 479},
        // Window row 2 is three quarters picture row 1 (which starts at 2.25).
        {&wide, 241, 2, true, 0, 1},       {&wide, 243, 3, true, 1, 1},
        // In a black bar: the nearest pixel of the picture's edge.
        {&wide, 100, 500, true, 0, 222},    // left of the picture
        {&wide, 1700, 1079, true, 639, 479},  // right of it
        {&tall, 640, 0, true, 320, 0},      // above it: the top rows count as "near the top"
        {&tall, 640, 1023, true, 320, 479},  // below it
        // A window larger than asked, the picture in its middle.
        {&tiled, 320, 170, true, 0, 0},    {&tiled, 959, 649, true, 639, 479},
        {&tiled, 100, 300, true, 0, 130},   // beside the picture: its edge
        {&tiled, 1000, 19, false, 0, 0},    // the bar still is no client area
    };
    for (const Case& c : cases) {
        auto p = windowToClient(*c.layout, c.wx, c.wy);
        ASSERT_EQ(p.has_value(), c.inClient) << c.wx << "," << c.wy;
        if (!p) continue;
        EXPECT_EQ(p->x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(p->y, c.y) << c.wx << "," << c.wy;
    }
}

TEST(WindowLayout, AScaledWindowMapsWholeSquaresToOnePixel) {
    WindowLayout twice{20, false, 1280, 980, 640, 480};
    twice.scale = 2;
    WindowLayout thrice{20, false, 2400, 1820, 800, 600};
    thrice.scale = 3;
    const WindowRect r = pictureRect(twice);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 960);
    struct Case {
        const WindowLayout* layout;
        int wx, wy;
        bool inClient;
        int x, y;
    };
    const Case cases[] = {
        {&twice, 0, 20, true, 0, 0},        {&twice, 1, 21, true, 0, 0},  // one square of 2x2
        {&twice, 2, 22, true, 1, 1},        {&twice, 202, 20, true, 101, 0},
        {&twice, 203, 21, true, 101, 0},    {&twice, 204, 20, true, 102, 0},
        {&twice, 1279, 979, true, 639, 479},
        {&twice, 500, 19, false, 0, 0},     // the bar keeps its own height
        {&twice, 1280, 500, true, 639, 240},  // dragged out of the window: the edge
        {&twice, -5, 990, true, 0, 479},
        {&thrice, 2, 22, true, 0, 0},       {&thrice, 3, 23, true, 1, 1},
        {&thrice, 2399, 1819, true, 799, 599},
    };
    for (const Case& c : cases) {
        auto p = windowToClient(*c.layout, c.wx, c.wy);
        ASSERT_EQ(p.has_value(), c.inClient) << c.wx << "," << c.wy;
        if (!p) continue;
        EXPECT_EQ(p->x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(p->y, c.y) << c.wx << "," << c.wy;
    }
}

// Between whole scales each window pixel straddles two picture pixels: it
// must show, and the pointer there must be at, the one that covers the
// larger part of it (up to the stretch's 16.16 rounding, a thirty-second of
// a pixel), and every picture pixel must be shown somewhere, so that a
// button one pixel wide can still be hit.
TEST(WindowLayout, EachWindowPixelMapsToThePicturePixelCoveringMostOfIt) {
    struct Case {
        const char* name;
        WindowLayout layout;
    };
    const Case cases[] = {
        {"1280x800 full screen", {20, true, 1280, 800, 640, 480}},
        {"800x600 on 1280x800", {20, true, 1280, 800, 800, 600}},
        {"1920x1080 full screen", {20, true, 1920, 1080, 640, 480}},
        {"1366x768 full screen", {20, true, 1366, 768, 640, 480}},
        {"800x600 on 1024x768", {20, true, 1024, 768, 800, 600}},
        {"a window filling 1280x800", {20, false, 1040, 800, 640, 480, 1, true}},
        {"a window filling 1920x1040", {20, false, 1319, 1009, 640, 480, 2, true}},
        {"3x", {20, false, 1920, 1460, 640, 480, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowLayout& l = c.layout;
        const WindowRect r = pictureRect(l);
        ASSERT_GT(r.width, 0);
        // One axis at a time: columns along the picture's middle row, rows
        // along its middle column.
        struct Axis {
            bool across;
            int origin, shown, size;
        };
        for (const Axis& a : {Axis{true, r.x, r.width, l.pictureWidth}, Axis{false, r.y, r.height, l.pictureHeight}}) {
            SCOPED_TRACE(a.across ? "across" : "down");
            std::vector<int> shownAt(static_cast<std::size_t>(a.size), 0);
            int previous = 0;
            for (int o = 0; o < a.shown; ++o) {
                const int wx = a.across ? a.origin + o : r.x + r.width / 2;
                const int wy = a.across ? r.y + r.height / 2 : a.origin + o;
                const auto q = windowToClient(l, wx, wy);
                ASSERT_TRUE(q.has_value());
                const int p = a.across ? q->x : q->y;
                ASSERT_GE(p, previous) << o;
                ASSERT_LT(p, a.size) << o;
                previous = p;
                ++shownAt[static_cast<std::size_t>(p)];
                // Picture pixel p spans [p * shown / size, (p + 1) * shown /
                // size) window pixels; its part of window pixel [o, o + 1),
                // times size, is at least half a pixel's, less the rounding.
                const long long lo = std::max<long long>(static_cast<long long>(o) * a.size,
                                                         static_cast<long long>(p) * a.shown);
                const long long hi = std::min<long long>(static_cast<long long>(o + 1) * a.size,
                                                         static_cast<long long>(p + 1) * a.shown);
                EXPECT_GE(32 * (hi - lo), 16 * a.size - a.size) << "window pixel " << o << " shows " << p;
            }
            for (int p = 0; p < a.size; ++p) {
                ASSERT_GT(shownAt[static_cast<std::size_t>(p)], 0) << "picture pixel " << p << " is never shown";
                // The pointer put on p lands on the first window pixel of p.
                const ClientPoint w = clientToWindow(l, a.across ? p : 0, a.across ? 0 : p);
                const int first = a.across ? w.x : w.y;
                const auto back = windowToClient(l, a.across ? first : r.x, a.across ? r.y : first);
                ASSERT_TRUE(back.has_value());
                EXPECT_EQ(a.across ? back->x : back->y, p);
                if (p > 0) {
                    const auto before = windowToClient(l, a.across ? first - 1 : r.x, a.across ? r.y : first - 1);
                    EXPECT_EQ(a.across ? before->x : before->y, p - 1);
                }
            }
        }
    }
}

// A button one picture pixel wide, at column 101 and rows 100 to 149, in
// full screen on 1280x800: 5/3 window pixels a picture pixel, the picture
// from column 106. Column 101 spans window columns 168.33 to 170 of the
// picture, so 274 (two thirds of it) and 275 show it; row 149 spans 248.33
// to 250.
TEST(WindowLayout, AOnePixelButtonIsHitAtTheWindowPixelsThatShowIt) {
    const WindowLayout deck{20, true, 1280, 800, 640, 480};
    struct Case {
        int wx, wy;
        int x, y;
    };
    const Case cases[] = {
        {273, 200, 100, 120}, {274, 200, 101, 120}, {275, 200, 101, 120}, {276, 200, 102, 120},
        {274, 166, 101, 99},  {274, 167, 101, 100}, {274, 248, 101, 149}, {274, 249, 101, 149},
        {274, 250, 101, 150},
        {106, 0, 0, 0},       {1172, 799, 639, 479},
        {105, 400, 0, 240},   {1173, 400, 639, 240},  // the black bars: the edge beside them
    };
    for (const Case& c : cases) {
        auto p = windowToClient(deck, c.wx, c.wy);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(p->y, c.y) << c.wx << "," << c.wy;
    }
    const ClientPoint w = clientToWindow(deck, 101, 149);
    EXPECT_EQ(w.x, 274);
    EXPECT_EQ(w.y, 248);
    // Off the picture: onto its edge (row 479 spans 798.33 to 800).
    const ClientPoint edge = clientToWindow(deck, -3, 900);
    EXPECT_EQ(edge.x, 106);
    EXPECT_EQ(edge.y, 798);
}

TEST(WindowLayout, TheScaleChosenForTheDesktop) {
    using S = WindowScale;
    // The usable area of common desktops (a 40-pixel panel below) and a
    // frame of 1 pixel at the sides and below, 30 above (a title bar).
    const FrameBorders none{};
    const FrameBorders framed{1, 30, 1, 1};
    const DesktopArea laptop{0, 0, 1366, 728};
    const DesktopArea fullHd{0, 0, 1920, 1040};
    const DesktopArea uhd{0, 0, 3840, 2120};
    const DesktopArea exact3{0, 0, 1920, 1460};  // 3 x 480 and the bar, to the pixel
    const DesktopArea unknown{};
    const DesktopArea deck{0, 0, 1280, 800};  // a handheld's screen, no panel
    const DesktopArea square{0, 0, 1000, 1000};
    const DesktopArea tiny{0, 0, 600, 400};  // smaller than the picture
    struct Case {
        S requested;
        DesktopArea desktop;
        FrameBorders frame;
        int pictureWidth, pictureHeight;
        ScaledWindow expected;  // scale, x, y, width, height (bar included)
    };
    const Case cases[] = {
        // No choice made: 2x where it fits, else 1x; never more than 2x.
        {S::Auto, laptop, framed, 640, 480, {1, 20, 30, 640, 500}},
        {S::Auto, fullHd, framed, 640, 480, {2, 20, 30, 1280, 980}},
        {S::Auto, uhd, framed, 640, 480, {2, 20, 30, 1280, 980}},
        {S::Auto, fullHd, framed, 800, 600, {1, 20, 30, 800, 620}},  // 1220 rows do not fit
        {S::Auto, unknown, none, 640, 480, {1, 20, 30, 640, 500}},
        // Fit: the largest whole scale, frame and bar included.
        {S::Fit, laptop, framed, 640, 480, {1, 20, 30, 640, 500}},
        {S::Fit, fullHd, framed, 640, 480, {2, 20, 30, 1280, 980}},
        {S::Fit, uhd, framed, 640, 480, {4, 20, 30, 2560, 1940}},
        {S::Fit, uhd, framed, 800, 600, {3, 20, 30, 2400, 1820}},
        {S::Fit, exact3, none, 640, 480, {3, 0, 0, 1920, 1460}},  // moved into the corner to fit
        {S::Fit, exact3, framed, 640, 480, {2, 20, 30, 1280, 980}},  // the frame leaves no room for 3x
        {S::Fit, unknown, none, 640, 480, {1, 20, 30, 640, 500}},
        // As asked where it fits, moved up and left only as far as it must;
        // else the largest scale that fits; as asked where the desktop says
        // nothing.
        {S::One, uhd, framed, 640, 480, {1, 20, 30, 640, 500}},
        {S::Two, laptop, framed, 640, 480, {1, 20, 30, 640, 500}},
        {S::Three, fullHd, framed, 640, 480, {2, 20, 30, 1280, 980}},
        {S::Three, uhd, framed, 640, 480, {3, 20, 30, 1920, 1460}},
        {S::Three, exact3, none, 640, 480, {3, 0, 0, 1920, 1460}},
        {S::Three, unknown, none, 640, 480, {3, 20, 30, 1920, 1460}},
        // Fill: the largest picture at any scale that fits as Fit does, its
        // shape kept; the scale's whole part; never less than 1x.
        {S::Fill, deck, none, 640, 480, {1, 20, 0, 1040, 800}},      // 780 rows below the bar
        {S::Fill, deck, none, 800, 600, {1, 20, 0, 1040, 800}},
        {S::Fill, fullHd, framed, 640, 480, {2, 20, 30, 1319, 1009}},  // 989 rows: 1318.67 columns
        {S::Fill, laptop, framed, 640, 480, {1, 20, 30, 903, 697}},
        {S::Fill, exact3, none, 640, 480, {3, 0, 0, 1920, 1460}},      // a whole scale where it comes out whole
        {S::Fill, square, none, 640, 480, {1, 0, 30, 1000, 770}},      // the width limits it
        {S::Fill, tiny, none, 640, 480, {1, 0, 0, 640, 500}},
        {S::Fill, unknown, none, 640, 480, {1, 20, 30, 640, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.requested)) + " on " + std::to_string(c.desktop.width) + "x" +
                     std::to_string(c.desktop.height) + " for " + std::to_string(c.pictureWidth));
        const ScaledWindow w = scaledWindow(c.requested, c.pictureWidth, c.pictureHeight, 20, c.desktop, c.frame, 20, 30);
        EXPECT_EQ(w.scale, c.expected.scale);
        EXPECT_EQ(w.x, c.expected.x);
        EXPECT_EQ(w.y, c.expected.y);
        EXPECT_EQ(w.width, c.expected.width);
        EXPECT_EQ(w.height, c.expected.height);
    }
}

TEST(WindowKeys, HostKeysMapBothWays) {
    const std::pair<int, Key> cases[] = {
        {SDLK_a, static_cast<Key>('a')}, {SDLK_1, static_cast<Key>('1')}, {SDLK_RETURN, KeyEnter},
        {SDLK_SPACE, KeySpace},           {SDLK_ESCAPE, KeyEscape},        {SDLK_LCTRL, KeyCtrl},
        {SDLK_PAGEDOWN, KeyPageDown},     {SDLK_F5, static_cast<Key>(KeyF1 + 4)}, {SDLK_F12, KeyF12},
    };
    for (const auto& [sdl, key] : cases) {
        EXPECT_EQ(keyFromSdl(sdl), key) << sdl;
        EXPECT_NE(sdlKeycodeOf(key), 0);
        EXPECT_EQ(keyFromSdl(sdlKeycodeOf(key)), key);
    }
    EXPECT_EQ(keyFromSdl(SDLK_KP_ENTER), KeyEnter);
    EXPECT_EQ(keyFromSdl(SDLK_CAPSLOCK), KeyNone);
    EXPECT_EQ(sdlKeycodeOf(KeyNone), 0);
}

TEST(WindowKeys, CharacterMessages) {
    EXPECT_EQ(charCodesOfText("a "), (std::vector<int>{'a', ' '}));
    // Japanese text arrives as its cp932 bytes.
    EXPECT_EQ(charCodesOfText("あ"), (std::vector<int>{0x82, 0xA0}));
    EXPECT_EQ(charCodesOfText("€"), std::vector<int>{});  // no cp932 form
    EXPECT_EQ(charCodesOfText("\xE3\x81"), std::vector<int>{});  // cut short
    EXPECT_EQ(controlCharOfKey(KeyEnter), 13);
    EXPECT_EQ(controlCharOfKey(KeyEscape), 27);
    EXPECT_EQ(controlCharOfKey(KeyBackspace), 8);
    EXPECT_EQ(controlCharOfKey(KeyTab), 9);
    EXPECT_EQ(controlCharOfKey(KeySpace), 0);  // space comes as typed text
    EXPECT_EQ(controlCharOfKey(KeyUp), 0);
}

TEST(WindowMenu, CaptionsLoseTheirMnemonicMarks) {
    struct Case {
        const char* caption;
        const char* label;
        const char* shortcut;
    };
    const Case cases[] = {
        {"終了", "終了", ""},
        {"ファイル(&F)", "ファイル(F)", ""},
        {"A && B", "A & B", ""},
        {"フルスクリーン\tAlt+Enter", "フルスクリーン", "Alt+Enter"},
        {"末尾&", "末尾", ""},
    };
    for (const Case& c : cases) {
        MenuCaption m = menuCaptionOf(sj(c.caption));
        EXPECT_EQ(m.label, c.label);
        EXPECT_EQ(m.shortcut, c.shortcut);
    }
}

TEST(WindowDriver, DriversWithoutAWindowOnlyWhenAskedFor) {
    struct Case {
        const char* driver;
        const char* requested;  // SDL_VIDEODRIVER, empty when unset
        bool window;
    };
    const Case cases[] = {
        {"x11", "", true},
        {"wayland", "", true},
        {"x11", "x11", true},
        // What SDL chooses by itself when the display stops answering.
        {"offscreen", "", false},
        {"dummy", "", false},
        {"offscreen", "x11", false},
        {"offscreen", "x11,wayland", false},
        {"dummy", "offscreen", false},
        // Asked for by the user: a run without a visible window is wanted.
        {"offscreen", "offscreen", true},
        {"dummy", "dummy", true},
        {"offscreen", "OffScreen", true},
        {"offscreen", "x11,offscreen", true},
        {"dummy", "dummy,x11", true},
        // A name only part of a list item does not count.
        {"offscreen", "offscreen2", false},
        {"dummy", "x11,dum", false},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(videoDriverGivesWindow(c.driver, c.requested), c.window) << c.driver << " / " << c.requested;
}

// Where SDL may take its Wayland driver the window's start is tried in a
// child first; elsewhere that costs the start for nothing.
TEST(WindowDriver, WaylandMayBeTakenWhereAskedForOrWithoutAnXDisplay) {
    struct Case {
        const char* requested;  // SDL_VIDEODRIVER, empty when unset
        const char* display;
        const char* waylandDisplay;
        bool wayland;
    };
    const Case cases[] = {
        {"", "", "wayland-0", true},
        {"", ":0", "wayland-0", false},  // a desktop with both: SDL takes X11
        {"", ":0", "", false},
        {"", "", "", false},
        {"wayland", ":0", "wayland-0", true},
        {"Wayland", ":0", "", true},
        {"x11,wayland", ":0", "wayland-0", true},
        {"x11", "", "wayland-0", false},
        {"waylandx", "", "wayland-0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(videoStartMayUseWayland(c.requested, c.display, c.waylandDisplay), c.wayland)
            << c.requested << " / " << c.display << " / " << c.waylandDisplay;
}

}  // namespace
}  // namespace velk::platform
