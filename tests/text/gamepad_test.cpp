// SPDX-License-Identifier: MIT
// Playing with a gamepad, end to end: the D-pad's focus on every screen that
// offers a choice, lit exactly as under the mouse, and what the other buttons,
// the triggers and the right stick do; the pad's actions recorded and replayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pictures.h"
#include "tests/support/read_file.h"
#include "tests/text/text_support.h"

using namespace velk::testing;

namespace {

namespace fs = std::filesystem;

// The pixels where two screenshots differ.
int differences(const velk::picture::Surface& a, const velk::picture::Surface& b, const std::string& what) {
    if (a.width != b.width || a.height != b.height) {
        ADD_FAILURE() << what << ": sizes differ";
        return -1;
    }
    return countWrong(a, [&](int x, int y) { return pixelOf(b, x, y); }, what);
}

int changedPixels(const velk::picture::Surface& a, const velk::picture::Surface& b) {
    int changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) changed += pixelOf(a, x, y) != pixelOf(b, x, y);
    return changed;
}

const Rgb kBack{20, 40, 60};

struct ScriptActionLine {
    std::string text;
    bool padOrTime = false;  // a pad action, a wait or a screenshot
};

std::vector<ScriptActionLine> actionLines(const std::string& script) {
    std::vector<ScriptActionLine> lines;
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::string verb = line.substr(0, line.find(' '));
        lines.push_back({line, verb.rfind("pad", 0) == 0 || verb == "wait" || verb == "screenshot"});
    }
    return lines;
}

// The right-click menu's places (see tests/save/right_menu_test.cpp): the
// items "セーブ" and "ロード" at y 212 and 240 from x 281, the slots from x
// 99 at y 156 + 28k, はい at (216, 268) and いいえ at (372, 268).
const std::string kRmenu = "rmenu \"セーブ\",save,\"ロード\",load\n";

// Each screen reached twice, by the pad and by the mouse: the pad's focus
// moves are traced, the lit item looks exactly as under the mouse (and
// differs from the screen before it lit), and choosing it with A does what
// a click does.
TEST(Gamepad, TheFocusLightsWhatTheMouseLightsOnEveryScreen) {
    const struct Case {
        std::string name;
        std::string define;
        std::string body;
        std::string lead;  // the same for both: reaches the screen
        std::string pad;   // moves the focus
        std::string mouse; // moves the pointer to the same place
        std::vector<std::string> focus;
        std::string outcome;  // a trace line that choosing gives
    } cases[] = {
        {"selection", "", "select \"はい\",*a,\"いいえ\",*b,\"たぶん\",*c\n*a\nＡ@\nend\n*b\nＢ@\nend\n*c\nＣ@\nend\n", "",
         // Up from nothing goes round to the last, then back up.
         "pad up\npad up\n", "move 20 50\n", {"focus choice 3", "focus choice 2"}, "text Ｂ@"},
        {"buttons", "",
         "bg \"bg.bmp\",1\nbtndef \"base.bmp\"\nbtn 1,100,100,40,20,0,0\nbtn 2,200,100,40,20,40,0\nbtn 3,100,200,40,20,0,20\nbtnwait %0\n%0@\n",
         "",
         // From nothing, right lights the first in reading order; down from
         // button 2 finds button 3, the only one below.
         "pad right\npad right\npad down\n", "move 120 210\n", {"focus button 1", "focus button 2", "focus button 3"},
         "button 3"},
        {"links", "", "<5一つ>　<6二つ>\ntbtnwait %0\n%0@\nend\n", "wait 500\n", "pad right\npad right\n",
         "move 100 30\n", {"focus link 5", "focus link 6"}, "button 6"},
        {"right-click menu", kRmenu, "あ@\n", "wait 100\npad b\n", "pad down\npad down\n", "move 290 248\n",
         {"focus item 1", "focus item 2"}, "wait slots"},
        // A with the focus on セーブ leaves the pointer over slot 3, which
        // lights: the focus goes on from there.
        {"slots", kRmenu, "あ@\n", "wait 100\npad b\npad down\npad a\n", "pad down\npad down\n", "move 110 272\n",
         {"focus slot 4", "focus slot 5"}, "wait confirm"},
        {"answers", kRmenu, "あ@\n", "wait 100\npad b\npad down\npad a\npad down\npad a\n",
         "pad right\npad right\npad left\n", "move 230 275\n", {"focus answer yes", "focus answer no", "focus answer yes"},
         "save 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto run = [&](const std::string& moves, const std::string& choose) {
            ScenarioCase c = game("pad-" + k.name, k.body,
                                  k.lead + "wait 300\nscreenshot before\n" + moves + "wait 300\nscreenshot lit\n" + choose +
                                      "wait 300\n",
                                  k.define);
            c.files["bg.bmp"] = bmp(640, 480, [](int, int) { return kBack; });
            c.files["base.bmp"] = bmp(80, 40, [](int x, int y) { return Rgb{x * 3, y * 6, 200}; });
            return runScenario(c);
        };
        const ScenarioResult pad = run(k.pad, "pad a\n");
        const ScenarioResult mouse = run(k.mouse, "click\n");
        ASSERT_EQ(pad.exitStatus, 0) << pad.stderrText;
        // The lead's focus moves, then the pad's own.
        std::vector<std::string> focus = mouse.traceLines("focus ");
        focus.insert(focus.end(), k.focus.begin(), k.focus.end());
        EXPECT_EQ(pad.traceLines("focus "), focus);
        EXPECT_TRUE(pad.traced(k.outcome));
        EXPECT_TRUE(mouse.traced(k.outcome));
        EXPECT_EQ(differences(screenshot(pad, "lit"), screenshot(mouse, "lit"), "lit by the pad"), 0);
        EXPECT_GT(changedPixels(screenshot(pad, "before"), screenshot(pad, "lit")), 0);
    }
}

