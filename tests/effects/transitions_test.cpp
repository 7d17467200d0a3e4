// SPDX-License-Identifier: MIT
// Transitions end to end: each kind's final picture, frame count and time
// in virtual time; the speed settings, the skip key, the table and its
// errors. Reference pictures come from the pictures and the blend formula.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/effects/effects_support.h"

using velk::testing::errorBox;
using velk::testing::runScenario;
using namespace velk::effects::testing;

namespace {

Rgb oldPixel(int x, int y) { return {x % 256, y % 256, 50}; }
Rgb newPixel(int x, int y) { return {200, (x * 3) % 256, (y * 2) % 256}; }

ScenarioCase transition(const std::string& name, const std::string& effect, const std::string& define = "") {
    ScenarioCase c = game(name,
                          "bg \"old.bmp\",1\n"
                          "bg \"new.bmp\"," + effect + "\n"
                          "click\nwait 100\nclick\n",
                          "click\nscreenshot final\n", define);
    c.files["old.bmp"] = bmp(640, 480, oldPixel);
    c.files["new.bmp"] = bmp(640, 480, newPixel);
    c.files["mask.bmp"] = bmp(64, 64, [](int x, int y) { return Rgb{0, 0, (x + y) * 2}; });
    return c;
}

// The mosaic of the old picture with blocks of 160 laid from the bottom-left
// corner: every block shows its bottom-left pixel.
Rgb oldMosaic(int x, int y) { return oldPixel(x / 160 * 160, 479 - (479 - y) / 160 * 160); }

struct KindCase {
    int kind;
    int frames;      // -1: the fades, whose frame count follows the clock
    int durationMs;  // from the start of the effect to its end, before the blank
    Rgb (*final)(int, int);
};

TEST(Transitions, EveryKindEndsOnItsPictureInItsTime) {
    // The stepped kinds at 800 ms on 640x480 (step k ends at (k + 1) * 800 / n
    // ms, rounded down): blinds 16 steps, n = 16; curtains across 640 columns
    // 49 waves (starts 0, 24, ... 1152, up to 640 + 23 * 23), n = 48, so
    // 49 * 800 / 48 = 816; down 480 rows 43 waves (up to 480 + 23 * 23),
    // n = 42, 43 * 800 / 42 = 819; scrolls 80 bands of 8 or 6 lines, n = 80;
    // mosaics 6 frames with n = 10, 480; hold 10 frames, n = 10.
    const KindCase cases[] = {
        {1, 0, 0, newPixel},     {2, 16, 800, newPixel},  {3, 16, 800, newPixel},  {4, 16, 800, newPixel},
        {5, 16, 800, newPixel},  {6, 49, 816, newPixel},  {7, 49, 816, newPixel},  {8, 43, 819, newPixel},
        {9, 43, 819, newPixel},  {10, -1, 800, newPixel}, {11, 80, 800, newPixel}, {12, 80, 800, newPixel},
        {13, 80, 800, newPixel}, {14, 80, 800, newPixel}, {15, -1, 800, newPixel}, {16, 6, 480, oldMosaic},
        {17, 6, 480, newPixel},  {18, -1, 800, newPixel}, {90, 10, 800, oldPixel},
    };
    for (const KindCase& k : cases) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        const std::string mask = (k.kind == 15 || k.kind == 18) ? ",\"mask.bmp\"" : "";
        ScenarioResult r = runScenario(transition("kind" + std::to_string(k.kind), std::to_string(k.kind) + ",800" + mask));
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_TRUE(r.traced("effect " + std::to_string(k.kind) + (k.kind == 1 ? " 0" : " 800")));
        const auto ends = r.traceLines("effect end");
        ASSERT_EQ(ends.size(), 2u);  // the first bg's cut, then this one
        const int frames = std::stoi(ends[1].substr(std::string("effect end ").size()));
        if (k.frames >= 0)
            EXPECT_EQ(frames, k.frames);
        else
            EXPECT_TRUE(frames >= 100 && frames <= 512) << frames;

        const auto start = timeOf(r, "effect " + std::to_string(k.kind) + " ", k.kind == 1 ? 1 : 0);
        const auto end = timeOf(r, "effect end", 1);
        const auto nextWait = timeOf(r, "wait click");
        ASSERT_TRUE(start && end && nextWait);
        if (k.frames >= 0)
            EXPECT_EQ(*end - *start, k.durationMs);
        else
            EXPECT_TRUE(*end - *start >= k.durationMs && *end - *start <= k.durationMs + 3) << *end - *start;
        // The blank after every effect but a cut (the click wait may take
        // one look at the queue before it traces).
        const int blank = k.kind == 1 ? 0 : 30;
        EXPECT_TRUE(*nextWait - *end >= blank && *nextWait - *end <= blank + 1) << *nextWait - *end;

        EXPECT_EQ(countWrong(screenshot(r, "final"), k.final, "final picture"), 0);
    }
}

