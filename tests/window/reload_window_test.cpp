// SPDX-License-Identifier: MIT
// The author's loop in a real window: the scenario file rewritten while the
// game waits; the next page shows the new text, in the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/window/engine_window_fixture.h"

namespace velk::windowtest {
namespace {

// Pixels of text in a rectangle of the client area: the game's white and
// the refusal's light red are far brighter in red than the blue scene under
// the text window's tint.
template <typename Picture>
int textPixelsIn(const Picture& p, int offsetX, int offsetY, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += p.at(offsetX + x, offsetY + y).r > 180 ? 1 : 0;
    return n;
}

TEST_F(EngineWindowTest, ARewrittenScenarioShowsAtTheNextPageWithoutARestart) {
    const std::string before = "*define\ngame\n*start\nbg #3366cc,1\n一ページ目。\\\n二。\\\n三。\\\n";
    writeScenario(before);
    extraArgs = {"--reload"};
    // The game's own picture, taken while the refusal's notice is up.
    start("wait 8000\nscreenshot game\nwait 60000\n");
    ASSERT_TRUE(traced("wait page"));

    // A mistake first: refused with its line, the game waits on.
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\n一ページ目。\\\nbgg\n三。\\\n");
    ASSERT_TRUE(traced("reload refused 0.txt:6"));
    ASSERT_TRUE(traced("screenshot"));
    // The notice lies over the picture's foot in the window, never in the
    // game's picture.
    const ScreenShot display = takeScreenShot();
    const auto game = readBitmap(dir / "game.bmp");
    ASSERT_TRUE(game.has_value());
    EXPECT_GT(textPixelsIn(display, ClientX, ClientY, 8, 440, 320, 476), 0) << "the notice in the window";
    EXPECT_EQ(textPixelsIn(*game, 0, 0, 8, 440, 320, 476), 0) << "the notice in the game's picture";

    // The text the author meant, much longer than the old second page.
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\n一ページ目。\\\n書き直した二ページ目の長い文です。\\\n三。\\\n");
    ASSERT_TRUE(traced("reload checked"));
    clickClient(320, 240);
    ASSERT_TRUE(traced("text 書き直した二ページ目の長い文です。\\"));
    EXPECT_TRUE(traced("reload 0.txt:6"));
    // The window shows it: the first row of the page holds text far past
    // where "二。" would end (two glyphs, about 52 pixels from the margin).
    int far = 0;
    for (int i = 0; i < 40 && far == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        far = textPixelsIn(takeScreenShot(), ClientX, ClientY, 200, 10, 400, 44);
    }
    EXPECT_GT(far, 0) << "the new text on the display";
    // The same run: one boot, one start of the scenario.
    const std::string trace = readFileString(dir / "trace.txt");
    std::size_t boots = 0;
    for (std::size_t at = trace.find(" boot"); at != std::string::npos; at = trace.find(" boot", at + 1)) ++boots;
    EXPECT_EQ(boots, 1u);
}

}  // namespace
}  // namespace velk::windowtest