TEST(Gamepad, AHeldDirectionRepeatsAfterAPauseAndTheLeftStickMovesAsTheDpad) {
    // Five choices; the trace's focus lines say how far the focus went.
    const std::string five = "select \"一\",*a,\"二\",*a,\"三\",*a,\"四\",*a,\"五\",*a\n*a\nend\n";
    const struct {
        std::string input;
        std::vector<int> focus;
    } cases[] = {
        // Held 300 ms: one move (the repeat waits 375 ms).
        {"pad-hold dpdown\nwait 300\npad-release dpdown\n", {1}},
        // Held 650 ms: the press, then 375, 500 and 625 ms.
        {"pad-hold dpdown\nwait 650\npad-release dpdown\n", {1, 2, 3, 4}},
        // The stick past half way is a press; back under a quarter it lets go,
        // and a new push is a new press.
        {"pad-axis lefty 0.6\nwait 20\npad-axis lefty 0.3\nwait 20\npad-axis lefty 0.2\nwait 20\npad-axis lefty 0.7\n"
         "wait 20\npad-axis lefty 0\n",
         {1, 2}},
        // Up on the stick from nothing goes round to the last.
        {"pad-axis lefty -1\nwait 20\npad-axis lefty 0\n", {5}},
        // A sideways push in a column of choices goes nowhere.
        {"pad right\npad left\n", {1}},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("pad-repeat", five, "wait 600\n" + c.input + "wait 50\n"));
        std::vector<std::string> want;
        for (int n : c.focus) want.push_back("focus choice " + std::to_string(n));
        EXPECT_EQ(r.traceLines("focus "), want) << c.input;
    }
}

TEST(Gamepad, AButtonCoveredByAnotherIsFocusedWhereItShows) {
    // Later buttons lie over earlier ones. Button 3 lies wholly under button
    // 1 and is never lit; button 1's middle is under button 2, so the focus
    // takes the pointer to a part of button 1 that shows.
    const struct {
        std::string move;
        std::string focus;
        std::string button;
    } cases[] = {
        {"pad right\n", "focus button 1", "button 1"},
        {"pad left\n", "focus button 2", "button 2"},
    };
    for (const auto& c : cases) {
        ScenarioCase g = game("pad-covered",
                              "btndef \"base.bmp\"\nbtn 3,120,120,10,10,0,0\nbtn 1,100,100,60,60,0,0\nbtn 2,110,110,40,40,0,0\n"
                              "btnwait %0\n%0@\n",
                              "wait 100\n" + c.move + "pad a\n");
        g.files["base.bmp"] = bmp(80, 80, [](int x, int y) { return Rgb{x * 3, y * 3, 200}; });
        ScenarioResult r = runScenario(g);
        EXPECT_EQ(r.traceLines("focus "), std::vector<std::string>{c.focus}) << c.move;
        EXPECT_TRUE(r.traced(c.button)) << c.move << r.stderrText;
    }
}

