// SPDX-License-Identifier: MIT
// The player's right click in each mode, and saving and loading through the
// menu, the slot menu and the confirmation with scripted clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"
#include "tests/support/pictures.h"

using namespace velk::testing;

namespace {

// Where the menus put their lines on a 640x480 screen with the menu window's
// default 26x28 pitch:
// - a menu of n items of b bytes: left x = 320 - 26 * b / 4, item k at
//   y = 240 - (n / 2 - k) * 28;
// - the slot menu of 9 slots: label "しおり１　" and a date or 12 dashes,
//   6 + 2 + 2 + 24 = 34 bytes, x = 320 - 34 * 26 / 4 = 99, slot k at
//   y = 240 - (9 / 2 - 1) * 28 + k * 28 = 156 + 28k;
// - the confirmation: はい at x = 320 - 4 * 26 = 216, いいえ at 320 + 2 * 26 = 372,
//   both at y = 240 + 28 = 268.
constexpr const char* kSaveItem = "click 290 220\n";  // "セーブ" (6 bytes), item 0 of 2: x 281, y 212
constexpr const char* kLoadItem = "click 290 248\n";  // "ロード", item 1: y 240
constexpr const char* kSlot1 = "click 110 160\n";
constexpr const char* kYes = "click 230 275\n";
constexpr const char* kNo = "click 385 275\n";

long countOf(const ScenarioResult& r, const std::string& line) {
    return std::count(r.trace.begin(), r.trace.end(), line);
}

TEST(RightClick, TheDefaultHidesTheWindowUntilAClickThatDoesNotEndTheWait) {
    ScenarioCase c = game("hide", "bg white,1\nあ@\nい@\n",
                          "wait 50\nrclick\nwait 50\nscreenshot hidden\nclick\nwait 50\nscreenshot back\n");
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    // Under the window white is 0x999999; without it, white.
    EXPECT_EQ(pixelOf(screenshot(r, "hidden"), 600, 400), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelOf(screenshot(r, "back"), 600, 400), (Rgb{153, 153, 153}));
    EXPECT_FALSE(r.traced("text い@"));  // the click that showed the window was only that
}

TEST(RightClick, RoffRlookbackAndRgosub) {
    struct Case {
        std::string define;
        bool hidden;
        bool jumped;
    } cases[] = {
        {"roff\n", false, false},
        {"rlookback\n", false, false},  // the log has nothing to show yet: nothing happens
        {"rgosub *r\n", false, true},
    };
    for (const Case& k : cases) {
        ScenarioCase c = game("modes", "bg white,1\nあ@\nend\n*r\nル@\n", "wait 50\nrclick\nwait 50\nscreenshot s\n",
                              k.define);
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, 0) << k.define << r.stderrText;
        EXPECT_EQ(r.traced("text ル@"), k.jumped) << k.define;
        if (!k.jumped) {
            EXPECT_EQ(pixelOf(screenshot(r, "s"), 600, 400), (Rgb{153, 153, 153})) << k.define;
        }
    }
}

TEST(RightClick, ASelectionInTheTextWindowTakesTheRightClickToo) {
    ScenarioResult r = runScenario(game("select-rgosub", "select \"甲\",*a,\"乙\",*a\n*a\nend\n*r\nル@\n",
                                        "wait 50\nrclick\nwait 50\n", "rgosub *r\n"));
    EXPECT_TRUE(r.traced("select 甲|乙"));
    EXPECT_TRUE(r.traced("text ル@")) << r.stderrText;
}

TEST(RightClick, EscapeOpensAndCancelsTheMenuAsARightClickDoes) {
    // A scripted key is held from its press until the engine has taken its
    // release, as the player's key is between its two messages: a wait that
    // looks at the held Escape sees a `key escape` as it sees a held one.
    const std::string define = "rmenu \"セーブ\",save,\"ロード\",load\n";
    struct Case {
        std::string name;
        std::string input;
        bool opened;
        bool backToTheGame;  // the click after it went to the page, not to the menu
    } cases[] = {
        {"key opens", "wait 50\nkey escape\nwait 50\n", true, false},
        {"hold opens", "wait 50\nhold escape\nwait 20\nrelease escape\nwait 50\n", true, false},
        {"key cancels", "wait 50\nrclick\nwait 50\nkey escape\nwait 50\nclick\nwait 50\n", true, true},
        {"hold cancels", "wait 50\nrclick\nwait 50\nhold escape\nwait 20\nrelease escape\nwait 50\nclick\nwait 50\n",
         true, true},
        {"other keys do not", "wait 50\nkey a\nkey tab\nwait 50\n", false, false},
    };
    for (const Case& k : cases) {
        ScenarioResult r = runScenario(game("escape", "あ@\nい@\n", k.input, define));
        EXPECT_EQ(r.exitStatus, 0) << k.name << r.stderrText;
        EXPECT_EQ(r.traced("select セーブ|ロード"), k.opened) << k.name;
        EXPECT_EQ(r.traced("text い@"), k.backToTheGame) << k.name;
    }
}

