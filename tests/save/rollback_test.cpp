// SPDX-License-Identifier: MIT
// The way back through the pages played, the quick save and continuing,
// through whole games run headless: the screen as it was shown, the other
// branch of a selection, the music of the page gone back to, the budget's
// oldest page, saveoff, the text log's page, the read marks and the global
// variables, and the side files of the quick save and of a normal end.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "tests/harness/scenario_case.h"
#include "tests/save/save_layout.h"
#include "tests/sound/sound_case.h"
#include "tests/support/games.h"
#include "tests/support/pictures.h"
#include "tests/support/read_file.h"

using namespace velk::testing;
namespace fs = std::filesystem;

namespace {

// Screenshots of two moments of a run are the same bytes.
void expectSameShot(const ScenarioResult& r, const std::string& a, const std::string& b) {
    const std::string one = readFileString(r.screenshotDir / (a + ".bmp"));
    const std::string two = readFileString(r.screenshotDir / (b + ".bmp"));
    ASSERT_FALSE(one.empty()) << a;
    ASSERT_EQ(one.size(), two.size()) << a << " and " << b;
    const auto differ = std::mismatch(one.begin(), one.end(), two.begin());
    EXPECT_TRUE(differ.first == one.end()) << a << " and " << b << " differ from byte " << (differ.first - one.begin());
}

// The engine time of the first trace line that is `line`; -1 when none.
long timeOf(const ScenarioResult& r, const std::string& line) {
    for (const std::string& t : r.traceTimed) {
        const auto space = t.find(' ');
        if (space != std::string::npos && t.substr(space + 1) == line) return std::stol(t.substr(0, space));
    }
    return -1;
}

long countOf(const ScenarioResult& r, const std::string& prefix) {
    return static_cast<long>(r.traceLines(prefix).size());
}

// A number as the engine prints a variable: full-width digits.
std::string fullWidthNumber(long n) {
    static const char* const digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string out;
    for (char c : std::to_string(n)) out += digits[c - '0'];
    return out;
}

// Three cells of 20 x 20 (red, green, blue) that stop on the last.
std::string threeCells() {
    return bmp(60, 20, [](int x, int) { return x < 20 ? Rgb{255, 0, 0} : x < 40 ? Rgb{0, 255, 0} : Rgb{0, 0, 255}; });
}

// Waits of 300 ms let every page settle (its text, its animation) before
// the screenshot; the fixtures have no click cursors, so a wait's picture
// does not move once settled.
TEST(Rollback, BackAndForwardShowEachPageAsItWasShown) {
    ScenarioCase c;
    c.name = "back-forward";
    c.files["0.txt"] =
        "*define\ngame\n*start\n"
        "bg #204060,1\n"
        "lsp 1,\":c/3,50,1;anim.bmp\",100,100\n"
        "print 1\n"
        "一ページ目@\n"            // W1: the sprite animates to its last cell
        "bg \"room.bmp\",1\n"
        "二ページ目\\\n"           // W2: a picture background, the sprite on it
        "msp 1,200,0\n"
        "print 1\n"
        "三ページ目@\n"            // W3: the sprite moved
        "四ページ目@\n";
    c.files["anim.bmp"] = threeCells();
    c.files["room.bmp"] = bmp(640, 480, [](int x, int y) { return Rgb{x % 256, y % 256, 128}; });
    c.input =
        "wait 300\nscreenshot w1\nclick\nwait 300\nscreenshot w2\nclick\nwait 300\nscreenshot w3\n"
        "back\nwait 300\nscreenshot w2b\nback\nwait 300\nscreenshot w1b\nback\n"
        "forward\nwait 300\nscreenshot w2f\nforward\nwait 300\nscreenshot w3f\nforward\nclick\nwait 300\n";
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    // Counted back from the newest checkpoint (W3): 1, 2, then forward 1, 0.
    EXPECT_EQ(r.traceLines("rollback"), (std::vector<std::string>{"rollback 1", "rollback 2", "rollback 1", "rollback 0"}));
    expectSameShot(r, "w1", "w1b");
    expectSameShot(r, "w2", "w2b");
    expectSameShot(r, "w2", "w2f");
    expectSameShot(r, "w3", "w3f");
    // Before the first page and after the last there is nowhere to go.
    EXPECT_TRUE(r.traced("notice これより前には戻れません"));
    EXPECT_TRUE(r.traced("notice これより先には進めません"));
    // W1 and W3 are click waits inside their lines: each goes on with the
    // rest of its line, once per time it was reached, and no text line is
    // printed twice on the way back.
    EXPECT_EQ(countOf(r, "text 四ページ目@"), 1);
    EXPECT_EQ(countOf(r, "text 一ページ目@"), 1);
    // The last cell, settled, under the text window's tint 0x999999 (153).
    EXPECT_EQ(pixelOf(screenshot(r, "w1"), 110, 110), (Rgb{0, 0, T(255, 153)}));
}

TEST(Rollback, BackAcrossASelectionPlaysTheOtherBranchOnTheStateBeforeIt) {
    ScenarioCase c;
    c.name = "branch";
    c.files["0.txt"] =
        "*define\ngame\n*start\n"
        "bg #000000,1\n"
        "mov %1,10\n"
        "選んでください@\n"
        "inc %1\n"
        "select \"東へ\",*east,\"西へ\",*west\n"
        "*east\n"
        "add %1,100:lsp 2,\":c;east.bmp\",300,300:print 1\n"
        "東に来た%1\\\n"
        "end\n"
        "*west\n"
        "add %1,200:lsp 2,\":c;west.bmp\",300,300:print 1\n"
        "西に来た%1\\\n"
        "end\n";
    c.files["east.bmp"] = bmp(40, 40, [](int, int) { return Rgb{255, 0, 0}; });
    c.files["west.bmp"] = bmp(40, 40, [](int, int) { return Rgb{0, 255, 0}; });
    // The choices are rows 1 and 2 of the window (y 44 and 72 from the
    // default origin and pitch).
    // The pointer goes back where it was before the selection, so that the
    // choices come back unlit.
    c.input = "click\nwait 300\nscreenshot choice\nclick 20 50\nwait 300\nscreenshot east\n"
              "move 0 0\nback\nwait 300\nscreenshot choiceAgain\nclick 20 78\nwait 300\nscreenshot west\nclick\n";
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("text 東に来た１１１\\"));
    // The variable is the one from before the selection: 11 + 200, not 111 + 200.
    EXPECT_TRUE(r.traced("text 西に来た２１１\\"));
    EXPECT_TRUE(r.traced("rollback 1"));
    EXPECT_EQ(countOf(r, "wait select"), 2);
    expectSameShot(r, "choice", "choiceAgain");
    // Under the text window's tint, 0x999999 (153).
    EXPECT_EQ(pixelOf(screenshot(r, "east"), 310, 310), (Rgb{T(255, 153), 0, 0}));
    EXPECT_EQ(pixelOf(screenshot(r, "west"), 310, 310), (Rgb{0, T(255, 153), 0}));
}

