// SPDX-License-Identifier: MIT
// Click and page waits with scripted input: cursors, skipping, traps, the
// text-gosub hook and clickstr.
#include <gtest/gtest.h>

#include "picture/surface.h"
#include "tests/text/text_support.h"

using namespace velk::testing;

namespace {

// A BMP of `cells` cells of 4x4 pixels in `rgb`, the top-left pixel black.
std::string cursorBmp(int cells, std::uint32_t rgb) {
    velk::picture::DibBitmap b;
    b.create(4 * cells, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4 * cells; ++x) {
            std::uint8_t* p = &b.pixels[static_cast<std::size_t>(y) * b.stride + static_cast<std::size_t>(x) * 3];
            // The black pixel is set once for the whole strip, in the first cell, not once per
            // cell.
            bool key = x == 0 && y == 3;  // rows are bottom-up: row 3 is the top
            // Bytes go in as blue, green, red: 0xFF0000 is stored as 0, 0, 255, the exact triple
            // isRed looks for.
            p[0] = key ? 0 : rgb & 0xFF;
            p[1] = key ? 0 : (rgb >> 8) & 0xFF;
            p[2] = key ? 0 : (rgb >> 16) & 0xFF;
        }
    std::vector<std::uint8_t> bytes = b.encode();
    return {bytes.begin(), bytes.end()};
}

bool isRed(const Picture& p, int x, int y) {
    // Points outside count as not red, and so does every point of the empty picture that a failed
    // readScreenshot returns.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
    const std::uint8_t* px = p.at(x, y);
    return px[0] == 0 && px[1] == 0 && px[2] == 255;
}

TEST(Waits, ClickAndPageWaitsAndThePageClear) {
    ScenarioResult r = runScenario(game("page", "あ@い\\\ngetcursorpos %1,%2\n%1，%2@\n", "click\nclick\nclick\n"));
    std::vector<std::string> waits = r.traceLines("wait ");
    // Stops here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[0], "wait click");
    EXPECT_EQ(waits[1], "wait page");
    EXPECT_TRUE(r.traced("text ８，１６@"));  // the page wait took the text back to the origin
}

TEST(Waits, CursorsSitAtTheNextCellOrAtTheirAbsolutePosition) {
    const struct {
        std::string setup;
        std::string text;
        int x;
        int y;
    } cases[] = {
        {"", "あ@", 34, 16},                                    // the default cursor, after one character
        {"setcursor 0,\":c;cur.bmp\",5,6\n", "あい@", 60 + 5, 16 + 6},
        {"abssetcursor 1,\":c;cur.bmp\",300,200\n", "あ\\", 300, 200},
    };
    // The expected x is the origin 8 plus 26 for each character: 8 + 26 = 34 after one, 8 + 52 =
    // 60 after two, to which setcursor adds its offsets 5 and 6. abssetcursor ignores the text
    // position.
    for (const auto& c : cases) {
        ScenarioCase sc = game("cursor", c.setup + c.text + "\n", "wait 1000\nscreenshot shot\nclick\n");
        // The first case names no cursor in its script, so the default one is supplied under this
        // file name.
        sc.files["cursor0.bmp"] = cursorBmp(3, 0xFF0000);
        sc.files["cur.bmp"] = cursorBmp(1, 0xFF0000);
        ScenarioResult r = runScenario(sc);
        Picture shot = readScreenshot(r, "shot");
        // (+2, +2) lies inside the 4x4 cell and clear of its black corner. (+5, +2) is past the
        // cell; in the three-cell strip it would fall in the second cell, so it also shows that
        // one cell is drawn at a time.
        EXPECT_TRUE(isRed(shot, c.x + 2, c.y + 2)) << c.setup << c.text;
        EXPECT_FALSE(isRed(shot, c.x + 5, c.y + 2)) << c.setup << c.text;
    }
    // `click` shows no cursor.
    ScenarioCase sc = game("click-cursor", "あ/\nclick\n", "wait 1000\nscreenshot shot\nclick\n");
    sc.files["cursor0.bmp"] = cursorBmp(3, 0xFF0000);
    ScenarioResult r = runScenario(sc);
    // (36, 18) is (34 + 2, 16 + 2), the point where the first case above finds the default cursor
    // after one character.
    EXPECT_FALSE(isRed(readScreenshot(r, "shot"), 36, 18));
}

TEST(Waits, CursorsFarOffTheScreenAreNotDrawn) {
    // Offsets near the largest and smallest int, from the cell or absolute:
    // the wait is as ever, the cursor lands nowhere on the screen.
    for (const std::string setup : {"setcursor 0,\":c;cur.bmp\",2147483647,2147483647\n",
                                     "setcursor 0,\":c;cur.bmp\",-2147483647,-2147483647\n",
                                     "abssetcursor 0,\":c;cur.bmp\",2147483647,-2147483647\n"}) {
        ScenarioCase sc = game("far-cursor", setup + "あい@\nend\n", "wait 500\nscreenshot shot\nclick\n");
        sc.files["cur.bmp"] = cursorBmp(1, 0xFF0000);
        ScenarioResult r = runScenario(sc);
        EXPECT_EQ(r.exitStatus, 0) << setup << r.stderrText;
        EXPECT_TRUE(r.traced("wait click")) << setup;
        const Picture shot = readScreenshot(r, "shot");
        // isRed is false throughout an empty picture, so the size is checked before the absence of
        // red can mean anything.
        ASSERT_EQ(shot.width, 640) << setup;
        bool red = false;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) red = red || isRed(shot, x, y);
        EXPECT_FALSE(red) << setup;
    }
}

