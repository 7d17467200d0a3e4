// SPDX-License-Identifier: MIT
// Self-voicing: what a player who cannot see the window hears, read from
// the trace's speak and hush lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sound/sound_support.h"
#include "tests/text/text_support.h"

using namespace velk::testing;

namespace {

// The speech lines, with the waits and selections around them.
std::vector<std::string> heard(const ScenarioResult& r) {
    std::vector<std::string> out;
    for (const std::string& line : r.trace)
        for (const char* event : {"speak", "hush", "wait", "select "})
            if (line.rfind(event, 0) == 0) out.push_back(line);
    return out;
}

const std::string kStory =
    "ねこがいる。@まだいる。\\\n"
    "dwave 0,\"v.wav\"\n"
    "こえがある。@\n"
    "select \"はい\",*a,\"いいえ\",*b\n*a\nＡ@\nend\n*b\nＢ@\nend\n";

ScenarioCase story(const std::string& input, std::vector<std::string> args) {
    ScenarioCase c = game("speech", kStory, input);
    c.files["v.wav"] = sineWav(0.2);
    c.extraArgs = std::move(args);
    return c;
}

TEST(SelfVoicing, TheTextIsSaidAtEachWaitAndThePlayerCutsIt) {
    // The choices follow the line before them: rows 1 and 2 of the window,
    // which the selection tests reach at y 50 and y 72 (はい, いいえ). A move
    // reaches the selection only once it waits, hence the waits.
    ScenarioResult r = runScenario(story(
        "click\nclick\nclick\nwait 100\nmove 20 72\nwait 100\nmove 20 50\nwait 100\nclick 20 50\nclick\n",
        {"--self-voicing"}));
    const std::vector<std::string> expected = {
        "speak ねこがいる。", "wait click", "hush", "speak まだいる。", "wait page", "hush",
        // A line the game voices itself is not said again.
        "wait click",
        // The choice under the highlight, each time it moves.
        "select はい|いいえ", "wait select", "speak いいえ", "hush", "speak はい", "hush",
        "speak Ａ", "wait click", "hush"};
    EXPECT_EQ(heard(r), expected);
    EXPECT_EQ(r.exitStatus, 0);
}

TEST(SelfVoicing, TheMenuItemTurnsItOnAndOffAndSkippingSaysNothing) {
    const struct {
        std::string name;
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> spoken;
    } cases[] = {
        {"off by default", {}, "click\nclick\nclick\nclick 20 50\nclick\n", {}},
        // Turned on from the bar during the page wait: what was printed
        // before is not said; the voiced line is not either; then the
        // choice the click's pointer lands on, and the text after it.
        {"on from the menu", {}, "click\nwait 2000\nmenu 40120\nclick\nclick\nclick 20 50\nclick\n",
         {"speak はい", "speak Ａ"}},
        // Turned off before the first word.
        {"off from the menu", {"--self-voicing"}, "menu 40120\nclick\nclick\nclick\nclick 20 50\nclick\n", {}},
        // Skipping to the choice says none of the pages it passes.
        {"skip", {"--self-voicing"}, "menu 40006\nclick 20 50\nclick\n", {"speak はい", "speak Ａ"}},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(story(c.input, c.args));
        EXPECT_EQ(r.traceLines("speak"), c.spoken) << c.name;
        EXPECT_EQ(r.exitStatus, 0) << c.name;
    }
}

TEST(SelfVoicing, TheBarShowsTheSetting) {
    ScenarioResult r = runScenario(story("menu 40120\nclick\n", {"--self-voicing"}));
    const auto bars = r.traceLines("bar ");
    ASSERT_GE(bars.size(), 2U);
    EXPECT_NE(bars.front().find("読み上げ:40120*"), std::string::npos) << bars.front();
    EXPECT_NE(bars.back().find("読み上げ:40120]"), std::string::npos) << bars.back();
}

}  // namespace