TEST(Transitions, MosaicOutThenMosaicInShowsTheNewPictureSharp) {
    ScenarioCase c = game("mosaic",
                          "bg \"old.bmp\",1\n"
                          "bg \"new.bmp\",16,500\n"
                          "click\nwait 10\n"
                          "print 2\n"
                          "click\nwait 10\nclick\n",
                          "click\nscreenshot mid\nclick\nscreenshot final\n", "effect 2,17,500\n");
    c.files["old.bmp"] = bmp(640, 480, oldPixel);
    c.files["new.bmp"] = bmp(640, 480, newPixel);
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("effect 16 500"));
    EXPECT_TRUE(r.traced("effect 17 500"));
    EXPECT_EQ(countWrong(screenshot(r, "mid"), oldMosaic, "after mosaic out"), 0);
    EXPECT_EQ(countWrong(screenshot(r, "final"), newPixel, "after mosaic in"), 0);
}

TEST(Transitions, AfterAMosaicOutOrAHoldACutShowsTheWholeNewPicture) {
    // Neither shows the new picture: they leave the whole screen marked, so
    // a plain cut with nothing changed since shows all of it.
    for (const int kind : {16, 90}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        ScenarioCase c = game("keep" + std::to_string(kind),
                              "bg \"old.bmp\",1\n"
                              "bg \"new.bmp\"," + std::to_string(kind) + ",200\n"
                              "click\nwait 10\n"
                              "print 1\n"
                              "click\nwait 10\nclick\n",
                              "click\nscreenshot kept\nclick\nscreenshot cut\n");
        c.files["old.bmp"] = bmp(640, 480, oldPixel);
        c.files["new.bmp"] = bmp(640, 480, newPixel);
        ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(countWrong(screenshot(r, "kept"), kind == 16 ? oldMosaic : oldPixel, "before the cut"), 0);
        EXPECT_EQ(countWrong(screenshot(r, "cut"), newPixel, "after the cut"), 0);
    }
}

TEST(Transitions, MosaicBlocksAreCutAtTheEdgeOf800x600) {
    ScenarioCase c = game("mosaic800", "bg \"old.bmp\",1\nbg black,16,100\nclick\nwait 10\nclick\n", "click\nscreenshot mid\n");
    c.files["0.txt"] = ";mode800\n" + c.files["0.txt"];
    c.files["old.bmp"] = bmp(800, 600, oldPixel);
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    // Blocks of 160 from the bottom-left: the top row of blocks is 120 high
    // and the right column 0 wide past 800 (800 = 5 x 160).
    EXPECT_EQ(countWrong(screenshot(r, "mid"), [](int x, int y) { return oldPixel(x / 160 * 160, 599 - (599 - y) / 160 * 160); },
                         "800x600 mosaic"),
              0);
}

// A mask of two levels in 32-column stripes: 0 (changes first) and 128.
ScenarioCase maskCase(const std::string& name, int kind, int screenshotAt) {
    ScenarioCase c = game(name, "bg \"old.bmp\",1\nbg \"new.bmp\"," + std::to_string(kind) + ",1000,\"stripes.bmp\"\nclick\n",
                          "wait " + std::to_string(screenshotAt) + "\nscreenshot mid\n");
    c.files["old.bmp"] = bmp(640, 480, [](int, int) { return Rgb{10, 20, 30}; });
    c.files["new.bmp"] = bmp(640, 480, [](int, int) { return Rgb{250, 200, 150}; });
    c.files["stripes.bmp"] = bmp(64, 8, [](int x, int) { return Rgb{0, 0, x < 32 ? 0 : 128}; });
    return c;
}

TEST(Transitions, MaskSwitchesDarkPartsFirst) {
    ScenarioResult r = runScenario(maskCase("mask15", 15, 300));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const auto shot = screenshot(r, "mid");
    EXPECT_EQ(countWrong(shot, [](int x, int) { return x % 64 < 32 ? Rgb{250, 200, 150} : Rgb{10, 20, 30}; }, "mask at 300 ms"), 0);
}

