// SPDX-License-Identifier: MIT
// The scenario's own menu bar, the adjustment of the bar at the end of the
// define block, and the commands that choose menu items for the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"

using namespace velk::testing;

namespace {

// The bar the window showed last (the trace shows every change).
std::string lastBar(const ScenarioResult& r) {
    std::vector<std::string> bars = r.traceLines("bar ");
    return bars.empty() ? std::string() : bars.back();
}

// The engine time of the first trace line equal to `line`, or -1.
long timeOf(const ScenarioResult& r, const std::string& line) {
    for (const std::string& timed : r.traceTimed) {
        const auto space = timed.find(' ');
        if (space != std::string::npos && timed.substr(space + 1) == line) return std::stol(timed.substr(0, space));
    }
    return -1;
}

TEST(CustomMenu, LevelsShowTheirItemsInReverseOrderAndChecksFollowTheSettings) {
    // Keywords in any case; each level's items in the reverse order of its
    // lines; depth 1 goes into the pop-up inserted last at the top.
    const std::string define =
        "resetmenu\n"
        "insertmenu \"システム\",sub\n"
        "insertmenu \"終了\",END,1\n"
        "insertmenu \"リセット\",Reset,1\n"
        "insertmenu \"速度\",sub\n"
        "insertmenu \"高速\",textfast,1\n"
        "insertmenu \"普通\",TextMiddle,1\n"
        "insertmenu \"低速\",TEXTSLOW,1\n"
        "insertmenu \"既読\",sub\n"
        "insertmenu \"既読のみ\",kidokuon,1\n"
        "insertmenu \"すべて\",kidokuoff,1\n"
        "insertmenu \"スキップ\",skip\n"
        "kidokumode 1\n";
    ScenarioResult r = runScenario(game("custom", "一@\n二@\n", "menu 40016\nclick\n", define));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    // The bar goes up bare, then the posted commands put the check marks
    // where the define block left the settings, in this order.
    EXPECT_TRUE(r.traced("bar スキップ:40006 既読[すべて:40026 既読のみ:40025] 速度[低速:40014 普通:40015 高速:40016] "
                         "システム[リセット:40028 終了:40001]"));
    std::vector<std::string> menus = r.traceLines("menu ");
    ASSERT_GE(menus.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(menus.begin(), menus.begin() + 8),
              (std::vector<std::string>{"menu 40003", "menu 40017", "menu 40025", "menu 40021", "menu 40008",
                                        "menu 40015", "menu 40004", "menu 40016"}));
    EXPECT_EQ(lastBar(r), "bar スキップ:40006 既読[すべて:40026 既読のみ:40025*] 速度[低速:40014 普通:40015 高速:40016*] "
                          "システム[リセット:40028 終了:40001]");
}

TEST(CustomMenu, FontAndEmptyPopupsAndItemsWithoutAPlace) {
    const std::string define =
        "resetmenu\n"
        "insertmenu \"空\",sub\n"
        "insertmenu \"字体\",font\n"
        "insertmenu \"終わる\",end\n"
        "insertmenu \"どこにも\",skip,1\n"  // the top item is no pop-up: no place for it
        "insertmenu \"深すぎ\",skip,5\n";
    ScenarioResult r = runScenario(game("custom-font", "一@\n", "", define));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const std::string bar = lastBar(r);
    // The font pop-up ends with its default item, checked; the installed
    // fixed-pitch faces (whatever this machine has) come before it.
    EXPECT_EQ(bar.rfind("bar 終わる:40001 字体[", 0), 0u) << bar;
    EXPECT_NE(bar.find("デフォルト:40004*] 空[]"), std::string::npos) << bar;
    EXPECT_EQ(bar.find("どこにも"), std::string::npos);
    EXPECT_EQ(bar.find("深すぎ"), std::string::npos);
}

TEST(CustomMenu, MistakesStopTheGame) {
    struct Case {
        std::string define;
        std::string error;
    } cases[] = {
        {"resetmenu\nresetmenu\n", "error エラー resetmenuは一度だけしか使えません。"},
        {"insertmenu \"a\",end\n", "error エラー resetmenuを使わないとメニューをカスタムできません。"},
        {"resetmenu\ninsertmenu \"a\" end\n", "error 構文エラー コンマが必要なところにコンマが有りません。"},
        {"resetmenu\ninsertmenu \"a\",quit\n", "error エラー メニューカスタマイズ指定が間違っています。"},
    };
    for (const Case& k : cases) {
        ScenarioResult r = runScenario(game("custom-bad", "一@\n", "", k.define));
        EXPECT_EQ(r.exitStatus, 1) << k.define;
        EXPECT_TRUE(r.traced(k.error)) << k.define << r.stderrText;
    }
    // The bar is the define block's: after it, the commands are unknown.
    ScenarioResult late = runScenario(game("custom-late", "resetmenu\n"));
    EXPECT_EQ(late.exitStatus, 1);
    EXPECT_NE(late.stderrText.find("resetmenu"), std::string::npos);
}

TEST(CustomMenu, TheOwnBarLosesAutoModeAndVolumeUnlessTheGameOffersThem) {
    struct Case {
        std::string define;
        bool offered;
    } cases[] = {{"", false}, {"automode\n", true}, {"mode_ext\n", true}};
    for (const Case& k : cases) {
        ScenarioResult r = runScenario(game("own-bar", "一@\n", "", k.define));
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        const std::string bar = lastBar(r);
        EXPECT_EQ(bar.find("オートモード:40019") != std::string::npos, k.offered) << k.define << bar;
        EXPECT_EQ(bar.find("ボリューム:40024") != std::string::npos, k.offered) << k.define << bar;
        // The rest of the sound pop-up stays.
        EXPECT_NE(bar.find("サウンド[オン:40017* オフ:40018"), std::string::npos) << bar;
    }
}

TEST(CustomMenu, KillmenuRemovesATopLevelItemOfTheBarShown) {
    struct Case {
        std::string define;
        std::string start;  // how the bar must begin
    } cases[] = {
        {"killmenu 0\n", "bar 画面["},
        {"killmenu 1\nkillmenu 0\n", "bar 文字["},
        {"killmenu 7\nkillmenu -1\n", "bar システム["},  // 7 top-level items: 0-6
    };
    for (const Case& k : cases) {
        ScenarioResult r = runScenario(game("killmenu", "一@\n", "", k.define + "automode\n"));
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(lastBar(r).rfind(k.start, 0), 0u) << k.define << lastBar(r);
    }
}

TEST(MenuCommands, EachChoosesItsItemAfterWhatIsWaitingWithPausesAround) {
    ScenarioResult r = runScenario(game("menu-commands",
                                        "menu_full\nmenu_window\nmenu_click_page\nmenu_click_def\nmenu_cd_off\nmenu_cd_on\n"
                                        "menu_automode\nmenu_dwavvol\n一@\n",
                                        "type 10 20 30\nclick\n", "automode\n"));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const std::vector<std::string> expected{"menu 40002", "menu 40003", "menu 40007", "menu 40008",
                                            "menu 40022", "menu 40021", "menu 40019", "menu 40024"};
    std::vector<std::string> menus = r.traceLines("menu ");
    ASSERT_GE(menus.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(menus.end() - static_cast<long>(expected.size()), menus.end()), expected);
    // 50 rounds of one message and a 1 ms pause before and after each
    // command (a headless look at an empty queue costs 1 ms more; one that
    // finds a message, none); menu_window's pauses are of no length.
    const long full = timeOf(r, "menu 40002");
    const long window = timeOf(r, "menu 40003");
    const long page = timeOf(r, "menu 40007");
    const long pageOff = timeOf(r, "menu 40008");
    ASSERT_GE(full, 0);
    EXPECT_GE(window - full, 50);
    EXPECT_GE(page - window, 50);
    EXPECT_GE(pageOff - page, 100);
    // The same rounds, less menu_window's 50 pauses of 1 ms (a few rounds
    // find a message waiting: the window's own after a change of mode).
    EXPECT_GE((pageOff - page) - (page - window), 40);
    EXPECT_TRUE(r.traced("volume 10 20 30"));
    EXPECT_NE(lastBar(r).find("クリック[一ページごと:40007 デフォルト:40008*]"), std::string::npos) << lastBar(r);
}

}  // namespace
