// SPDX-License-Identifier: MIT
// The picture between whole scales on a 1280x800 virtual display (a
// handheld's screen, where 2x does not fit and 1x leaves most of it black):
// full screen fills its height, and so does a window that fills, in whole
// pixels or smoothly as chosen; the pointer is at the picture pixel the
// window pixel under it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/sdl_input.h"
#include "tests/window/engine_window_fixture.h"

namespace velk::windowtest {
namespace {

using platform::WindowLayout;

// Text gives edges of every shade, each of which must come out as one
// picture pixel's colour, not a blend.
constexpr const char* TextScenario = "*define\ngame\n*start\nbg #3366cc,1\n吾輩は猫である。名前はまだ無い。@\n@\n";
// Button 3 is the one column x 101 of the picture (rows 100..149). The wait
// answers every click.
constexpr const char* ButtonScenario = "*define\ngame\n*start\nbg #3366cc,1\nbtn 3,101,100,1,50,0,0\n*l\nbtnwait2 %0\ngoto *l\n";

class FillScreenTest : public EngineWindowTest {
protected:
    // The window pixels of the picture that are not the colour of the
    // picture pixel the layout maps them to; `top` is the window's first row
    // in the shot.
    static int differing(const ScreenShot& shot, const Bitmap& bmp, const WindowLayout& l, int top) {
        const platform::WindowRect r = platform::pictureRect(l);
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                const auto p = platform::windowToClient(l, x, y);
                n += !p || !(shot.at(x, top + y) == bmp.at(p->x, p->y));
            }
        return n;
    }