TEST(Waits, SkipEndsEveryWaitUntilASelection) {
    ScenarioResult r = runScenario(game("skip", "あ@い@う\\え@\nselect \"終\",*end\n*end\n@\n", "key n\n"));
    // The three are あ@, い@ and え@. Skipping ends at the selection, which gets no input, so the "@"
    // after *end is not reached.
    EXPECT_EQ(r.traceLines("wait click").size(), 3u);
    EXPECT_TRUE(r.traced("wait page"));
    EXPECT_TRUE(r.traced("select 終"));
    // No click was spent: the single "key n" carried the text through all the waits before the
    // selection.
    EXPECT_EQ(r.traceLines("click ").size(), 0u);
    EXPECT_EQ(r.exitStatus, 0);
}

TEST(Waits, SkipReadOnlyStopsAtTheFirstUnreadStatement) {
    // The loop shows あ and い twice: %1 is 0 on the first pass and 1 on the second, which then
    // leaves for the unread う.
    const std::string body =
        "mov %1,0\n*again\nあ@\nい@\nif %1==1 goto *new\nmov %1,1\ngoto *again\n*new\nう@\n";
    // Two clicks read the first pass; "key n" arrives at the second あ, when both lines have been
    // read.
    ScenarioResult r = runScenario(game("kidoku", body, "click\nclick\nkey n\nclick\n", "kidokuskip\nkidokumode 1\n"));
    // Two waits on the first pass, two skipped ones on the second and the one at う make 5.
    EXPECT_EQ(r.traceLines("wait click").size(), 5u);
    // The last click was needed by う: skipping stopped there.
    long u = indexOf(r, "text う@");
    // A missing line gives -1, which would put the start of the slice below before the trace
    // begins.
    ASSERT_GE(u, 0);
    // Earlier clicks leave the same "click 0 0" line, so the search has to start at う.
    std::vector<std::string> after(r.trace.begin() + u, r.trace.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "click 0 0"), after.end());

    // On unread text the skip command is refused.
    ScenarioResult unread = runScenario(game("kidoku-unread", "あ@い@\n", "key n\nclick\n", "kidokuskip\nkidokumode 1\n"));
    // The click is still needed at the first wait, and the second wait then opens as usual.
    EXPECT_TRUE(unread.traced("click 0 0"));
    EXPECT_EQ(unread.traceLines("wait click").size(), 2u);
}

TEST(Waits, TrapsJumpOutOfALoop) {
    // The loop has no exit of its own: *caught can be reached only through a trap.
    const std::string loop = "*loop\nwait 10\ngoto *loop\n*caught\n捕まえた@\n";
    const struct {
        std::string trap;
        std::string input;
        bool fires;
    } cases[] = {
        {"trap *caught", "wait 50\nclick\n", true},
        {"trap *caught", "wait 50\nrclick\nwait 100\n", false},
        {"lr_trap *caught", "wait 50\nrclick\n", true},
        {"trap2 *caught", "wait 50\nmenu 40006\nwait 100\n", true},
        {"trap *caught", "wait 50\nmenu 40006\nwait 100\n", false},
        {"trap2 *caught\nlr_trap *caught", "wait 50\nmenu 40006\nwait 100\n", true},  // lr_trap keeps the skip flag
        {"trap *caught\ntrap off", "wait 50\nclick\nwait 100\n", false},
    };
    for (const auto& c : cases) {
        ScenarioCase sc = game("trap", c.trap + "\n" + loop, c.input);
        // Bounds the cases where no trap fires, as their loop would go on forever.
        sc.maxTimeMs = 2000;
        ScenarioResult r = runScenario(sc);
        EXPECT_EQ(r.traced("text 捕まえた@"), c.fires) << c.trap << " / " << c.input;
    }
}