TEST(Transitions, SoftMaskBlendsEachPixelByLevelMinusMask) {
    ScenarioResult r = runScenario(maskCase("mask18", 18, 600));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const auto shot = screenshot(r, "mid");
    const Rgb o{10, 20, 30}, n{250, 200, 150};
    const auto mix = [&](int diff) {
        return Rgb{T(o.r, 255 - diff) + T(n.r, diff), T(o.g, 255 - diff) + T(n.g, diff), T(o.b, 255 - diff) + T(n.b, diff)};
    };
    // The level reached is not fixed by the clock alone: find the one that
    // gives the slow stripes' colour, then every pixel must agree with it.
    int diff = -1;
    for (int d = 1; d < 255 && diff < 0; ++d)
        if (mix(d) == pixelOf(shot, 40, 0)) diff = d;
    ASSERT_GT(diff, 0) << "no level gives " << pixelOf(shot, 40, 0);
    EXPECT_EQ(countWrong(shot, [&](int x, int) { return x % 64 < 32 ? n : mix(diff); }, "soft mask at 600 ms"), 0);
}

// Pixels of the screenshot that differ from want(x, y), without reporting them.
int countDiffering(const velk::picture::Surface& shot, Rgb (*want)(int, int)) {
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) n += pixelOf(shot, x, y) != want(x, y);
    return n;
}

// A stepped transition shows the new picture by steps of fixed length,
// pumping the queue right after each step is shown: a screenshot taken at
// `ms` after the start is the frame of step ms / stepMs (from 0).
struct SteppedCase {
    int kind;
    int durationMs;
    int stepMs;
    int steps;
    Rgb (*frame)(int x, int y, int shown);  // the picture once `shown` steps are shown
};

TEST(Transitions, AScreenshotMidTransitionIsTheFrameShown) {
    // The input's wait starts with the first look at the queue, which is
    // where the effect starts, so the screenshot is taken 400 ms in: kind 2
    // (100 ms steps) has shown 5 of its 16 steps, the columns x % 16 < 5 of
    // the new picture (5/16 of it); a scroll (10 ms steps) 41 of its 80
    // bands: 41 x 8 = 328 columns, or 41 x 6 = 246 rows, of the new picture
    // come in at one edge while the old one moves on towards the other.
    const SteppedCase cases[] = {
        {2, 1600, 100, 16, [](int x, int y, int n) { return x % 16 < n ? newPixel(x, y) : oldPixel(x, y); }},
        {11, 800, 10, 80,
         [](int x, int y, int n) { return x < 8 * n ? newPixel(x + 640 - 8 * n, y) : oldPixel(x - 8 * n, y); }},
        {12, 800, 10, 80,
         [](int x, int y, int n) { return x >= 640 - 8 * n ? newPixel(x - (640 - 8 * n), y) : oldPixel(x + 8 * n, y); }},
        {13, 800, 10, 80,
         [](int x, int y, int n) { return y < 6 * n ? newPixel(x, y + 480 - 6 * n) : oldPixel(x, y - 6 * n); }},
        {14, 800, 10, 80,
         [](int x, int y, int n) { return y >= 480 - 6 * n ? newPixel(x, y - (480 - 6 * n)) : oldPixel(x, y + 6 * n); }},
    };
    for (const SteppedCase& k : cases) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        const std::string effect = std::to_string(k.kind) + "," + std::to_string(k.durationMs);
        ScenarioCase c = game("mid" + std::to_string(k.kind), "bg \"old.bmp\",1\nbg \"new.bmp\"," + effect + "\nclick\n",
                              "wait 400\nscreenshot mid\n");
        c.files["old.bmp"] = bmp(640, 480, oldPixel);
        c.files["new.bmp"] = bmp(640, 480, newPixel);
        ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        const auto start = timeOf(r, "effect " + std::to_string(k.kind) + " ");
        const auto taken = timeOf(r, "screenshot");
        ASSERT_TRUE(start && taken);
        const int ms = *taken - *start;
        ASSERT_EQ(ms % k.stepMs, 0) << "taken between steps, at " << ms;
        const int shown = ms / k.stepMs + 1;
        ASSERT_GT(shown, 1);
        ASSERT_LT(shown, k.steps) << "taken after the effect";
        const auto shot = screenshot(r, "mid");
        const auto want = [&](int x, int y) { return k.frame(x, y, shown); };
        EXPECT_EQ(countWrong(shot, want, "after " + std::to_string(shown) + " steps"), 0);
        // Neither the picture before nor the one after.
        EXPECT_GT(countDiffering(shot, oldPixel), 0);
        EXPECT_GT(countDiffering(shot, newPixel), 0);
    }
}

