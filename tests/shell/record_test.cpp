// SPDX-License-Identifier: MIT
// Recording a play: a run driven by an input script records what its player
// did; the recording replayed gives the same run, trace times and pictures
// included.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"
#include "tests/support/read_file.h"

using velk::testing::caseRoot;
using velk::testing::readFileString;
using velk::testing::runScenario;
using velk::testing::ScenarioCase;
using velk::testing::ScenarioResult;

namespace {

namespace fs = std::filesystem;

// The timed trace with the run's own screenshot folder taken out.
std::vector<std::string> comparableTrace(const ScenarioResult& r) {
    std::vector<std::string> lines = r.traceTimed;
    const std::string dir = r.screenshotDir.string() + "/";
    for (std::string& l : lines)
        if (auto p = l.find(dir); p != std::string::npos) l.erase(p, dir.size());
    return lines;
}

std::map<std::string, std::string> screenshots(const ScenarioResult& r) {
    std::map<std::string, std::string> shots;
    for (const auto& f : fs::directory_iterator(r.screenshotDir)) shots[f.path().filename().string()] = readFileString(f.path());
    return shots;
}

// A random number shown as text, a selection with its highlight, an input
// dialog, the close box answered no, and keys and clicks through the pages.
ScenarioCase recordedGame(const std::string& name, const std::string& input) {
    return velk::testing::game(name,
                               "rnd %0,30000\n"
                               "bg #336699,1\n"
                               "乱数は%0です。@\n"
                               "select \"はい\",*a,\"いいえ\",*b,\"たぶん\",*c\n"
                               "*a\n*b\n*c\n"
                               "inputstr $1,\"なまえ\",8,0\n"
                               "「$1」さん、%0@\n"
                               "次のページ\\\n"
                               "最後@\n"
                               "end\n",
                               input);
}

TEST(Recording, AReplayOfTheRecordingIsTheRecordedRun) {
    const fs::path recording = caseRoot() / "play.txt";
    ScenarioCase recorded = recordedGame("record",
                                         "seed 77\n"
                                         "wait 300\n"
                                         "screenshot first\n"
                                         "key enter\n"
                                         "move 20 20\n"
                                         "wait 120\n"
                                         "screenshot highlight\n"
                                         "click 20 50\n"
                                         "wait 40\n"
                                         "type やまだ\n"
                                         "close\n"
                                         "answer no\n"
                                         "wait 75\n"
                                         "key space\n"
                                         "hold shift\n"
                                         "wait 10\n"
                                         "release shift\n"
                                         "click 100 100\n"
                                         "screenshot last\n"
                                         "click\n");
    recorded.extraArgs = {"--record", recording.string()};
    ScenarioResult first = runScenario(recorded);
    ASSERT_EQ(first.exitStatus, 0) << first.stderrText;
    // The run did what the script said: the seed's number, the choice, the
    // name, the refused close.
    ASSERT_TRUE(first.traced("select はい|いいえ|たぶん")) << first.stderrText;
    ASSERT_TRUE(first.traced("entered やまだ"));
    ASSERT_TRUE(first.traced("answer no"));
    ASSERT_EQ(first.traceLines("text 乱数は").size(), 1u);
    EXPECT_EQ(screenshots(first).size(), 3u);

    const std::string play = readFileString(recording);
    for (const char* line : {"\nseed 77\n", "\nclick 20 50\n", "\ntype やまだ\n", "\nclose\n", "\nanswer no\n",
                             "\nkey enter\n", "\nhold shift\n", "\nrelease shift\n", "\nscreenshot last\n"})
        EXPECT_NE(play.find(line), std::string::npos) << line << " in\n" << play;
    // The move during the selection is there, before the click.
    EXPECT_LT(play.find("\nmove 20 20\n"), play.find("\nclick 20 50\n")) << play;

    ScenarioResult replay = runScenario(recordedGame("replay", play));
    EXPECT_EQ(replay.exitStatus, 0) << replay.stderrText;
    EXPECT_EQ(comparableTrace(replay), comparableTrace(first));
    EXPECT_EQ(screenshots(replay), screenshots(first));
    // Without the recorded seed the number differs: the seed is what makes
    // the replay draw the same.
    std::string unseeded = play;
    unseeded.erase(unseeded.find("seed 77\n"), 8);
    ScenarioResult other = runScenario(recordedGame("unseeded", unseeded));
    EXPECT_NE(other.traceLines("text 乱数は"), first.traceLines("text 乱数は"));
}

TEST(Recording, TheReplayRunsAsLongAsTheRecordedRunAndItsKeysActAlike) {
    // Each script ends in time the engine spends without the player (the
    // run's own wait, a timed wait of the scenario); the replay must spend
    // it too, and its Escapes must open and cancel the menu as the recorded
    // run's did.
    struct Case {
        std::string name;
        std::string body;
        std::string input;
    } cases[] = {
        {"tail", "あ@\nい@\n", "wait 50\nclick\nwait 70\n"},
        {"timed tail", "あ@\nwait 300\nい@\n", "wait 50\nclick\n"},
        {"escape", "あ@\nい@\n", "wait 50\nkey escape\nwait 30\nkey escape\nwait 40\nclick\nwait 25\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path recording = caseRoot() / ("tail-" + std::to_string(&k - cases) + ".txt");
        ScenarioCase recorded = velk::testing::game("record-tail", k.body, k.input, "rmenu \"セーブ\",save\n");
        recorded.extraArgs = {"--record", recording.string()};
        ScenarioResult first = runScenario(recorded);
        ASSERT_EQ(first.exitStatus, 0) << first.stderrText;
        ASSERT_TRUE(first.traced("text い@"));
        ScenarioResult replay = runScenario(velk::testing::game("replay-tail", k.body, readFileString(recording),
                                                                "rmenu \"セーブ\",save\n"));
        EXPECT_EQ(replay.exitStatus, 0) << replay.stderrText;
        EXPECT_EQ(comparableTrace(replay), comparableTrace(first)) << readFileString(recording);
    }
    // Guards the case: the recorded Escapes did open the menu and close it.
    ScenarioResult escaped = runScenario(velk::testing::game("record-escape", "あ@\nい@\n", cases[2].input,
                                                             "rmenu \"セーブ\",save\n"));
    EXPECT_TRUE(escaped.traced("select セーブ"));
}

TEST(Recording, ABadRecordFileIsRefusedOnTheCommandLine) {
    ScenarioCase c = velk::testing::game("record-bad", "おわり@\n");
    c.extraArgs = {"--record", (caseRoot() / "no-such-folder" / "play.txt").string()};
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.stderrText.find("cannot write the recording"), std::string::npos) << r.stderrText;
}

}  // namespace