TEST(Waits, TimerTrapFiresWhenDueOrAtResume) {
    ScenarioCase now = game("timertrap", "timertrap *t,100\n*loop\nwait 10\ngoto *loop\n*t\n発火@\n");
    ScenarioResult r = runScenario(now);
    // If the text is missing, timeOf gives -1 and the difference falls below the lower bound of
    // 100.
    long fired = timeOf(r, "text 発火@") - timeOf(r, "run");
    EXPECT_GE(fired, 100);
    // The script sits in 10 ms waits, so the jump may come up to about one wait after the timer is
    // due.
    EXPECT_LE(fired, 115);

    // The 50 ms run out during "wait 200" while the trap is stopped, so まだ is still shown.
    // Resuming then jumps at once, before 来ない is printed.
    ScenarioResult deferred = runScenario(game(
        "timertrap-stop", "timertrap *t,50\ntimertrap stop\nwait 200\nまだ@\ntimertrap resume\n来ない@\n*t\n発火@\n", "click\n"));
    EXPECT_TRUE(deferred.traced("text まだ@"));
    EXPECT_FALSE(deferred.traced("text 来ない@"));
    EXPECT_TRUE(deferred.traced("text 発火@"));

    ScenarioResult bad = runScenario(game("trap-bad", "trap never\n"));
    EXPECT_TRUE(bad.traced("error エラー trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"));
}

TEST(Waits, TextgosubSplitsLinesAndRunsTheRoutineAtEveryWait) {
    const std::string define = "textgosub *tg\n";
    // "goto *main" steps over the routine, so it runs only as the text hook. It adds ispage's
    // result to %2 and 1 to %3. The last line prints both before its own wait calls the routine
    // again, so that call is not counted.
    const std::string body =
        "goto *main\n*tg\nispage %1\nadd %2,%1\nadd %3,1\ntexec\nreturn\n*main\nあいう@えお\\\nかき@\n%3，%2@\n";
    ScenarioResult r = runScenario(game("textgosub", body, "", define));
    EXPECT_TRUE(r.traced("text あいう@"));
    EXPECT_TRUE(r.traced("text えお\\"));
    EXPECT_TRUE(r.traced("text ３，１@"));  // three waits, one of them a page wait
    EXPECT_TRUE(r.traceLines("wait ").empty());  // the routine replaces the waits
}

TEST(Waits, LinepageEndsEveryTextLineWithAPageWait) {
    ScenarioResult r = runScenario(game("linepage", "あ\nい\n", "click\nclick\n", "linepage\n"));
    // The page wait shows up in the traced text as an added "\", although the script has none.
    EXPECT_TRUE(r.traced("text あ\\"));
    EXPECT_EQ(r.traceLines("wait "), (std::vector<std::string>{"wait page", "wait page"}));
}

TEST(Waits, ClickstrWaitsAfterTheLastOfARunAndPagesNearTheBottom) {
    // The two characters trigger the wait and 1 is the margin: row 10 gives a click wait, row 15 a
    // page wait.
    const std::string define = "clickstr \"。」\",1\n";
    const struct {
        std::string body;
        std::vector<std::string> waits;
    } cases[] = {
        {"locate 0,10\nあ。」い\n", {"wait click"}},
        {"locate 0,15\nあ。」/\n", {"wait page"}},
        {"あ。@い\n", {"wait click"}},   // a clickstr character right before "@" waits once
        {"あ_。い\n", {}},               // "_" takes the wait away
    };
    for (const auto& c : cases) {
        // The added "@" gives even the case without a clickstr wait one wait to end on.
        ScenarioCase sc = game("clickstr", c.body + "@\n", "click\nclick\nclick\n", define);
        ScenarioResult r = runScenario(sc);
        std::vector<std::string> waits = r.traceLines("wait ");
        // pop_back on an empty vector is undefined, so a run without waits must stop here.
        ASSERT_FALSE(waits.empty()) << c.body;
        waits.pop_back();  // the closing "@"
        EXPECT_EQ(waits, c.waits) << c.body;
    }
}

TEST(Waits, ClickposGivesTheClickPosition) {
    ScenarioResult r = runScenario(game("clickpos", "clickpos %1,%2\n%1，%2@\n", "click 100 200\n"));
    // Numbers printed into text come out in full-width digits, so 100 and 200 are matched as １００
    // and ２００.
    EXPECT_TRUE(r.traced("text １００，２００@"));
    // The first argument is a valid variable and the second a plain number, so the error has to
    // name the second.
    ScenarioResult bad = runScenario(game("clickpos-bad", "clickpos %1,2\n"));
    EXPECT_TRUE(bad.traced("error 構文エラー clickposの第ニ引数は数字変数です。"));
}

}  // namespace
