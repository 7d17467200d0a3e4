// SPDX-License-Identifier: MIT
// The engine's window at a whole scale on a 1920x1440 virtual display: the
// picture in whole pixels, the pointer mapped back to picture pixels, and
// the player's choice kept for the next run.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "tests/window/engine_window_fixture.h"

namespace velk::windowtest {
namespace {

using ScaledWindowTest = EngineWindowTest;

TEST_F(ScaledWindowTest, AtTwiceTheSizeTheWindowShowsThePictureInWholePixels) {
    // Text gives edges of every shade: each must be a 2x2 square of its own.
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\n吾輩は猫である。名前はまだ無い。@\n@\n");
    extraArgs = {"--scale", "2"};
    start("wait 2500\nscreenshot atwait\nwait 60000\n");
    ASSERT_TRUE(traced("wait click"));
    ASSERT_TRUE(traced("screenshot"));
    auto bmp = readBitmap(dir / "atwait.bmp");
    ASSERT_TRUE(bmp.has_value());
    // The engine's own picture stays 640x480.
    ASSERT_EQ(bmp->width, 640);
    ASSERT_EQ(bmp->height, 480);
    auto w = engineWindow();
    ASSERT_TRUE(w.has_value());
    ASSERT_EQ(w->width, 1280);
    const int bar = w->height - 960;
    ASSERT_GT(bar, 0) << "the menu bar keeps its height above the picture";
    ASSERT_LT(bar, 40);
    const ScreenShot shot = takeScreenShot(w->id);
    ASSERT_EQ(shot.width, 1280);
    int differing = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) differing += !(shot.at(x, bar + y) == bmp->at(x / 2, y / 2));
    EXPECT_EQ(differing, 0);
    // Guards the test: the text is there, not a plain background.
    std::set<int> seen;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) seen.insert(bmp->at(x, y).r << 16 | bmp->at(x, y).g << 8 | bmp->at(x, y).b);
    EXPECT_GT(seen.size(), 10u);

    // Smooth scaling, chosen from the menu, blends the text's edges (and
    // only them: the plain background stays as it is).
    run("xdotool mousemove 1900 1400");
    start("menu 40106\nwait 1500\nscreenshot smooth\nwait 60000\n");
    ASSERT_TRUE(traced("scale 2 2 smooth"));
    ASSERT_TRUE(traced("screenshot"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w = engineWindow();
    ASSERT_TRUE(w.has_value());
    ASSERT_EQ(w->width, 1280);
    const ScreenShot smooth = takeScreenShot(w->id);
    int blended = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) blended += !(smooth.at(x, bar + y) == bmp->at(x / 2, y / 2));
    EXPECT_GT(blended, 0);
    EXPECT_EQ(smooth.at(1000, bar + 900), bmp->at(500, 450));
}

TEST_F(ScaledWindowTest, AOnePixelButtonIsHitThroughItsTwoWindowPixels) {
    // Button 3 is the one column x 101 of the picture (rows 100..149): at 2x
    // the window columns 202 and 203. The wait answers every click.
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\nbtn 3,101,100,1,50,0,0\n*l\nbtnwait2 %0\ngoto *l\n");
    extraArgs = {"--scale", "2"};
    start("wait 60000\n");
    ASSERT_TRUE(traced("wait button"));
    auto w = engineWindow();
    ASSERT_TRUE(w.has_value());
    ASSERT_EQ(w->width, 1280);
    const int bar = w->height - 960;
    struct Case {
        int windowX;
        int windowY;
        int button;
        std::string clicked;  // the picture pixel the engine was given
    };
    const Case cases[] = {
        {201, 240, 0, "click 100 120"},  // the picture's column 100
        {202, 240, 3, "click 101 120"},
        {203, 241, 3, "click 101 120"},
        {204, 240, 0, "click 102 120"},
        {202, 199, 0, "click 101 99"},   // the row above the button
        {203, 200, 3, "click 101 100"},  // its top row
        {0, 0, 0, "click 0 0"},
        {1279, 959, 0, "click 639 479"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowX) + "," + std::to_string(c.windowY));
        run("xdotool mousemove --sync " + std::to_string(w->x + c.windowX) + " " + std::to_string(w->y + bar + c.windowY) +
            " click 1");
        ++n;
        EXPECT_EQ(nthTraced("click ", n), c.clicked);
        EXPECT_EQ(nthTraced("button ", n), "button " + std::to_string(c.button));
    }
}

TEST_F(ScaledWindowTest, TheScaleChosenFromTheMenuIsKeptForTheNextRun) {
    // No choice made: 2x fits this desktop, and is the default.
    start("wait 60000\n");
    ASSERT_TRUE(traced("wait click"));
    auto w = engineWindowOfWidth(1280);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->width, 1280);
    // The keyboard into the bar, the second menu (画面), past フルスクリーン
    // and ウィンドウ (the separator is passed over) to 等倍.
    for (const char* key : {"F10", "Right", "Return", "Down", "Down", "Return"}) {
        run(std::string("xdotool key ") + key);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    ASSERT_TRUE(traced("menu 40101")) << readFileString(dir / "trace.txt");
    EXPECT_TRUE(traced("scale 1 1 sharp"));
    w = engineWindowOfWidth(640);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->width, 640);
    EXPECT_EQ(readFileString(dir / "game" / "window.txt"), "scale 1\nsmooth 0\n");
    engine.stop();

    start("wait 60000\n");
    ASSERT_TRUE(traced("wait click"));
    EXPECT_TRUE(traced("等倍:40101* 2倍:40102 3倍:40103"));
    w = engineWindow();
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->width, 640);
    // The picture is where it always was at 1x, and clicks map one to one.
    clickClient(123, 45);
    EXPECT_TRUE(traced("click 123 45"));
}

}  // namespace
}  // namespace velk::windowtest