TEST(Gamepad, TheOtherButtonsDoWhatTheirMouseAndMenuCountertypesDo) {
    const struct {
        std::string name;
        std::string define;
        std::string body;
        std::string input;
        std::vector<std::string> traced;
        std::vector<std::string> absent;
    } cases[] = {
        // B is the right click: the menu, and in the menu a cancel.
        {"b", kRmenu, "あ@\nい@\n", "wait 50\npad b\nwait 50\npad b\nwait 50\npad a\n", {"select セーブ|ロード", "text い@"}, {}},
        // Back opens the right-click menu too.
        {"back", kRmenu, "あ@\n", "wait 50\npad back\nwait 50\n", {"select セーブ|ロード"}, {}},
        // Y looks back a page, B leaves the log.
        {"y", "", "一\\\n二@\n", "click\nwait 50\npad y\nwait 50\npad b\nwait 50\n", {"lookback 1", "lookback end"}, {}},
        // The shoulders: skip to the choice, auto mode (offered by the game) on and off.
        {"lb", "", "あ@\nい@\nselect \"甲\",*a\n*a\nend\n", "wait 50\npad leftshoulder\nwait 50\n",
         {"menu 40006", "select 甲"}, {}},
        {"rb", "automode\n", "あ@\nい@\n", "wait 50\npad rightshoulder\nwait 50\npad rightshoulder\n", {"menu 40019"}, {}},
        // Without the game's automode the bar has no auto mode, nor has the pad.
        {"rb refused", "", "あ@\nい@\n", "wait 50\npad rightshoulder\nwait 50\n", {}, {"menu 40019", "text い@"}},
        // A trigger held skips the text as Ctrl does, to the end.
        {"trigger", "", "あ@\nい@\nう@\nend\n", "wait 50\npad-axis righttrigger 1\nwait 500\n", {"text う@", "exit 0"}, {}},
        {"trigger light", "", "あ@\nい@\nend\n", "wait 50\npad-axis triggerleft 0.3\nwait 500\n", {}, {"text い@"}},
        // A pad without a meaning here does nothing.
        {"guide", "", "あ@\nい@\n", "wait 50\npad guide\npad leftstick\nwait 50\n", {}, {"text い@", "click 0 0"}},
        // The help box of the menu bar names the buttons.
        {"help", "", "あ@\n", "menu 40121\nwait 50\n", {"menu 40121"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioResult r = runScenario(game("pad-" + c.name, c.body, c.input, c.define));
        for (const std::string& line : c.traced) EXPECT_TRUE(r.traced(line)) << line << "\n" << r.stderrText;
        for (const std::string& line : c.absent) EXPECT_FALSE(r.traced(line)) << line;
        if (c.name == "help") {
            EXPECT_NE(r.stderrText.find("ゲームパッドの操作\n"), std::string::npos) << r.stderrText;
            EXPECT_NE(r.stderrText.find("Ａ：決定"), std::string::npos) << r.stderrText;
        }
    }
}

TEST(Gamepad, InTheTextLogUpAndDownTurnThePages) {
    // Y opens the log a page back; up goes further, down comes back, and
    // down on the newest page leaves the log.
    ScenarioResult r = runScenario(game("pad-log", "一\\\n二\\\n三@\n",
                                        "click\nclick\nwait 50\npad y\npad up\npad up\npad down\npad down\npad down\n"
                                        "wait 50\n"));
    EXPECT_EQ(r.traceLines("lookback"),
              (std::vector<std::string>{"lookback 1", "lookback 2", "lookback 1", "lookback end"}));
}

TEST(Gamepad, XTakesTheTextWindowAwayUntilXOrAClick) {
    // Under the window white is 0x999999; without it, white. The right
    // click of this game is its menu, the pad's X still hides the window.
    const struct {
        std::string name;
        std::string define;
        std::string back;  // what brings the window back
        bool hidden;
    } cases[] = {
        {"x again", kRmenu, "pad x\n", true},
        {"a", "", "pad a\n", true},
        // roff keeps the player's hands off the window: X does nothing.
        {"roff", "roff\n", "pad x\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioResult r = runScenario(game("pad-x", "bg white,1\nあ@\nい@\n",
                                            "wait 50\npad x\nwait 50\nscreenshot hidden\n" + c.back +
                                                "wait 50\nscreenshot back\n",
                                            c.define));
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(pixelOf(screenshot(r, "hidden"), 600, 400), c.hidden ? (Rgb{255, 255, 255}) : (Rgb{153, 153, 153}));
        EXPECT_EQ(pixelOf(screenshot(r, "back"), 600, 400), (Rgb{153, 153, 153}));
        // What brought the window back was only that.
        EXPECT_EQ(r.traced("text い@"), !c.hidden && c.back == "pad a\n");
    }
}

TEST(Gamepad, TheRightStickGlidesThePointerAndAClicksWhereItIs) {
    // A full push moves 800 pixels a second, its square below that: the
    // pointer goes from (0, 0) for half a second, then stays in the picture.
    const struct {
        std::string push;
        int minX, maxX, minY, maxY;
    } cases[] = {
        {"pad-axis rightx 1\nwait 500\n", 380, 420, 0, 0},
        {"pad-axis rightx 1\npad-axis righty 1\nwait 3000\n", 639, 639, 479, 479},
        // Half way past the dead zone: a quarter of the speed.
        {"pad-axis righty 0.625\nwait 1000\n", 0, 0, 190, 210},
        // In the dead zone it stays.
        {"pad-axis rightx 0.2\nwait 1000\n", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("pad-stick", "あ@\nend\n", "wait 50\n" + c.push + "pad-axis rightx 0\npad-axis righty 0\npad a\n"));
        const std::vector<std::string> clicks = r.traceLines("click ");
        ASSERT_EQ(clicks.size(), 1u) << c.push;
        int x = -1, y = -1;
        ASSERT_EQ(std::sscanf(clicks[0].c_str(), "click %d %d", &x, &y), 2);
        EXPECT_GE(x, c.minX) << c.push;
        EXPECT_LE(x, c.maxX) << c.push;
        EXPECT_GE(y, c.minY) << c.push;
        EXPECT_LE(y, c.maxY) << c.push;
    }
}

TEST(Gamepad, ThePadsActionsAreRecordedAndTheReplayIsTheRun) {
    const fs::path recording = caseRoot() / "pad-play.txt";
    // The trigger skips to the second selection, which the pad then takes.
    const std::string body =
        "select \"はい\",*a,\"いいえ\",*b\n*a\n*b\nあ@\nい@\nう@\nselect \"終\",*e\n*e\nend\n";
    ScenarioCase recorded = game("pad-record", body,
                                 "wait 100\npad-hold dpdown\nwait 600\npad-release dpdown\npad a\nwait 50\n"
                                 "pad-axis rightx 1\nwait 200\npad-axis rightx 0\npad a\npad-axis lefttrigger 1\n"
                                 "wait 100\npad-axis lefttrigger 0\npad down\npad a\n");
    recorded.extraArgs = {"--record", recording.string()};
    ScenarioResult first = runScenario(recorded);
    ASSERT_EQ(first.exitStatus, 0) << first.stderrText;
    ASSERT_FALSE(first.traceLines("focus choice").empty());
    ASSERT_TRUE(first.traced("select 終")) << first.stderrText;
    const std::string play = readFileString(recording);
    for (const char* line : {"\npad-hold dpdown\n", "\npad-release dpdown\n", "\npad-hold a\n", "\npad-release a\n",
                             "\npad-axis rightx 1\n", "\npad-axis rightx 0\n", "\npad-axis lefttrigger 1\n",
                             "\npad-axis lefttrigger 0\n"})
        EXPECT_NE(play.find(line), std::string::npos) << line << " in\n" << play;
    ScenarioResult replay = runScenario(game("pad-replay", body, play));
    EXPECT_EQ(replay.exitStatus, 0) << replay.stderrText;
    EXPECT_EQ(replay.traceTimed, first.traceTimed);
}

TEST(Gamepad, TheSampleGamePlaysToItsEndWithThePadAlone) {
    // A copy: the game folder receives the player's files.
    const fs::path source = VELK_EXAMPLES_DIR;
    const fs::path copy = caseRoot() / "demo-pad-game";
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy(source / "demo", copy, fs::copy_options::recursive);
    ScenarioCase c;
    c.name = "demo-pad";
    c.gameDir = copy;
    c.input = readFileString(source / "demo-padplay.txt");
    // Nothing but the pad plays it.
    for (const ScriptActionLine& line : actionLines(c.input)) EXPECT_TRUE(line.padOrTime) << line.text;
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(r.traceLines("button "), std::vector<std::string>{"button 1"});
    const std::vector<std::string> saves = r.traceLines("save ");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(r.traceLines("load "), std::vector<std::string>{"load" + saves[0].substr(4)});
    // Both ways of the choice: the first before the load, the other after it.
    EXPECT_LT(indexOf(r, "text 手を伸ばすと、猫は目を細めて喉を鳴らした。@"), indexOf(r, "load" + saves[0].substr(4)));
    EXPECT_LT(indexOf(r, "load" + saves[0].substr(4)), indexOf(r, "text 振り返ると、猫はもうどこにもいなかった。@"));
    EXPECT_TRUE(r.traced("text 【おわり】\\")) << r.stderrText;
    EXPECT_TRUE(fs::exists(r.screenshotDir / "pad-end.bmp"));
}

// The keyboard on the screen, played by pad presses alone: the cursor
// starts on あ; the pages are かな, カナ, ABC and 123 (the shoulders turn them),
// A presses the key in focus, B takes the last character away, Start is 決定.
TEST(Gamepad, TheInputDialogTakesTextFromTheKeyboardOnTheScreen) {
    const struct {
        std::string name;
        std::string statement;
        std::string presses;  // pad buttons, one after another
        std::string entered;  // the trace's `entered` line; empty: the run ended in the dialog
    } cases[] = {
        // ね is the fourth of the third row; こ the last of the first, left round the edge.
        {"kana", "inputstr $1,\"なまえ\",10,0", "down down right right right a up up left left left left a start", "ねこ"},
        // ゛ after か, ゜ that cannot follow が, ゜ after は.
        {"marks", "inputstr $1,\"なまえ\",10,0",
         "right right right right right a down down down down down right a right a up up up left left a down down down "
         "right right a start",
         "がぱ"},
        {"katakana and erase", "inputstr $1,\"なまえ\",10,0", "rightshoulder a b right a start", "イ"},
        {"letters", "inputstr $1,\"なまえ\",10,0", "rightshoulder rightshoulder a down down down a start", "Aa"},
        // Left from かな goes round to 123: full-width digits and signs here.
        {"full width", "inputstr $1,\"なまえ\",10,1", "leftshoulder a down a start", "１＋"},
        // A page key in the last row, pressed with A; up from it to the
        // row of small kana, the third key across.
        {"page key", "inputstr $1,\"なまえ\",10,0", "up right a up a start", "ゥ"},
        // 決定 is the last key of the last row.
        {"confirm key", "inputstr $1,\"なまえ\",10,0", "a up left a", "あ"},
        // Only digits and the minus sign for a number.
        {"number", "inputnum %1,\"いくつ？\"", "down down a up a start", "-8"},
        // Back cancels a dialog that can be cancelled: the default stays.
        {"back", "input $1,\"なまえ\",\"ねこ\",10,0", "a back", "ねこ"},
        {"run out", "inputstr $1,\"なまえ\",10,0", "a a", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input;
        std::string word;
        for (std::size_t i = 0; i <= c.presses.size(); ++i) {
            if (i < c.presses.size() && c.presses[i] != ' ') {
                word += c.presses[i];
                continue;
            }
            if (!word.empty()) input += "pad " + word + "\n";
            word.clear();
        }
        ScenarioResult r = runScenario(game("pad-keyboard", c.statement + "\nあ@\n", input));
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(r.traceLines("entered"), c.entered.empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{"entered " + c.entered});
    }
}

}  // namespace