    // Clicks at window pixels and checks where each landed: the picture
    // pixel and the button the engine was given.
    struct Click {
        int windowX;
        int windowY;
        int button;
        std::string clicked;
    };
    void clickAll(const std::vector<Click>& clicks, int originX, int originY) {
        int n = 0;
        for (const Click& c : clicks) {
            SCOPED_TRACE(std::to_string(c.windowX) + "," + std::to_string(c.windowY));
            run("xdotool mousemove --sync " + std::to_string(originX + c.windowX) + " " +
                std::to_string(originY + c.windowY) + " click 1");
            ++n;
            EXPECT_EQ(nthTraced("click ", n), c.clicked);
            EXPECT_EQ(nthTraced("button ", n), "button " + std::to_string(c.button));
        }
    }
};

TEST_F(FillScreenTest, FullScreenFillsTheHeightInWholePixelsOrSmoothly) {
    writeScenario(TextScenario);
    start("menu 40002\nwait 2500\nscreenshot full\nwait 60000\n");
    ASSERT_TRUE(traced("menu 40002"));
    ASSERT_TRUE(traced("screenshot"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto bmp = readBitmap(dir / "full.bmp");
    ASSERT_TRUE(bmp.has_value());
    ASSERT_EQ(bmp->width, 640);
    const ScreenShot shot = takeScreenShot();
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 800);
    // 800 rows at 5/3: 1066.67 columns, 1067 shown from column 106, black
    // beside them.
    for (int y = 0; y < 800; y += 7) {
        EXPECT_EQ(shot.at(105, y), (Rgb{0, 0, 0})) << y;
        EXPECT_EQ(shot.at(1173, y), (Rgb{0, 0, 0})) << y;
        EXPECT_NE(shot.at(106, y), (Rgb{0, 0, 0})) << y;
        EXPECT_NE(shot.at(1172, y), (Rgb{0, 0, 0})) << y;
    }
    const WindowLayout full{0, true, 1280, 800, 640, 480};
    const platform::WindowRect r = platform::pictureRect(full);
    ASSERT_EQ(r.x, 106);
    ASSERT_EQ(r.width, 1067);
    ASSERT_EQ(r.height, 800);
    // Sharp, the player's default: every window pixel is the picture pixel
    // it maps to, edges included.
    EXPECT_EQ(differing(shot, *bmp, full, 0), 0);
    // Guards the test: the text is there, in many shades.
    std::set<int> seen;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) seen.insert(bmp->at(x, y).r << 16 | bmp->at(x, y).g << 8 | bmp->at(x, y).b);
    EXPECT_GT(seen.size(), 10u);

    // Smooth, chosen from the menu in full screen: the edges blend, the
    // plain background stays as it is.
    start("menu 40002\nwait 1500\nmenu 40106\nwait 1500\nscreenshot smooth\nwait 60000\n");
    ASSERT_TRUE(traced("scale auto 1 smooth"));
    ASSERT_TRUE(traced("screenshot"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ScreenShot smooth = takeScreenShot();
    const int blended = differing(smooth, *bmp, full, 0);
    EXPECT_GT(blended, 1000);
    // Window pixel (940, 751) is picture pixel (500, 450) of the background.
    EXPECT_EQ(smooth.at(940, 751), bmp->at(500, 450));
}

TEST_F(FillScreenTest, AOnePixelButtonIsHitInFullScreen) {
    writeScenario(ButtonScenario);
    start("menu 40002\nwait 60000\n");
    ASSERT_TRUE(traced("menu 40002"));
    ASSERT_TRUE(traced("wait button"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Picture column 101 spans window columns 106 + 168.33 to 106 + 170:
    // 274 is two thirds of it, 275 all; row 100 starts at 166.67, row 149
    // ends at 250.
    clickAll({{273, 200, 0, "click 100 120"},
              {274, 200, 3, "click 101 120"},
              {275, 201, 3, "click 101 120"},
              {276, 200, 0, "click 102 120"},
              {274, 166, 0, "click 101 99"},
              {275, 167, 3, "click 101 100"},
              {274, 249, 3, "click 101 149"},
              {275, 250, 0, "click 101 150"},
              {40, 400, 0, "click 0 240"},  // the black bar: the picture's edge
              {1279, 799, 0, "click 639 479"}},
             0, 0);
}

TEST_F(FillScreenTest, AWindowThatFillsTheDesktopIsChosenKeptAndHitExactly) {
    // No choice made: 2x does not fit, so 1x; the bar's height is what is
    // left above 480 rows.
    writeScenario(ButtonScenario);
    start("wait 2000\nmenu 40107\nwait 60000\n");
    ASSERT_TRUE(traced("wait button"));
    auto w = engineWindow();
    ASSERT_TRUE(w.has_value());
    ASSERT_EQ(w->width, 640);
    const int bar = w->height - 480;
    ASSERT_GT(bar, 0);
    ASSERT_LT(bar, 40);
    // 画面いっぱい: the window as tall as the desktop, the picture below the
    // bar with its shape kept (columns rounded to the nearest).
    ASSERT_TRUE(traced("scale fill 1 sharp"));
    const int shownHeight = 800 - bar;
    const int shownWidth = static_cast<int>(std::lround(shownHeight * 4.0 / 3.0));
    w = engineWindowOfWidth(shownWidth);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->width, shownWidth);
    EXPECT_EQ(w->height, 800);
    EXPECT_EQ(readFileString(dir / "game" / "window.txt"), "scale fill\nsmooth 0\n");
    engine.stop();

    // The next run takes the window that fills again; its picture is drawn
    // as the pointer maps it, and the button is hit where it shows.
    start("wait 60000\n");
    ASSERT_TRUE(traced("wait button"));
    EXPECT_TRUE(traced("画面に合わせる:40104 画面いっぱい:40107*"));
    w = engineWindowOfWidth(shownWidth);
    ASSERT_TRUE(w.has_value());
    ASSERT_EQ(w->width, shownWidth);
    // The picture pixel that covers the larger part of window pixel o
    // (its centre), or -1 for one split in equal halves, which may show
    // either. 640 columns and 480 rows take the same scale.
    auto coveredBy = [&](int o) {
        const long long centre = (2LL * o + 1) * 480;  // times 2 * shownHeight
        return centre % (2LL * shownHeight) == 0 ? -1 : static_cast<int>(centre / (2LL * shownHeight));
    };
    auto firstCoveredBy = [&](int p) {
        int o = 0;
        while (coveredBy(o) != p) ++o;
        return o;
    };
    auto lastCoveredBy = [&](int p) {
        int o = shownHeight - 1;
        while (coveredBy(o) != p) --o;
        return o;
    };
    const int row = coveredBy(200);
    ASSERT_GE(row, 0);
    const std::string atRow = " " + std::to_string(row);
    clickAll({{lastCoveredBy(100), bar + 200, 0, "click 100" + atRow},
              {firstCoveredBy(101), bar + 200, 3, "click 101" + atRow},
              {lastCoveredBy(101), bar + 200, 3, "click 101" + atRow},
              {firstCoveredBy(102), bar + 200, 0, "click 102" + atRow},
              {firstCoveredBy(101), bar + lastCoveredBy(99), 0, "click 101 99"},
              {firstCoveredBy(101), bar + firstCoveredBy(100), 3, "click 101 100"}},
             w->x, w->y);
    engine.stop();

    // Whole pixels between whole scales, as in full screen.
    writeScenario(TextScenario);
    start("wait 2500\nscreenshot fill\nwait 60000\n");
    ASSERT_TRUE(traced("screenshot"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w = engineWindowOfWidth(shownWidth);
    ASSERT_TRUE(w.has_value());
    const ScreenShot shot = takeScreenShot(w->id);
    ASSERT_EQ(shot.width, shownWidth);
    auto bmp = readBitmap(dir / "fill.bmp");
    ASSERT_TRUE(bmp.has_value());
    const WindowLayout fill{bar, false, w->width, w->height, 640, 480, 1, true};
    EXPECT_EQ(platform::pictureRect(fill).height, shownHeight);
    EXPECT_EQ(differing(shot, *bmp, fill, 0), 0);
}

}  // namespace
}  // namespace velk::windowtest