TEST(RightClick, SaveAndLoadThroughTheMenus) {
    const std::string define = "rmenu \"セーブ\",save,\"ロード\",load\n";
    const std::string body = "mov %1,5\nあ%1@\nmov %1,9\nい%1@\n";
    // Save on the first page: いいえ first (the slot menu comes back), then はい.
    // Then load on the second page.
    std::string input = std::string("wait 50\nrclick\n") + kSaveItem + kSlot1 + kNo + kSlot1 + kYes +
                        "click\n" + "wait 50\nrclick\n" + kLoadItem + kSlot1 + kYes + "wait 50\n";
    ScenarioResult r = runScenario(game("menu-save-load", body, input, define));
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(countOf(r, "answer no"), 1);
    EXPECT_EQ(countOf(r, "answer yes"), 2);
    EXPECT_TRUE(r.traced("save 1"));
    EXPECT_TRUE(r.traced("load 1"));
    EXPECT_TRUE(std::filesystem::exists(r.gameDir / "save1.dat"));
    // The load went back to the first page with %1 as it was there.
    EXPECT_EQ(countOf(r, "text あ５@"), 2);

    // Loading an empty slot is refused; a right click cancels back to the game.
    ScenarioResult empty = runScenario(
        game("menu-empty", body, std::string("wait 50\nrclick\n") + kLoadItem + kSlot1 + "rclick\nwait 50\n", define));
    EXPECT_FALSE(empty.traced("load 1"));
    EXPECT_FALSE(empty.traced("wait confirm"));
}

TEST(RightClick, SystemcallOpensTheFunctionsDirectly) {
    // roff does not stop the scenario's own call.
    ScenarioResult r = runScenario(game("systemcall", "mov %1,3\nあ@\nsystemcall save\n%1@\n",
                                        std::string("click\n") + kSlot1 + kYes + "wait 50\n", "roff\n"));
    EXPECT_TRUE(r.traced("save 1")) << r.stderrText;
    EXPECT_TRUE(r.traced("text ３@"));
    ScenarioResult bad = runScenario(game("systemcall-bad", "systemcall nothing\n"));
    EXPECT_TRUE(bad.traced("error エラー systemcall命令へのパラメータが間違っています。"));
    ScenarioResult badMenu = runScenario(game("rmenu-bad", "あ@\n", "", "rmenu \"x\",nothing\n"));
    EXPECT_TRUE(badMenu.traced("error エラー rmenu命令へのパラメータが間違っています。"));
}

TEST(RightClick, ReturnFromTheSubroutineTakesUpTheWaitItInterrupted) {
    struct Case {
        std::string page;
        std::string wait;
        int waits;  // before the next page
    } cases[] = {
        {"あ@\n", "wait click", 2},
        {"あ\\\n", "wait page", 2},
        // The subroutine's own wait (ル@) ends the jump: nothing is taken up.
        {"あ@\n", "wait click", 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        const std::string sub = i == 2 ? "*r\nル@\nreturn\n" : "*r\nmov %1,1\nreturn\n";
        ScenarioResult r = runScenario(game("rgosub-return", "bg white,1\n" + k.page + "い@\nend\n" + sub,
                                            "wait 50\nrclick\nwait 50\nclick\nwait 50\nclick\nwait 50\nclick\n",
                                            "rgosub *r\n"));
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        const auto next = std::find(r.trace.begin(), r.trace.end(), "text い@");
        ASSERT_NE(next, r.trace.end()) << k.page;
        EXPECT_EQ(std::count(r.trace.begin(), next, k.wait), k.waits) << k.page;
    }
}

TEST(RightClick, HidingTheWindowInSayaModeHidesItsSpritesAndBarsToo) {
    // Sprite 0 and a bar keep the window company in saya mode; sprite 20 is
    // part of the scene.
    const std::string body =
        "bg white,1\n"
        "lsp 0,\":c;red.bmp\",600,100\n"
        "lsp 20,\":c;red.bmp\",600,200\n"
        "bar 0,10,600,300,10,10,10,#0000ff\n"
        "print 1\n"
        "あ@\n";
    const std::string input = "wait 50\nrclick\nwait 50\nscreenshot hidden\nclick\nwait 50\nscreenshot back\n";
    for (bool saya : {true, false}) {
        ScenarioCase c = game("saya-hide", body, input, saya ? "mode_saya\n" : "");
        c.files["red.bmp"] = bmp(10, 10, [](int, int) { return Rgb{255, 0, 0}; });
        ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        const auto hidden = screenshot(r, "hidden");
        const Rgb white{255, 255, 255};
        EXPECT_EQ(pixelOf(hidden, 605, 105), saya ? white : (Rgb{255, 0, 0})) << saya;
        EXPECT_EQ(pixelOf(hidden, 605, 305), saya ? white : (Rgb{0, 0, 255})) << saya;
        EXPECT_EQ(pixelOf(hidden, 605, 205), (Rgb{255, 0, 0})) << saya;
        // Back under the window, which darkens 255 to 153.
        const auto back = screenshot(r, "back");
        EXPECT_EQ(pixelOf(back, 605, 105), (Rgb{153, 0, 0})) << saya;
        EXPECT_EQ(pixelOf(back, 605, 305), (Rgb{0, 0, 153})) << saya;
        EXPECT_EQ(pixelOf(back, 600, 400), (Rgb{153, 153, 153})) << saya;
    }
}

}  // namespace

