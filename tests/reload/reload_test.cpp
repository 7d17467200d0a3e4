// SPDX-License-Identifier: MIT
// A scenario edited while the game runs is taken up where the game is: each
// rule of finding the place again, a change refused, a change of the define
// block, and what the game keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "tests/reload/reload_case.h"
#include "tests/support/pictures.h"
#include "tests/support/read_file.h"
#include "tests/sound/sound_support.h"

namespace velk::testing {
namespace {

// The scene the rules are tried on: a place in *scene, after its first
// statement, while the game waits at the click of 一.
constexpr const char* kScene =
    "*define\n"
    "game\n"
    "*start\n"
    "はじめ。@\n"
    "*scene\n"
    "一。@\n"
    "二。@\n"
    "三。@\n"
    "end\n";
// はじめ's click; the change comes as 一 is printed and is taken up after its
// click; then the rest.
constexpr const char* kClickReloadClicks = "click\nreload\nclick\nclick\nclick\nclick\n";

std::string clicks(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "click\n";
    return out;
}

struct PlaceCase {
    const char* name;
    GameFiles edit;
    std::string place;               // where the game goes on
    std::string label;               // the label of its section
    std::vector<std::string> after;  // the texts printed after 一 (or `before`)
    // Another game than kScene, and the texts up to the change.
    GameFiles files = {};
    std::vector<std::string> before = {"はじめ。@", "一。@"};
};

TEST(Reload, TheGameGoesOnAtThePlaceFoundInTheChangedScenario) {
    const PlaceCase cases[] = {
        {"same line: the lines below the place rewritten",
         {{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n一。@\n二、書き直し。@\n三、書き直し。@\nend\n"}},
         "0.txt:7", "*scene",
         {"二、書き直し。@", "三、書き直し。@"}},
        {"text added above: the same label and statement, lines further down",
         {{"0.txt", "*define\ngame\n*start\nはじめ。@\n前置き。@\nもう一行。@\n*scene\n一。@\n二。@\n三。@\nend\n"}},
         "0.txt:9", "*scene",
         {"二。@", "三。@"}},
        {"label moved to another file",
         {{"0.txt", "*define\ngame\n*start\nはじめ。@\ngoto *scene\n"},
          {"1.txt", "; the scene on its own\n*scene\n一。@\n二、こちらで。@\n三。@\nend\n"}},
         "1.txt:4", "*scene",
         {"二、こちらで。@", "三。@"}},
        {"the place gone from its label: the label's start",
         {{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n*after\n後。@\nend\n"}},
         "0.txt:6", "*scene",
         {"後。@"}},
        {"the label gone: the label before it",
         {{"0.txt", "*define\ngame\n*start\nもう一度。@\n*renamed\n一。@\n二。@\nend\n"}},
         "0.txt:4", "*start",
         {"もう一度。@", "一。@", "二。@"}},
        {"another file changed: the same line of this one",
         {{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n一。@\n加えた。@\n"}},
         "1.txt:2", "*scene",
         {"三。@"},
         {{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n一。@\n"}, {"1.txt", "二。@\n三。@\nend\n"}},
         {"はじめ。@", "一。@", "二。@"}},
        {"a picture not drawn yet is no reason to refuse",
         {{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n一。@\n二。@\nend\n*later\nbg \"notyet.bmp\",1\n"}},
         "0.txt:7", "*scene",
         {"二。@"}},
    };
    for (const PlaceCase& k : cases) {
        SCOPED_TRACE(k.name);
        ReloadCase c;
        c.name = "place";
        c.files = k.files.empty() ? GameFiles{{"0.txt", kScene}} : k.files;
        c.edits = {k.edit};
        // The change comes as the last of `before` is printed.
        c.input = clicks(k.before.size() - 1) + "reload\n" + clicks(5);
        const ReloadResult r = runReloading(c);
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(r.traceLines("reload"), (std::vector<std::string>{"reload checked", "reload " + k.place}));
        std::vector<std::string> expected = k.before;
        expected.insert(expected.end(), k.after.begin(), k.after.end());
        EXPECT_EQ(r.texts(), expected);
        const std::string said = "the game goes on at " + k.place + " (" + k.label + ")";
        EXPECT_EQ(r.notices(),
                  (std::vector<std::string>{"scenario read: taken up at the next statement", "reloaded: " + said}));
        EXPECT_NE(r.stderrText.find("velkora: reload: " + said), std::string::npos) << r.stderrText;
    }
}

TEST(Reload, AScenarioWithAnErrorIsRefusedWithItsLineAndTheGameGoesOnAsItWas) {
    struct Case {
        const char* name;
        GameFiles edit;
        std::string refusal;  // the trace's line
    };
    const Case cases[] = {
        {"an unknown command",
         {{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n一。@\nbgg 1\n二、新しく。@\nend\n"}},
         "reload refused 0.txt:7 不正な命令\"bgg\"です。"},
        {"a jump to a label that is not there, in another file",
         {{"1.txt", "*extra\ngoto *nowhere\n"}},
         "reload refused 1.txt:2 ラベル*nowhereは存在しません"},
        {"a line that has no cp932 form",
         {{"0.txt", "\xEF\xBB\xBF*define\ngame\n*start\nはじめ。@\n*scene\n一。@\n二😀。@\nend\n"}},
         "reload refused 0.txt:7 0.txtの7行目の文字U+1F600はシフトJISで表せません。"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ReloadCase c;
        c.name = "refused";
        c.files = {{"0.txt", kScene}};
        c.edits = {k.edit};
        c.input = kClickReloadClicks;
        const ReloadResult r = runReloading(c);
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(r.traceLines("reload"), std::vector<std::string>{k.refusal});
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"はじめ。@", "一。@", "二。@", "三。@"}));
        const std::string said = k.refusal.substr(std::string("reload refused ").size());
        const std::size_t space = said.find(' ');
        const std::string notice = "reload refused: " + said.substr(0, space) + ": " + said.substr(space + 1);
        EXPECT_EQ(r.notices(), std::vector<std::string>{notice});
        ASSERT_FALSE(r.views.empty());
        EXPECT_TRUE(r.views.front().noticeIsError);
        EXPECT_NE(r.stderrText.find("velkora: " + notice), std::string::npos) << r.stderrText;
    }
}

TEST(Reload, AFixedScenarioIsTakenUpAfterARefusedOne) {
    ReloadCase c;
    c.name = "fixed";
    c.files = {{"0.txt", kScene}};
    c.edits = {{{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n一。@\nbgg\n二。@\n三。@\nend\n"}},
               {{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n一。@\n二、直した。@\n三。@\nend\n"}}};
    // Refused as 一 is printed; the fix comes as the old 二 is.
    c.input = "click\nreload\nclick\nreload\nclick\nclick\nclick\n";
    const ReloadResult r = runReloading(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(r.traceLines("reload"),
              (std::vector<std::string>{"reload refused 0.txt:7 不正な命令\"bgg\"です。", "reload checked", "reload 0.txt:8"}));
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"はじめ。@", "一。@", "二。@", "三。@"}));
}

TEST(Reload, AChangedDefineBlockIsNotTakenUpAndARestartIsOffered) {
    const std::string edited =
        "*define\n"
        "numalias gold,10\n"
        "game\n"
        "*start\n"
        "はじめ、新しく。@\n"
        "*scene\n"
        "一。@\n"
        "二、新しく。@\n"
        "end\n";
    struct Case {
        const char* answer;
        std::vector<std::string> args;
        std::vector<std::string> texts;
        int boots;
    };
    const Case cases[] = {
        {"no", {"--reload"}, {"はじめ。@", "一。@", "二。@", "三。@"}, 1},
        // The game starts again with the new define block, at *start.
        {"yes", {"--reload"}, {"はじめ。@", "一。@", "はじめ、新しく。@", "一。@", "二、新しく。@"}, 2},
        // ... or where the command line starts it.
        {"yes", {"--reload", "--start-at", "scene"}, {"一。@", "一。@", "二、新しく。@"}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer + std::string(" ") + k.args.back());
        ReloadCase c;
        c.name = "define";
        c.files = {{"0.txt", kScene}};
        c.edits = {{{"0.txt", edited}}};
        c.args = k.args;
        // The change comes as the game's first text is printed.
        c.input = std::string(k.args.size() > 1 ? "" : "click\n") + "reload\nanswer " + k.answer + "\n" + clicks(4);
        const ReloadResult r = runReloading(c);
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(r.traceLines("reload"),
                  std::vector<std::string>{"reload refused 0.txt:2 the define block changed: a restart is needed"});
        EXPECT_TRUE(r.traced(std::string("answer ") + k.answer));
        EXPECT_EQ(r.texts(), k.texts);
        EXPECT_EQ(static_cast<int>(r.traceLines("boot").size()), k.boots);
    }
}

// The colour of a pixel of a 24-bit bottom-up BMP (0xRRGGBB), -1 outside.
long pixelAt(const std::string& bmp, int x, int y) {
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bmp[at + static_cast<std::size_t>(k)]);
        return v;
    };
    if (bmp.size() < 54) return -1;
    const std::uint32_t width = u32(18), height = u32(22);
    const std::size_t stride = (width * 3 + 3) & ~std::size_t{3};
    const std::size_t at = u32(10) + (height - 1 - static_cast<std::uint32_t>(y)) * stride + static_cast<std::size_t>(x) * 3;
    if (at + 2 >= bmp.size()) return -1;
    const auto byte = [&](std::size_t k) { return static_cast<long>(static_cast<unsigned char>(bmp[k])); };
    return byte(at + 2) << 16 | byte(at + 1) << 8 | byte(at);
}

TEST(Reload, VariablesThePictureAndTheStackStayAsTheyWere) {
    // A background shown, variables set, a subroutine and a loop under way
    // when the change comes; the change adds a section above the labels in
    // use, so that every position the game holds moves.
    const std::string game =
        "*define\n"
        "game\n"
        "*start\n"
        "bg #336699,1\n"
        "mov %0,7\n"
        "mov $1,\"猫\"\n"
        "goto *main\n"
        "{above}"
        "*main\n"
        "for %2=1 to 2\n"
        "gosub *sub\n"
        "next\n"
        "終わり%0$1。@\n"
        "end\n"
        "*sub\n"
        "回%2。@\n"
        "{sub}"
        "return\n";
    const auto version = [&](const std::string& above, const std::string& inSub) {
        std::string text = game;
        text.replace(text.find("{above}"), 7, above);
        text.replace(text.find("{sub}"), 5, inSub);
        return text;
    };
    ReloadCase c;
    c.name = "kept";
    c.files = {{"0.txt", version("", "")}};
    // A click wait of its own after the place: nothing is drawn at it.
    c.edits = {{{"0.txt", version("*unused\n使わない。@\n", "@\n")}}};
    // The change comes as the first round's line is printed; the
    // screenshots are of that line's wait and of the wait after the place.
    c.input = "reload\nwait 300\nscreenshot before\nclick\nwait 300\nscreenshot after\nclick\nclick\nclick\nclick\n";
    const ReloadResult r = runReloading(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(r.traceLines("reload"), (std::vector<std::string>{"reload checked", "reload 0.txt:18"}));
    // The loop and the subroutine go on; the variables are as they were.
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"回１。@", "@", "回２。@", "@", "終わり７猫。@"}));
    // The picture is as it was: the background, the text window and its text.
    const std::string shotBefore = readFileString(r.dir / "before.bmp");
    const std::string shotAfter = readFileString(r.dir / "after.bmp");
    // The background under the text window's tint (0x999999: 153/255 of
    // each channel).
    const auto tinted = [](long rgb) {
        return (rgb >> 16) * 153 / 255 << 16 | (rgb >> 8 & 0xFF) * 153 / 255 << 8 | (rgb & 0xFF) * 153 / 255;
    };
    EXPECT_EQ(pixelAt(shotAfter, 1, 1), tinted(0x336699));
    EXPECT_TRUE(shotBefore == shotAfter) << "the picture changed when the scenario was taken up";
}

TEST(Reload, ASaveMadeAfterwardsLoadsAtItsPageInTheNewScenario) {
    // The page's save point was taken in the old scenario; the save made
    // after the change must bring the game back to that page in the new one.
    const auto version = [](const std::string& above) {
        return "*define\ngame\n*start\n" + above +
               "*scene\n一。@\n二。@\nif %300==1 goto *done\nmov %300,1\nsavegame 1\nloadgame 1\n*done\n終わり。@\nend\n";
    };
    ReloadCase c;
    c.name = "save";
    c.files = {{"0.txt", version("")}};
    c.edits = {{{"0.txt", version("前のページ。\\\n")}}};
    c.input = "reload\nclick\nclick\nclick\nclick\nclick\n";
    const ReloadResult r = runReloading(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(r.traceLines("reload"), (std::vector<std::string>{"reload checked", "reload 0.txt:7"}));
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"一。@", "二。@", "一。@", "二。@", "終わり。@"}));
}

TEST(Reload, TheWayBackEndsAtTheChange) {
    // Pages of the old scenario are no place to go back to: their positions
    // lie in text that changed.
    ReloadCase c;
    c.name = "back";
    c.files = {{"0.txt", kScene}};
    c.edits = {{{"0.txt", std::string(kScene).replace(std::string(kScene).find("二。"), 6, "二つ。")}}};
    c.input = "click\nreload\nclick\nback\nclick\nclick\nclick\n";
    const ReloadResult r = runReloading(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traceLines("rollback").empty()) << "went back into the old scenario";
    EXPECT_EQ(r.traceLines("notice"), (std::vector<std::string>{"notice これより前には戻れません"}));
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"はじめ。@", "一。@", "二つ。@", "三。@"}));
}

TEST(Reload, TheAuthorAsksWithShiftROrTheMenuAndNotAtAllWithoutTheSwitch) {
    const GameFiles edit = {{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n一。@\n二、新しく。@\nend\n"}};
    struct Case {
        const char* name;
        std::string ask;
        std::vector<std::string> args;
        bool takenUp;
    };
    const Case cases[] = {
        {"Shift+R", "hold shift\nkey r\nrelease shift\n", {"--reload"}, true},
        {"the author's menu", "menu 40201\n", {"--reload"}, true},
        {"the input's reload without --reload", "reload\n", {}, false},
        {"r without Shift", "key r\n", {"--reload"}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ReloadCase c;
        c.name = "ask";
        c.files = {{"0.txt", kScene}};
        c.edits = {edit};
        c.args = k.args;
        // Asked for at 一's wait.
        c.input = "click\nwait 300\n" + k.ask + "click\nclick\nclick\n";
        const ReloadResult r = runReloading(c);
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(r.traced("reload 0.txt:7"), k.takenUp);
        EXPECT_EQ(r.texts()[2], k.takenUp ? "二、新しく。@" : "二。@");
    }
}

TEST(Reload, TheSwitchCanBeTheAuthorsSetting) {
    ::setenv("VELKORA_AUTHOR", "1", 1);
    ReloadCase c;
    c.name = "setting";
    c.files = {{"0.txt", kScene}};
    c.edits = {{{"0.txt", "*define\ngame\n*start\nはじめ。@\n*scene\n一。@\n二、新しく。@\nend\n"}}};
    c.args = {};
    c.input = kClickReloadClicks;
    const ReloadResult r = runReloading(c);
    ::unsetenv("VELKORA_AUTHOR");
    EXPECT_EQ(r.traceLines("reload"), (std::vector<std::string>{"reload checked", "reload 0.txt:7"}));
}

TEST(Reload, TheAuthorsViewSaysWhereTheGameIs) {
    ReloadCase c;
    c.name = "view";
    c.files = {{"0.txt",
                "*define\ngame\n*start\nbg #336699,1\nlsp 3,\"cat.bmp\",10,20\nmov %5,1\n一。\\\n"
                "*scene\nmov %5,2\nmov $7,\"名前\"\ngosub *sub\nend\n*sub\ndwaveloop 2,\"hum.wav\"\ndwave 1,\"blip.wav\"\n"
                "二。@\nreturn\n"},
               {"cat.bmp", bmp(8, 8, [](int, int) { return Rgb{255, 0, 0}; })},
               // One sound that goes on, one that has ended before the view is asked for.
               {"hum.wav", sineWav(0.5)},
               {"blip.wav", sineWav(0.05)}};
    c.input = "click\nwait 300\nhold shift\nkey d\nrelease shift\nwait 300\nclick\n";
    const ReloadResult r = runReloading(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    const std::vector<std::string> views = r.traceLines("view ");
    ASSERT_FALSE(views.empty());
    const std::string& v = views.front();
    for (const char* part : {"at 0.txt:16 *sub", "stack: return to 0.txt:11", "last statements:",
                             "0.txt:16  二。@", "0.txt:15  dwave 1,\"blip.wav\"", "0.txt:11  gosub *sub", "0.txt:9  mov %5,2",
                             "changed on this page: %5=2 (was 1), $7=\"名前\" (was \"\")",
                             "pictures: bg #336699, sprite 3 cat.bmp (10,20)"})
        EXPECT_NE(v.find(part), std::string::npos) << part << "\nin: " << v;
    // Only what still sounds: the short sound has ended.
    EXPECT_TRUE(v.ends_with("\\nsounds: channel 2 hum.wav (loop)")) << v;
    // The window was given the same lines.
    ASSERT_FALSE(r.views.empty());
    EXPECT_FALSE(r.views.back().panel.empty());
}

}  // namespace
}  // namespace velk::testing
