// SPDX-License-Identifier: MIT
// Shakes, the flash, bars, numbers, filters and the cursor command end to
// end: their time in virtual time and the pictures they leave.
#include <gtest/gtest.h>

#include "tests/effects/cursor_files.h"
#include "tests/effects/effects_support.h"

using velk::testing::errorBox;
using velk::testing::runScenario;
using namespace velk::effects::testing;

namespace {

// No pixel equals its neighbour, so a picture that a shake leaves displaced differs from this one.
// The pattern repeats every 256 pixels both ways.
Rgb scenePixel(int x, int y) { return {x % 256, y % 256, (x + y) % 256}; }

struct ShakeCase {
    std::string command;
    int ms;        // time the command takes
    bool white;    // the flash leaves the screen white
};

TEST(ScreenCommands, ShakesTakeTheirStepsAndLeaveThePicture) {
    // The time taken is often not the one asked for: quake 5,250 takes 200 ms and quake 5,99 none,
    // while flushout 270 takes 280 and yugami 54 takes 56. A first parameter of 0 or -1 makes
    // quakex and quakey finish without taking time.
    const ShakeCase cases[] = {
        {"quake 5,250", 200, false},  {"quake 5,99", 0, false},      {"quakex 2,640", 640, false},
        {"quakey 3,480", 480, false}, {"quakex 0,500", 0, false},    {"quakey -1,500", 0, false},
        {"flushout 270", 280, true},  {"yugami 54", 56, true},
    };
    for (const ShakeCase& s : cases) {
        SCOPED_TRACE(s.command);
        ScenarioCase c = game("shake", "bg \"scene.bmp\",1\nprint 1\n" + s.command + "\nprint 1\nclick\nwait 10\nclick\n",
                              "click\nscreenshot after\n");
        c.files["scene.bmp"] = bmp(640, 480, scenePixel);
        ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        // Match 0 is the bg command's own effect, so matches 1 and 2 are the prints just before
        // and after the tested command; their distance is its duration.
        const auto before = timeOf(r, "effect 1 0", 1), after = timeOf(r, "effect 1 0", 2);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(*after - *before, s.ms);
        const auto want = [&](int x, int y) { return s.white ? Rgb{255, 255, 255} : scenePixel(x, y); };
        EXPECT_EQ(countWrong(screenshot(r, "after"), want, "after " + s.command), 0);
    }
}

// Single drawings of quakex and quakey, caught while they show: where the
// picture lands and which strip is black. One pass of 16 drawings of 100 ms.
// A shake or flash of an absurd length (a scenario's typo, or a hostile
// game) holds the game no longer than --max-time allows, and skipping cuts
// it short; the picture is left as the command leaves it.
TEST(ScreenCommands, AnEndlessShakeGivesWayToTheTimeLimitAndToSkipping) {
    for (const char* command : {"quake 5,100000000", "quakex 5,100000000", "quakey 5,100000000", "flushout 100000000"}) {
        SCOPED_TRACE(command);
        ScenarioCase limited = game("endless", std::string("bg \"scene.bmp\",1\nprint 1\n") + command + "\nend\n", "");
        limited.files["scene.bmp"] = bmp(640, 480, scenePixel);
        limited.maxTimeMs = 3000;
        ScenarioResult r = runScenario(limited);
        EXPECT_EQ(r.exitStatus, 3) << r.stderrText;
        const auto exitAt = timeOf(r, "exit 3");
        ASSERT_TRUE(exitAt);
        // The limit is looked at once a sleep slice (20 ms) at most.
        EXPECT_LE(*exitAt, 3020);

        ScenarioCase skipped = game("endless", std::string("bg \"scene.bmp\",1\nprint 1\nおはよう@\n") + command +
                                                   "\nおわり@\nend\n",
                                    "menu 40006\n");
        skipped.files["scene.bmp"] = bmp(640, 480, scenePixel);
        skipped.maxTimeMs = 60000;
        r = runScenario(skipped);
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        const auto endAt = timeOf(r, "exit 0");
        ASSERT_TRUE(endAt);
        EXPECT_LT(*endAt, 5000) << "skipping passed the shake";
    }
}

TEST(ScreenCommands, AxisShakesBlackTheStripTheirPhaseNames) {
    const struct {
        std::string command;
        int drawing;  // from 0
        std::function<std::optional<Rgb>(int, int)> want;  // nothing: black
    } cases[] = {
        // Swing to the right: the picture at x = 8, columns 0-7 black.
        {"quakex 1,1600", 2, [](int x, int y) { return x < 8 ? std::nullopt : std::optional(scenePixel(x - 8, y)); }},
        // Back through 0 towards the left: the last column is black already.
        {"quakex 1,1600", 8, [](int x, int y) { return x >= 639 ? std::nullopt : std::optional(scenePixel(x, y)); }},
        // At -16 the black strip starts at column 640 - 16 - 1.
        {"quakex 1,1600", 12, [](int x, int y) { return x >= 623 ? std::nullopt : std::optional(scenePixel(x + 16, y)); }},
        {"quakey 1,1600", 2, [](int x, int y) { return y < 6 ? std::nullopt : std::optional(scenePixel(x, y - 6)); }},
        // At -12 the rows from 480 - 12 - 1 down are black.
        {"quakey 1,1600", 12, [](int x, int y) { return y >= 467 ? std::nullopt : std::optional(scenePixel(x, y + 12)); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command + " drawing " + std::to_string(k.drawing));
        const auto run = [&](const std::string& input) {
            ScenarioCase c = game("shake-strip", "bg \"scene.bmp\",1\n" + k.command + "\nclick\n", input);
            c.files["scene.bmp"] = bmp(640, 480, scenePixel);
            return runScenario(c);
        };
        // The shake begins where the background's drawing ends; it looks at
        // the messages right after each drawing.
        const ScenarioResult first = run("");
        ASSERT_EQ(first.exitStatus, 0) << first.stderrText;
        const auto begin = timeOf(first, "effect end");
        ASSERT_TRUE(begin);
        const ScenarioResult r = run("at " + std::to_string(*begin + 100 * k.drawing) + "\nscreenshot mid\n");
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(countWrong(screenshot(r, "mid"), [&](int x, int y) { return k.want(x, y).value_or(Rgb{}); }, k.command), 0);
    }
}

TEST(ScreenCommands, BarsAreDrawnInTheirRefreshedArea) {
    // The parameters are slot, value, x, y, width, height, maximum and colour. Slot 0 fills 100 *
    // 50 / 100 = 50 columns, x 10 to 59. Slots 100 and -1 would paint 320 white columns if they
    // were accepted. Each screenshot follows an input click but must show the picture from before
    // it, so wait 10 holds back the next commands.
    ScenarioCase c = game("bars",
                          "bg \"scene.bmp\",1\n"
                          "bar 0,50,10,10,100,20,100,#ff0000\n"
                          "bar 1,0,10,40,100,20,100,#00ff00\n"
                          "bar 2,100,10,70,100,20,100,#0000ff\n"
                          "bar 3,5,10,100,100,20,0,#ffffff\n"
                          "bar 4,150,10,130,100,20,100,#ffff00\n"
                          "bar 100,50,0,0,640,480,100,#ffffff\n"
                          "bar -1,50,0,0,640,480,100,#ffffff\n"
                          "print 1\nclick\nwait 10\n"
                          "barclear\n"
                          "lsp 1,\":c;spr.bmp\",300,300\n"
                          "print 1\nclick\nwait 10\n"
                          "bg \"scene.bmp\",1\nclick\nwait 10\nclick\n",
                          "click\nscreenshot drawn\nclick\nscreenshot partial\nclick\nscreenshot whole\n");
    c.files["scene.bmp"] = bmp(640, 480, scenePixel);
    c.files["spr.bmp"] = bmp(10, 10, [](int, int) { return Rgb{9, 9, 9}; });
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const auto bars = [](int x, int y) -> std::optional<Rgb> {
        if (y >= 10 && y < 30 && x >= 10 && x < 60) return Rgb{255, 0, 0};     // half full
        if (y >= 70 && y < 90 && x >= 10 && x < 110) return Rgb{0, 0, 255};    // full
        if (y >= 130 && y < 150 && x >= 10 && x < 110) return Rgb{255, 255, 0};  // over full: its box
        return std::nullopt;  // value 0 and maximum 0 draw nothing; slots outside 0-99 are ignored
    };
    // The sprite lies far from the bars, so the print that draws it refreshes an area without
    // touching them.
    const auto sprite = [](int x, int y) { return x >= 300 && x < 310 && y >= 300 && y < 310; };
    EXPECT_EQ(countWrong(screenshot(r, "drawn"), [&](int x, int y) { return bars(x, y).value_or(scenePixel(x, y)); }, "bars"), 0);
    // Cleared bars stay until their area is recomposed.
    EXPECT_EQ(countWrong(screenshot(r, "partial"),
                         [&](int x, int y) { return sprite(x, y) ? Rgb{9, 9, 9} : bars(x, y).value_or(scenePixel(x, y)); },
                         "bars after barclear"),
              0);
    // The last bg command refreshes the whole screen, which removes the cleared bars; the sprite
    // is still loaded and stays.
    EXPECT_EQ(countWrong(screenshot(r, "whole"), [&](int x, int y) { return sprite(x, y) ? Rgb{9, 9, 9} : scenePixel(x, y); },
                         "after a whole refresh"),
              0);
}

TEST(ScreenCommands, NumbersAreInkedInsideTheirBox) {
    // Three digits of 427 at 16 pixels each fill x 20 to 67. Slot 100 must be ignored, and the
    // huge number in slot 1 must neither end the run nor leave ink on the screen.
    ScenarioCase c = game("prnum",
                          "prnum 0,427,20,200,16,16,#ff0000\n"
                          "prnum 100,5,0,0,16,16,#ffffff\n"
                          "prnum 1,5,0,300,99999999,99999999,#ffffff\n"
                          "print 1\nclick\nwait 10\n"
                          "prnumclear\nbg black,1\nclick\nwait 10\nclick\n",
                          "click\nscreenshot drawn\nclick\nscreenshot cleared\n");
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const auto shot = screenshot(r, "drawn");
    int inked = 0, wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Rgb p = pixelOf(shot, x, y);
            const bool inBox = x >= 20 && x < 68 && y >= 200 && y < 216;
            // On black the ink is the coverage times the colour: red only.
            if (!inBox ? p != Rgb{} : (p.g != 0 || p.b != 0)) ++wrong;
            // Only pixels above half strength count, so faint edges of the glyphs do not make a
            // digit look drawn.
            if (inBox && p.r > 128) ++inked;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inked, 30);  // three digits of 16 x 16
    // Each digit lands in its own third of the box.
    for (int digit = 0; digit < 3; ++digit) {
        // Digit 1, for example, is counted in x 36 to 51; digits drawn on top of each other would
        // leave a third empty.
        int ink = 0;
        for (int y = 200; y < 216; ++y)
            for (int x = 20 + 16 * digit; x < 36 + 16 * digit; ++x) ink += pixelOf(shot, x, y).r > 128;
        EXPECT_GT(ink, 5) << "digit " << digit;
    }
    EXPECT_EQ(countWrong(screenshot(r, "cleared"), [](int, int) { return Rgb{}; }, "after prnumclear"), 0);
}

TEST(ScreenCommands, FiltersRecomposeTheWholeScreen) {
    // Nothing but the filter changes before each filter's print, so that print has to redraw the
    // whole screen by itself. monocro is switched off before nega is switched on, so the second
    // picture shows nega alone.
    ScenarioCase c = game("filters",
                          "bg \"scene.bmp\",1\n"
                          "monocro #ff8000\nprint 1\nclick\nwait 10\n"
                          "monocro off\nnega 1\nprint 1\nclick\nwait 10\n"
                          "nega 0\nprint 1\nclick\nwait 10\nclick\n",
                          "click\nscreenshot mono\nclick\nscreenshot nega\nclick\nscreenshot plain\n");
    c.files["scene.bmp"] = bmp(640, 480, scenePixel);
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(countWrong(screenshot(r, "mono"),
                         [](int x, int y) {
                             const Rgb s = scenePixel(x, y);
                             // The brightness is a whole-number mean: at (100, 50) the scene is
                             // {100, 50, 150}, so v = 100, which is then combined with the parts
                             // of #ff8000: 255, 128 and 0.
                             const int v = (s.r + s.g + s.b) / 3;
                             return Rgb{T(v, 255), T(v, 128), T(v, 0)};
                         },
                         "monocro"),
              0);
    EXPECT_EQ(countWrong(screenshot(r, "nega"),
                         [](int x, int y) {
                             const Rgb s = scenePixel(x, y);
                             return Rgb{255 - s.r, 255 - s.g, 255 - s.b};
                         },
                         "nega 1"),
              0);
    EXPECT_EQ(countWrong(screenshot(r, "plain"), scenePixel, "filters off"), 0);
}

TEST(ScreenCommands, MouseCursorFilesAndTheirErrors) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string error;
    };
    // A bare word other than off is refused by both commands. monocro on shares its first letter
    // with off and still fails, so that letter alone is not enough.
    const Case cases[] = {
        {"file", "mousecursor \"hand.cur\"\nmousecursor off\n", 0, ""},
        {"missing", "mousecursor \"none.cur\"\n", 1, errorBox("エラー", "カーソルファイルが見つかりません。")},
        {"word", "mousecursor other\n", 1, errorBox("エラー", "mousecursorのパラメータは、offかファイル名です。")},
        {"monocro", "monocro red\n", 1,
         errorBox("構文エラー", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。")},
        {"monocroO", "monocro on\n", 1,
         errorBox("構文エラー", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScenarioCase c = game(k.name, k.body + "click\n", "");
        // Each case gets the file, so the missing case fails by its name and not because the
        // folder has no cursor.
        c.files["hand.cur"] = cursorFile(2, 2, 32, {0xFF336699u, 0xFF336699u, 0, 0}, {0, 0, 1, 1}, 1, 0);
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, k.status) << r.stderrText;
        // An empty error text means the run should succeed, and stderr is then not searched.
        if (!k.error.empty()) {
            EXPECT_NE(r.stderrText.find(k.error), std::string::npos) << r.stderrText;
        }
    }
}

}  // namespace