namespace {

TEST(RightClick, HidingTheWindowFromTheMenuShowsTheCleanScene) {
    // A window in the lower part of the screen, so that the menu's tint and
    // items lie outside it. The menu's one item "隠す" (4 bytes) is at
    // x = 320 - 26 * 4 / 4 = 294, y = 240 - (1 / 2 - 0) * 28 = 240.
    const std::string body =
        "bg white,1\n"
        "setwindow 8,308,23,5,26,26,0,2,0,1,1,#999999,0,300,639,479\n"
        "あ@\n";
    const std::string input = "wait 50\nrclick\nwait 50\nscreenshot menu\nclick 300 250\nwait 50\n"
                              "screenshot hidden\nclick\nwait 50\nscreenshot back\n";
    ScenarioResult r = runScenario(game("menu-hide", body, input, "rmenu \"隠す\",windowerase\n"));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const Rgb white{255, 255, 255};
    const auto menu = screenshot(r, "menu");
    ASSERT_NE(pixelOf(menu, 10, 10), white);  // the menu's tint, so that the test shows something
    const auto hidden = screenshot(r, "hidden");
    // Above the window, where the menu was, and on the menu's item: the scene.
    for (auto [x, y] : {std::pair{10, 10}, std::pair{600, 100}, std::pair{300, 250}, std::pair{600, 400}})
        EXPECT_EQ(pixelOf(hidden, x, y), white) << x << "," << y;
    const auto back = screenshot(r, "back");
    EXPECT_EQ(pixelOf(back, 10, 10), white);
    EXPECT_EQ(pixelOf(back, 600, 400), (Rgb{153, 153, 153}));
}

}  // namespace

namespace {

TEST(Restart, EveryWayOfStartingAgainIsANewRunInTheTrace) {
    // The global %200 counts the runs, so that the first run alone asks.
    const struct {
        std::string first;  // done in the first run only, before the wait
        std::string input;
        std::string define;
        bool confirmed;  // a yes/no box was answered
    } cases[] = {
        {"reset", "", "", false},
        {"systemcall reset", kYes, "", true},
        {"systemcall resetdlg", "answer yes\n", "", true},
        // The menu's item "リセット" (8 bytes): x = 320 - 26 * 8 / 4 = 268, y = 240.
        {"mov %0,0", "wait 50\nrclick\nclick 280 250\n" + std::string(kYes), "rmenu \"リセット\",reset\n", true},
        {"mov %0,0", "wait 50\nmenu 40028\nanswer yes\n", "", true},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("restart", "inc %200\nif %200==1 " + c.first + "\nあ@\n", c.input, c.define));
        ASSERT_EQ(r.exitStatus, 0) << c.first << c.define << r.stderrText;
        EXPECT_TRUE(r.traced("text あ@")) << c.first << c.define;
        EXPECT_EQ(countOf(r, "run"), 2) << c.first << c.define;
        EXPECT_EQ(countOf(r, "wait confirm"), c.confirmed ? 1 : 0) << c.first << c.define;
        EXPECT_EQ(countOf(r, "answer yes"), c.confirmed ? 1 : 0) << c.first << c.define;
    }
}

}  // namespace