TEST(Transitions, AScreenshotMidFadeIsTheFadeFrameShown) {
    // White over black: a byte of a cross-fade frame at level L is
    // T(255, L) + T(0, 255 - L) = L. The level follows the time since the
    // start, 1 + ms x 254 / 1000 for 1000 ms, and each frame draws every
    // second byte, so the last frame left its level on one half of the bytes
    // and the frame before, one level lower, on the other. Taken at 400 ms:
    // levels 102 and 101.
    ScenarioCase c = game("midfade", "bg \"old.bmp\",1\nbg \"new.bmp\",10,1000\nclick\n", "wait 400\nscreenshot mid\n");
    c.files["old.bmp"] = bmp(640, 480, [](int, int) { return Rgb{0, 0, 0}; });
    c.files["new.bmp"] = bmp(640, 480, [](int, int) { return Rgb{255, 255, 255}; });
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const auto start = timeOf(r, "effect 10 ");
    const auto taken = timeOf(r, "screenshot");
    ASSERT_TRUE(start && taken);
    const int level = 1 + (*taken - *start) * 254 / 1000;
    ASSERT_GT(level, 2);
    ASSERT_LT(level, 255);
    const auto shot = screenshot(r, "mid");
    ASSERT_EQ(shot.width, 640);
    // Byte parity in the picture: rows are 1920 bytes, so it is that of x + channel.
    const int evenLevel = shot.pixel(0, 0)[0];
    const int oddLevel = shot.pixel(0, 0)[1];
    EXPECT_EQ(std::max(evenLevel, oddLevel), level);
    EXPECT_EQ(std::min(evenLevel, oddLevel), level - 1);
    int wrong = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            for (int ch = 0; ch < 3; ++ch) wrong += shot.pixel(x, y)[ch] != ((x + ch) % 2 == 0 ? evenLevel : oddLevel);
    EXPECT_EQ(wrong, 0);
}

struct SpeedCase {
    const char* name;
    std::string define;
    std::string before;  // scenario lines before the effect
    std::string input;
    std::string traced;  // the effect as it ran
};

TEST(Transitions, SpeedSettingsAndTheSkipKeyShortenOrCut) {
    const SpeedCase cases[] = {
        {"normal", "", "", "", "effect 10 1000"},
        {"speed1", "", "seteffectspeed 1\n", "", "effect 10 500"},
        {"speed2", "", "seteffectspeed 2\n", "", "effect 1 0"},
        {"ctrl", "", "wait 10\n", "hold ctrl\n", "effect 10 125"},
        {"ctrlcut", "effectcut\n", "wait 10\n", "hold ctrl\n", "effect 1 0"},
        {"skip", "", "wait 10\n", "menu 40006\n", "effect 10 125"},
        {"skipcut", "effectcut\n", "wait 10\n", "menu 40006\n", "effect 1 0"},
        {"ctrlalt-ctrl-only", "ctrlalt\n", "wait 10\n", "hold ctrl\n", "effect 10 1000"},
        {"ctrlalt-both", "ctrlalt\n", "wait 10\n", "hold ctrl\nhold alt\n", "effect 10 125"},
        {"speed1-ctrl", "", "seteffectspeed 1\nwait 10\n", "hold ctrl\n", "effect 10 62"},
    };
    for (const SpeedCase& s : cases) {
        SCOPED_TRACE(s.name);
        ScenarioCase c = game(s.name, s.before + "bg \"new.bmp\",10,1000\nclick\nend\n", s.input, s.define);
        c.files["new.bmp"] = bmp(640, 480, newPixel);
        ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(r.traceLines("effect 1"), std::vector<std::string>{s.traced});
    }
}