// The music of page 1 is a burst (a second of tone, a second of silence)
// that has played 600 ms when page 1 waits; page 2 plays another, quiet
// tone. Back on page 1 the burst goes on from its 600 ms: the tone for 400
// ms, then its silence, and the quiet tone is gone.
TEST(Rollback, TheMusicOfThePageGoneBackToPlaysAgainWhereItWas) {
    ScenarioCase c;
    c.name = "music";
    c.files["0.txt"] =
        "*define\ngame\n*start\n"
        "bgm \"burst.wav\"\n"
        "wait 600\n"
        "一@\n"
        "bgm \"quiet.wav\"\n"
        "dwaveloop 3,\"quiet.wav\"\n"
        "二@\n";
    c.files["burst.wav"] = burstWav(1.0, 1.0);
    c.files["quiet.wav"] = sineWav(1.0, 660, 0.1);
    c.input = "wait 500\nclick\nwait 700\nback\nwait 3000\nclick\n";
    const SoundRun run = runWithSound(c);
    const ScenarioResult& r = run.result;
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const long started = timeOf(r, "sound loop mp3 burst.wav");
    const long waited = timeOf(r, "wait click");
    const long back = timeOf(r, "rollback 1");
    ASSERT_GE(started, 0);
    ASSERT_GE(back, 0);
    const long played = waited - started;  // how far the burst was at page 1
    ASSERT_GE(played, 600);
    ASSERT_LT(played, 700);
    // Page 2's sounds stopped, the burst started again.
    EXPECT_TRUE(r.traced("sound stop mp3 quiet.wav"));
    EXPECT_TRUE(r.traced("sound stop 3 quiet.wav"));
    EXPECT_EQ(countOf(r, "sound loop mp3 burst.wav"), 2);
    const AudioOut& out = run.audio;
    const auto at = [&](long ms) { return frameAt(back + ms); };
    const long toneLeft = 1000 - played;
    ASSERT_GT(out.frames(), at(toneLeft + 1900));
    // The rest of the burst's tone, then its silence (no quiet tone under
    // it), then the tone again as it loops.
    EXPECT_GT(out.rms(at(30), at(toneLeft - 30)), 5000.0);
    EXPECT_LT(out.rms(at(toneLeft + 30), at(toneLeft + 970)), 50.0);
    EXPECT_GT(out.rms(at(toneLeft + 1030), at(toneLeft + 1900)), 5000.0);
}

