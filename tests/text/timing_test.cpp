// SPDX-License-Identifier: MIT
// Printing speed and timed waits, measured in the engine's virtual time.
#include <gtest/gtest.h>

#include "tests/text/text_support.h"

using namespace velk::testing;

namespace {

// Milliseconds from the trace line `from` to the trace line `to`.
long between(const ScenarioResult& r, const std::string& from, const std::string& to, int toOccurrence = 1) {
    long a = timeOf(r, from);
    long b = timeOf(r, to, toOccurrence);
    return (a < 0 || b < 0) ? -1000000 : b - a;
}

TEST(Timing, CharacterDelayFollowsTheSpeedSettings) {
    const struct {
        std::string define;
        std::string body;   // prints "あいう@" after `prefix`
        std::string input;
        long expected;
    } cases[] = {
        {"", "あいう@", "", 60},                                    // 20 ms a character by default
        {"", "textspeed 50\nあいう@", "", 150},
        {"", "textspeed 0\nあいう@", "", 0},
        {"", "!s10あいう@", "", 30},
        {"defaultspeed 80,40,10\n", "!sdあいう@", "", 120},        // the menu's normal speed
        {"defaultspeed 80,40,10\n", "wait 5\n!sdあいう@", "menu 40016\n", 30},  // fast
        {"defaultspeed 80,40,10\n", "wait 5\n!sdあいう@", "menu 40014\n", 240}, // slow
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("speed", c.body + "\n", c.input, c.define));
        std::string segment = c.body.substr(c.body.rfind('\n') + 1);
        EXPECT_NEAR(between(r, "text " + segment, "wait click"), c.expected, 2) << c.body;
    }
}

TEST(Timing, CtrlMakesTheRestOfTheStretchInstantUntilTheNextWait) {
    // Ctrl arrives during the second character: the rest up to "@" is
    // instant; after the wait the speed is back.
    ScenarioResult r = runScenario(
        game("ctrl", "あいうえおかきくけこ@さしす@\n", "wait 30\nhold ctrl\nrelease ctrl\nclick\nclick\n"));
    long first = between(r, "run", "wait click");
    EXPECT_GE(first, 30);
    EXPECT_LE(first, 45);
    EXPECT_NEAR(between(r, "click 0 0", "wait click", 2), 60, 2);
}

TEST(Timing, InlineAndCommandWaits) {
    const struct {
        std::string body;
        std::string input;
        std::string from;
        std::string to;
        long expected;
    } cases[] = {
        // A click or Ctrl cuts `!d` and `delay`, never `!w` or `wait`; an
        // input used up during a delay does not end the run there.
        {"textspeed 0\nあ!w200い@", "wait 100\nhold ctrl\nrelease ctrl\n", "text あ!w200い@", "wait click", 200},
        {"textspeed 0\nあ!w200い@", "wait 100\nclick\n", "text あ!w200い@", "wait click", 200},
        {"textspeed 0\nあ!d300い@", "wait 100\nclick\n", "text あ!d300い@", "wait click", 100},
        {"wait 250\nあ@", "wait 100\nclick\n", "wait timed 250", "text あ@", 250},
        {"delay 250\nあ@", "wait 100\nclick\n", "wait timed 250", "text あ@", 100},
        {"textspeed 0\nあ!d300い@", "", "text あ!d300い@", "wait click", 300},
        {"textspeed 0\nあ!d300い@", "wait 100\nhold ctrl\nrelease ctrl\n", "text あ!d300い@", "wait click", 100},
        {"wait 250\nあ@", "wait 100\nhold ctrl\nrelease ctrl\n", "wait timed 250", "text あ@", 250},
        {"delay 250\nあ@", "", "wait timed 250", "text あ@", 250},
        {"delay 250\nあ@", "wait 100\nhold ctrl\nrelease ctrl\n", "wait timed 250", "text あ@", 100},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("waits", c.body + "\n@\n", c.input));
        EXPECT_NEAR(between(r, c.from, c.to), c.expected, 2) << c.body << " / " << c.input;
    }
}

TEST(Timing, AutoModeAdvancesAfterItsDelay) {
    const struct {
        std::string delay;
        long expected;
    } cases[] = {{"300", 300}, {"-100", 1200}};
    for (const auto& c : cases) {
        // Twelve characters before the wait.
        ScenarioResult r = runScenario(game("auto", "textspeed 0\nあいうえおかきくけこさし@\nえ@\n", "menu 40019\nwait 5000\n",
                                                "automode\nautomode_time " + c.delay + "\n"));
        EXPECT_NEAR(between(r, "wait click", "text え@"), c.expected, 2) << c.delay;
    }
}

TEST(Timing, AutoclickEndsWaitsAndIgnoresClicks) {
    ScenarioResult r = runScenario(game("autoclick", "autoclick 200\ntextspeed 0\nあ@い@\nautoclick 0\nう@\n", "click\nwait 3000\n"));
    EXPECT_NEAR(between(r, "wait click", "wait click", 2), 200, 2);
    EXPECT_NEAR(between(r, "wait click", "wait click", 3), 400, 2);
    // The click reached the first wait and did not end it.
    EXPECT_LT(indexOf(r, "click 0 0"), indexOf(r, "text う@"));

    // A click during the wait is used up there: the text after the wait
    // keeps its 50 ms a character (200 ms of wait, then two characters).
    ScenarioResult slow =
        runScenario(game("autoclick-speed", "autoclick 200\ntextspeed 50\nあ@いう@\n", "wait 100\nclick\nwait 1000\n"));
    ASSERT_LT(timeOf(slow, "click 0 0"), timeOf(slow, "wait click", 2));
    EXPECT_NEAR(between(slow, "wait click", "wait click", 2), 300, 2);
}

TEST(Timing, ScenarioTimer) {
    ScenarioResult r = runScenario(
        game("timer", "resettimer\nwait 120\ngettimer %1\nwaittimer 300\ngettimer %2\n%1，%2@\n"));
    EXPECT_TRUE(r.traced("text １２０，３００@"));
    ScenarioResult bad = runScenario(game("timer-bad", "gettimer 1\n"));
    EXPECT_TRUE(bad.traced("error 構文エラー gettimerの引数は数字変数です。"));
}

}  // namespace