TEST(Transitions, PrintZeroKeepsChangesForALaterPrint) {
    ScenarioCase c = game("print0",
                          "bg \"old.bmp\",1\n"
                          "lsp 1,\":c;spr.bmp\",100,50\n"
                          "print 0\n"
                          "click\nwait 10\n"
                          "print 1\n"
                          "click\nwait 10\nclick\n",
                          "click\nscreenshot before\nclick\nscreenshot after\n");
    c.files["old.bmp"] = bmp(640, 480, oldPixel);
    c.files["spr.bmp"] = bmp(20, 10, [](int, int) { return Rgb{1, 2, 3}; });
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(countWrong(screenshot(r, "before"), oldPixel, "after print 0"), 0);
    const auto withSprite = [](int x, int y) { return x >= 100 && x < 120 && y >= 50 && y < 60 ? Rgb{1, 2, 3} : oldPixel(x, y); };
    EXPECT_EQ(countWrong(screenshot(r, "after"), withSprite, "after print 1"), 0);
    // A cut has no blank after it.
    EXPECT_LE(*timeOf(r, "wait click", 1) - *timeOf(r, "effect end", 1), 1);
}

TEST(Transitions, TheScenariosCutsAreTracedAndTheEnginesOwnAreNot) {
    // The text window and its text reach the window by cuts of the engine's
    // own; `print 0,100` (kind none) leaves no mark on the cut after it.
    ScenarioResult r = runScenario(game("traced-cuts", "bg white,1\nprint 0,100\nあ@\nprint 1\nclick\n", "click\n"));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    ASSERT_TRUE(r.traced("text あ@"));
    EXPECT_EQ(r.traceLines("effect"), (std::vector<std::string>{"effect 1 0", "effect end 0", "effect 1 0", "effect end 0"}));
}

TEST(Transitions, TableEntriesAndTheEffectSpeedVariable) {
    ScenarioCase c = game("table",
                          "bg \"new.bmp\",5\nbg \"new.bmp\",6\nあ\nseteffectspeed 2\ngeteffectspeed %7\n%7@\n", "",
                          "effect 5,10,400\neffect 6,18,300,\"mask.bmp\"\neffect 255,1\nwindoweffect 4,200\n");
    c.files["new.bmp"] = bmp(640, 480, newPixel);
    c.files["mask.bmp"] = bmp(8, 8, [](int x, int) { return Rgb{0, 0, x * 30}; });
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("effect 10 400"));
    EXPECT_TRUE(r.traced("effect 18 300"));
    EXPECT_TRUE(r.traced("text ２@"));  // numbers print full-width
    // The text window appears with the window effect.
    EXPECT_EQ(r.traceLines("effect 4"), std::vector<std::string>{"effect 4 200"});
}

struct ErrorCase {
    const char* name;
    std::string define;
    std::string body;
    std::string title;
    std::string message;
};

TEST(Transitions, BadEffectsAreReported) {
    const ErrorCase cases[] = {
        {"number1", "effect 1,10,100\n", "", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"number256", "effect 256,10,100\n", "", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"undefined", "", "print 7\n", "エラー", "未定義のエフェクトを使いました"},
        {"beyondTable", "", "print 300\n", "エラー", "未定義のエフェクトを使いました"},
        {"negative", "", "print -4\n", "エラー", "未定義のエフェクトを使いました"},
        {"badKind", "", "print 50,100\n", "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
        {"badKindAtSpeed2", "", "seteffectspeed 2\nprint 19,100\n", "エラー",
         "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
        {"notVariable", "", "geteffectspeed 5\n", "構文エラー", "geteffectspeedの第一引数は数字変数です。"},
    };
    for (const ErrorCase& e : cases) {
        SCOPED_TRACE(e.name);
        ScenarioResult r = runScenario(game(e.name, e.body + "click\n", "", e.define));
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_NE(r.stderrText.find(errorBox(e.title, e.message)), std::string::npos) << r.stderrText;
    }
}

TEST(Transitions, AMissingMaskEndsTheEffectThatHasBegun) {
    // The mask is loaded once the effect is under way: its start is traced,
    // then the error.
    for (const int kind : {15, 18}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const std::string effect = std::to_string(kind) + ",100";
        ScenarioResult r = runScenario(game("mask-gone" + std::to_string(kind), "print " + effect + ",\"gone.bmp\"\nclick\n"));
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_NE(r.stderrText.find(errorBox("ロードエラー", "ファイルgone.bmpを開けません。")), std::string::npos) << r.stderrText;
        ASSERT_GE(r.trace.size(), 3u);
        EXPECT_EQ(r.trace[r.trace.size() - 3], "effect " + std::to_string(kind) + " 100");
        EXPECT_EQ(r.trace[r.trace.size() - 2], "error ロードエラー ファイルgone.bmpを開けません。");
    }
}

}  // namespace