// Every page shows a picture of noise moved by a pixel: each checkpoint's
// screen is new and does not pack, about 900 KB, so that the budget keeps
// only the newest hundred pages or so of the 140.
TEST(Rollback, BackStopsAtTheOldestPageTheBudgetKeeps) {
    std::mt19937 random(7);
    ScenarioCase c;
    c.name = "budget";
    c.files["noise.bmp"] = bmp(640, 480, [&](int, int) {
        const auto v = random();
        return Rgb{static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF)};
    });
    c.files["0.txt"] =
        "*define\ngame\n*start\n"
        "mov %1,0\n"
        "*page\n"
        "lsp 1,\"noise.bmp\",%1,0:print 1\n"
        "頁%1\\\n"
        "inc %1\n"
        "if %1<140 goto *page\n"
        "end\n";
    std::string input;
    for (int i = 0; i < 139; ++i) input += "click\n";
    for (int i = 0; i < 150; ++i) input += "back\n";
    input += "click\n";
    c.input = input;
    c.maxTimeMs = 600000;
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const long backs = countOf(r, "rollback");
    // At least the hundred pages the budget promises; fewer than were played.
    EXPECT_GE(backs, 100);
    EXPECT_LT(backs, 139);
    EXPECT_EQ(countOf(r, "notice これより前には戻れません"), 150 - backs);
    // From the oldest page kept the play goes on to the page after it.
    const long oldest = 139 - backs;
    const std::vector<std::string> texts = r.traceLines("text ");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "text 頁" + fullWidthNumber(oldest + 1) + "\\");
}

TEST(Rollback, SaveoffIsAWallTheWayBackStopsAt) {
    ScenarioCase c = game("saveoff",
                          "一@\n"
                          "saveoff\n"
                          "二@\n"       // no checkpoint: saving is off
                          "saveon\n"
                          "三@\n"
                          "四@\n"
                          "end\n",
                          "click\nback\nclick\nback\nclick\nback\nback\nclick\nclick\n");
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    // In the region: refused. After it: back to 三 and no further.
    EXPECT_EQ(countOf(r, "notice ここからは戻れません"), 1);
    EXPECT_EQ(countOf(r, "notice ここからは戻れません") + countOf(r, "notice これより前には戻れません"), 3);
    EXPECT_EQ(r.traceLines("rollback"), (std::vector<std::string>{"rollback 1"}));
    EXPECT_EQ(countOf(r, "text 四@"), 2);
}

TEST(Rollback, TheTextLogTakesTheGameToThePageItShows) {
    const std::string body =
        "一@\n二\\\n"  // page 1: its page wait is the last of its waits
        "三@\n四\\\n"  // page 2
        "五@\n"        // page 3, where the log is opened
        "end\n";
    struct Case {
        const char* name;
        const char* define;
        const char* open;  // opens the log at its second page
        const char* action;
    } cases[] = {
        {"back", "", "wheel 1\nwheel 1\n", "back"},
        {"scene", "", "wheel 1\nwheel 1\n", "scene"},
        // The right-click menu that opens the log (its one item in the
        // middle of the screen).
        {"rlookback", "rlookback\n", "rclick\nwheel 1\n", "back"},
        {"rmenu", "rmenu \"ログ\",lookback\n", "rclick\nclick 320 240\nwheel 1\n", "scene"},
    };
    for (const Case& k : cases) {
        ScenarioResult r = runScenario(game(std::string("log-") + k.name, body,
                                            std::string("click\nclick\nclick\nclick\n") + k.open + k.action +
                                                "\nclick\nclick\nclick\nclick\n",
                                            k.define));
        ASSERT_EQ(r.exitStatus, 0) << k.name << r.stderrText;
        EXPECT_TRUE(r.traced("lookback 2")) << k.name;
        // Page 1's page wait: 五, 四, 三 and 二 are the checkpoints after it.
        EXPECT_EQ(r.traceLines("rollback"), (std::vector<std::string>{"rollback 3"})) << k.name;
        // The play goes on from there: page 2 is read again.
        EXPECT_EQ(countOf(r, "text 三@"), 2) << k.name;
        EXPECT_EQ(countOf(r, "text 五@"), 2) << k.name;
    }
    // Outside the log there is no page shown to go to.
    ScenarioResult outside = runScenario(game("log-outside", body, "click\nscene\nclick\nclick\nclick\nclick\n"));
    EXPECT_TRUE(outside.traced("notice テキストログで戻る場面を表示してください"));
    EXPECT_EQ(countOf(outside, "rollback"), 0);
}

