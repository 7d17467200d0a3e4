// SPDX-License-Identifier: MIT
// The text log read back end to end: paging with the wheel, the page marks
// (images or sprites), gettext and lookbackflush.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pictures.h"
#include "tests/text/text_support.h"

using namespace velk::testing;

namespace {

// Three pages: one character, two, three.
const std::string kThreePages = "一\\\n二二\\\n三三三@\nend\n";
const Rgb kLogColor{0x40, 0xFF, 0x80};
const Rgb kUpOn{255, 0, 0}, kUpOff{0, 0, 255}, kDownOn{0, 255, 0}, kDownOff{255, 255, 0};

// The four mark images, 16x16 each: a colour with a black top-left pixel,
// the transparent key of the default mode.
std::string mark(Rgb color) {
    return bmp(16, 16, [color](int x, int y) { return x == 0 && y == 0 ? Rgb{} : color; });
}
ScenarioCase withMarks(ScenarioCase c) {
    c.files["uoncur.bmp"] = mark(kUpOn);
    c.files["uoffcur.bmp"] = mark(kUpOff);
    c.files["doncur.bmp"] = mark(kDownOn);
    c.files["doffcur.bmp"] = mark(kDownOff);
    return c;
}

// Pixels of the colour inside the text cell (column, 0) of the default
// window: origin (8, 16), pitch 26, glyphs 26x26.
int inCell(const velk::picture::Surface& s, int column, Rgb color) {
    int n = 0;
    for (int y = 16; y < 42; ++y)
        for (int x = 8 + column * 26; x < 8 + column * 26 + 26; ++x) n += pixelOf(s, x, y) == color;
    return n;
}

TEST(TextLogView, TheWheelPagesBackInTheLogColourWithTheMarksAndForwardAgain) {
    // The window covers the screen (0,0)-(640,480): the marks sit at x 640 - 16
    // = 624, the up mark at the top, the down mark at 480 - 16 = 464.
    ScenarioResult r = runScenario(withMarks(game(
        "lookback", kThreePages,
        "click\nclick\nmove 320 240\nwheel 1\nscreenshot page1\nwheel 1\nscreenshot page2\nwheel 1\n"
        "wheel -1\nscreenshot back1\nwheel -1\nscreenshot current\nclick\n",
        "lookbackcolor #40ff80\n")));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(r.traceLines("lookback"), (std::vector<std::string>{"lookback 1", "lookback 2", "lookback 1", "lookback end"}));

    velk::picture::Surface page1 = screenshot(r, "page1");
    velk::picture::Surface page2 = screenshot(r, "page2");
    velk::picture::Surface back1 = screenshot(r, "back1");
    velk::picture::Surface current = screenshot(r, "current");
    const Rgb white{255, 255, 255};
    // "二二": two cells in the log colour; an older page above, none newer.
    EXPECT_GT(inCell(page1, 0, kLogColor), 0);
    EXPECT_GT(inCell(page1, 1, kLogColor), 0);
    EXPECT_EQ(inCell(page1, 2, kLogColor), 0);
    EXPECT_EQ(inCell(page1, 0, white), 0);
    EXPECT_EQ(pixelOf(page1, 630, 5), kUpOff);
    EXPECT_NE(pixelOf(page1, 630, 470), kDownOff);
    // "一": the oldest page; only the down mark.
    EXPECT_GT(inCell(page2, 0, kLogColor), 0);
    EXPECT_EQ(inCell(page2, 1, kLogColor), 0);
    EXPECT_NE(pixelOf(page2, 630, 5), kUpOff);
    EXPECT_EQ(pixelOf(page2, 630, 470), kDownOff);
    // Forward again: the same picture as the first time.
    EXPECT_EQ(countWrong(back1, [&](int x, int y) { return pixelOf(page1, x, y); }, "page 1 again"), 0);
    // Past the newest old page the current page comes back in its own colour.
    EXPECT_GT(inCell(current, 2, white), 0);
    EXPECT_EQ(inCell(current, 0, kLogColor), 0);
    EXPECT_NE(pixelOf(current, 630, 5), kUpOff);
}

TEST(TextLogView, ThePointerLightsTheMarksAndAClickOnOneTurnsThePage) {
    // The upper third of the window (y < 160) pages back, the lower (y > 320)
    // forward.
    ScenarioResult r = runScenario(withMarks(game(
        "lookback-pointer", kThreePages,
        "click\nclick\nmove 320 240\nwheel 1\nmove 320 10\nscreenshot up\nclick\nmove 320 470\nscreenshot down\n"
        "click\nmove 320 240\nclick\nclick\n")));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(pixelOf(screenshot(r, "up"), 630, 5), kUpOn);
    EXPECT_EQ(pixelOf(screenshot(r, "down"), 630, 470), kDownOn);
    EXPECT_EQ(r.traceLines("lookback"), (std::vector<std::string>{"lookback 1", "lookback 2", "lookback 1", "lookback end"}));
}

TEST(TextLogView, NothingToShowWithOnePageOrAfterAFlush) {
    const struct {
        std::string body;
        std::string input;
    } cases[] = {
        {"一@\nend\n", "wheel 1\nclick\n"},
        {"一\\\nlookbackflush\n二@\nend\n", "click\nwheel 1\nclick\n"},
        // A page printed while logging was off is not in the log.
        {"lookbackoff\n一\\\nlookbackon\n二@\nend\n", "click\nwheel 1\nclick\n"},
        // The wheel turned towards the player opens nothing.
        {"一\\\n二@\nend\n", "click\nwheel -1\nclick\n"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("lookback-none", c.body, c.input));
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_TRUE(r.traceLines("lookback").empty()) << c.body;
    }
}

TEST(TextLogView, TheWheelInASelectionOpensTheLogAndTheChoicesStay) {
    ScenarioResult r = runScenario(game("lookback-select", "一\\\nselect \"はい\",*a\n*a\nＡ@\n",
                                        "click\nwheel 1\nrclick\nclick 20 20\nclick\n"));
    EXPECT_EQ(r.traceLines("lookback"), (std::vector<std::string>{"lookback 1", "lookback end"}));
    EXPECT_TRUE(r.traced("text Ａ@")) << r.stderrText;
}

TEST(TextLogView, SpriteMarksShowTheirCellsInsteadOfTheImages) {
    // Sprite 10 (up) at (600,0), sprite 11 (down) at (600,440): 30x20 cells,
    // cell 0 red for off, cell 1 green for on.
    ScenarioCase c = withMarks(game(
        "lookback-sprites",
        "lsph 10,\":c/2,0,3;two.bmp\",600,0\nlsph 11,\":c/2,0,3;two.bmp\",600,440\n" + kThreePages,
        "click\nclick\nmove 320 240\nwheel 1\nscreenshot off\nmove 610 10\nscreenshot on\nclick\nscreenshot oldest\n"
        "rclick\nscreenshot gone\nclick\n",
        "lookbacksp 10,11\n"));
    c.files["two.bmp"] = bmp(60, 20, [](int x, int) { return x < 30 ? Rgb{200, 0, 0} : Rgb{0, 200, 0}; });
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    // The window (tint #999999) covers the screen and is drawn over the sprites.
    const Rgb red{T(200, 0x99), 0, 0}, green{0, T(200, 0x99), 0};
    velk::picture::Surface off = screenshot(r, "off");
    EXPECT_EQ(pixelOf(off, 610, 10), red);
    EXPECT_NE(pixelOf(off, 610, 450), red);  // page 1 has nothing newer
    EXPECT_NE(pixelOf(off, 630, 5), kUpOff);  // no mark images
    EXPECT_EQ(pixelOf(screenshot(r, "on"), 610, 10), green);
    velk::picture::Surface oldest = screenshot(r, "oldest");
    EXPECT_NE(pixelOf(oldest, 610, 10), red);
    EXPECT_NE(pixelOf(oldest, 610, 10), green);
    EXPECT_EQ(pixelOf(oldest, 610, 450), red);
    // Leaving hides both sprites.
    velk::picture::Surface gone = screenshot(r, "gone");
    EXPECT_NE(pixelOf(gone, 610, 450), red);
    EXPECT_NE(pixelOf(gone, 610, 10), red);
}

TEST(TextLogView, GettextGivesTheCurrentPageWithoutLineEnds) {
    ScenarioResult r = runScenario(game("gettext", "一\\\nあいう\nえお\ngettext $1\n「$1」@\n", "click\nclick\n"));
    EXPECT_TRUE(r.traced("text 「あいうえお」@")) << r.stderrText;
    ScenarioResult flushed = runScenario(game("gettext-flush", "あいう\nlookbackflush\ngettext $1\n「$1」@\n", "click\n"));
    EXPECT_TRUE(flushed.traced("text 「」@")) << flushed.stderrText;
}

TEST(TextLogView, ArgumentErrors) {
    const struct {
        std::string define;
        std::string body;
        std::string error;
    } cases[] = {
        {"lookbackcolor \"red\"\n", "", "error エラー lookbackcolorのパラメータは#rrggbbの色指定です。"},
        {"", "gettext %1\n", "error 構文エラー gettextの引数は文字変数です。"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("lookback-error", c.body, "", c.define));
        EXPECT_TRUE(r.traced(c.error)) << c.error << "\n" << r.stderrText;
    }
}

}  // namespace