// Read marks stay read, so that skipping passes the pages played before
// going back; global variables keep what the play made them (as after a
// load), local ones come back.
TEST(Rollback, ReadMarksAndGlobalVariablesStayAsThePlayLeftThem) {
    ScenarioResult r = runScenario(game("kept",
                                        "一@\n"
                                        "inc %200:inc %5\n"
                                        "二%200%5@\n"
                                        "三@\n"
                                        "四@\n"
                                        "end\n",
                                        "click\nclick\nback\nback\nkey n\nclick\n", "kidokuskip\nkidokumode 1\n"));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("text 二１１@"));
    EXPECT_TRUE(r.traced("text 二２１@"));
    // Skipping from 一 ran through 二 and 三, read before, to 四, unread,
    // where the last click took the game to its end.
    EXPECT_EQ(countOf(r, "text 三@"), 2);
    EXPECT_TRUE(r.traced("text 四@"));
}

TEST(QuickSave, SavesAndLoadsWhereTheRightClickMenusSaveWorks) {
    const std::string body =
        "一\\\n"
        "二@\n"       // the quick save: page 2 from its start
        "mov %1,7\n"
        "三\\\n"
        "四%1@\n"     // the quick load
        "end\n";
    ScenarioResult r = runScenario(game("quick", body, "click\nquicksave\nclick\nclick\nquickload\nclick\nclick\nclick\n"));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("quicksave"));
    EXPECT_TRUE(r.traced("notice クイックセーブしました"));
    EXPECT_TRUE(r.traced("quickload"));
    EXPECT_EQ(countOf(r, "text 二@"), 2);
    EXPECT_TRUE(fs::exists(r.gameDir / "quicksave.dat"));
    // The file is a save of the slots' format: page 2 from its start.
    auto f = decodeSave(readFile(r.gameDir / "quicksave.dat"));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->line, 4);

    struct Refused {
        const char* name;
        std::string body;
        const char* input;
        const char* notice;
    } refused[] = {
        {"button wait", "btnwait %0\nend\n", "quicksave\nclick\n", "notice ここではセーブできません"},
        {"rmode 0", "rmode 0\n一@\nend\n", "quicksave\nclick\n", "notice ここではセーブできません"},
        {"roff", "一@\nend\n", "quicksave\nclick\n", "notice ここではセーブできません"},
        {"the click command", "click\nend\n", "quickload\nclick\n", "notice ここではロードできません"},
        {"no quick save yet", "一@\nend\n", "quickload\nclick\n", "notice クイックセーブがありません"},
    };
    for (const Refused& k : refused) {
        ScenarioResult n = runScenario(game(std::string("quick-") + k.name, k.body, k.input,
                                            std::string(k.name) == "roff" ? "roff\n" : ""));
        EXPECT_EQ(n.exitStatus, 0) << k.name << n.stderrText;
        EXPECT_TRUE(n.traced(k.notice)) << k.name;
        EXPECT_FALSE(fs::exists(n.gameDir / "quicksave.dat")) << k.name;
        EXPECT_EQ(countOf(n, "quickload"), 0) << k.name;
    }
}

TEST(Continue, ANormalEndKeepsWhereThePlayerWasForTheNextStart) {
    const std::string body = "一\\\nmov %1,42\n二%1\\\n三@\n四@\nend\n";
    struct Ending {
        const char* name;
        const char* input;
    } endings[] = {{"end of input", "click\nclick\n"}, {"close", "click\nclick\nclose\nanswer yes\n"},
                   {"end", "click\nclick\nclick\nclick\n"}};
    for (const Ending& k : endings) {
        ScenarioResult first = runScenario(game(std::string("continue-") + k.name, body, k.input));
        ASSERT_EQ(first.exitStatus, 0) << k.name << first.stderrText;
        ASSERT_TRUE(fs::exists(first.gameDir / "continue.dat")) << k.name;
        ScenarioCase again;
        again.name = std::string("continue-again-") + k.name;
        again.gameDir = first.gameDir;
        again.extraArgs = {"--continue"};
        again.input = "click\n";
        ScenarioResult second = runScenario(again);
        EXPECT_EQ(second.exitStatus, 0) << k.name << second.stderrText;
        EXPECT_TRUE(second.traced("continue")) << k.name;
        // The page where the play ended, from its start, with its state.
        const std::vector<std::string> texts = second.traceLines("text ");
        ASSERT_FALSE(texts.empty()) << k.name;
        EXPECT_EQ(texts.front(), "text 三@") << k.name;
        EXPECT_EQ(countOf(second, "text 一\\"), 0) << k.name;
    }
    // Nothing to continue: the game starts from its beginning, and says so.
    ScenarioCase fresh = game("continue-none", body, "click\n");
    fresh.extraArgs = {"--continue"};
    ScenarioResult none = runScenario(fresh);
    EXPECT_EQ(none.exitStatus, 0) << none.stderrText;
    EXPECT_FALSE(none.traced("continue"));
    EXPECT_EQ(none.traceLines("text ").front(), "text 一\\");
    EXPECT_NE(none.stderrText.find("no play to continue"), std::string::npos) << none.stderrText;
}

// The automatic save is written as the slots are (a new file renamed over
// the old): a kill at any moment of it leaves the one before or the new
// one, each whole, and the next start continues from it. Every round goes
// on a page from where the last left (the two pages take turns) and ends
// there, killed a different moment after the request to end; the state is
// large (an array of 8 MB) so that writing it takes a while to cut.
TEST(Continue, AKillDuringTheAutomaticSaveLeavesAWholeOne) {
    const std::string body = "*top\n一\\\n二\\\ngoto *top\n";
    constexpr std::size_t kElements = 2000000;
    ScenarioCase first = game("continue-kill", body, "click\n", "dim ?0[" + std::to_string(kElements - 1) + "]\n");
    first.maxTimeMs = 120000;
    ScenarioResult made = runScenario(first);
    ASSERT_EQ(made.exitStatus, 0) << made.stderrText;
    const fs::path saved = made.gameDir / "continue.dat";
    ASSERT_TRUE(fs::exists(saved));
    // The lines of the two pages: *define, dim, game, *start, *top before them.
    const std::int32_t pages[] = {5, 6};
    for (int round = 0; round < 8; ++round) {
        ScenarioCase run = first;
        run.name = "continue-kill-" + std::to_string(round);
        run.gameDir = made.gameDir;
        run.extraArgs = {"--continue"};
        run.input = "click\nwait 60000\n";
        RunningScenario running = startScenario(run);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        running.signal(SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(round));
        running.signal(SIGKILL);
        running.finish();
        auto f = decodeSave(readFile(saved), kElements);
        ASSERT_TRUE(f.has_value()) << "round " << round << ": the automatic save is torn";
        EXPECT_TRUE(f->line == pages[0] || f->line == pages[1]) << "round " << round << ": line " << f->line;
    }
    ScenarioCase last = first;
    last.name = "continue-kill-last";
    last.gameDir = made.gameDir;
    last.extraArgs = {"--continue"};
    ScenarioResult after = runScenario(last);
    EXPECT_EQ(after.exitStatus, 0) << after.stderrText;
    EXPECT_TRUE(after.traced("continue"));
    EXPECT_EQ(after.stderrText.find("セーブデータが壊れています"), std::string::npos);
}

// The player's commands are recorded by their names, and the recording
// replays to the same run.
TEST(Rollback, ARecordingWritesTheWayBackAndTheQuickSaveByName) {
    ScenarioCase c = game("record", "一@\n二@\n三@\n", "click\nclick\nback\nforward\nquicksave\nclick\n");
    const fs::path recording = caseRoot() / ("rollback-record-" + std::to_string(::getpid()) + ".txt");
    c.extraArgs = {"--record", recording.string()};
    ScenarioResult recorded = runScenario(c);
    ASSERT_EQ(recorded.exitStatus, 0) << recorded.stderrText;
    const std::string script = readFileString(recording);
    for (const char* line : {"\nback\n", "\nforward\n", "\nquicksave\n"})
        EXPECT_NE(script.find(line), std::string::npos) << line << " in\n" << script;
    ScenarioCase replay = game("replay", "一@\n二@\n三@\n", script);
    ScenarioResult replayed = runScenario(replay);
    ASSERT_EQ(replayed.exitStatus, 0) << replayed.stderrText;
    EXPECT_EQ(replayed.traceTimed, recorded.traceTimed);
    fs::remove(recording);
}

}  // namespace
