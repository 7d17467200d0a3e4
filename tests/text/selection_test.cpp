// SPDX-License-Identifier: MIT
// Selections: the pointer, the arrow keys, empty choices, the three kinds
// of selection and the custom choices.
#include <gtest/gtest.h>

#include "tests/text/text_support.h"

using namespace velk::testing;

namespace {

// Three choices printed from the top-left of the default window: choice k
// spans rows k, x 8 < mx <= 8 + 26 * 3.
const std::string kThree = "select \"はい\",*a,\"いいえ\",*b,\"たぶん\",*c\n*a\nＡ@\n*b\nＢ@\n*c\nＣ@\n";

std::string chosen(const ScenarioResult& r) {
    for (const char* c : {"Ａ", "Ｂ", "Ｃ"})
        if (r.traced(std::string("text ") + c + "@")) return c;
    return "(none)";
}

TEST(Selection, TheChoiceUnderThePointerIsTaken) {
    const struct {
        std::string input;
        std::string choice;
    } cases[] = {
        {"click 20 20\n", "Ａ"},
        {"click 20 50\n", "Ｂ"},
        {"click 86 72\n", "Ｃ"},
        // Outside every choice a click does nothing; the highlight goes.
        {"move 20 50\nclick 300 300\nclick 20 20\n", "Ａ"},
        // A right click does not cancel a selection of the scenario: it hides
        // the window until the next click, and the click after that chooses.
        {"rclick 20 20\nclick 20 50\nclick 20 50\n", "Ｂ"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("select-pointer", kThree, c.input));
        EXPECT_TRUE(r.traced("select はい|いいえ|たぶん"));
        EXPECT_EQ(chosen(r), c.choice) << c.input;
    }
}

TEST(Selection, ArrowKeysMoveTheHighlightAndWrap) {
    const struct {
        std::string keys;
        std::string choice;
    } cases[] = {
        {"key down\n", "Ａ"},
        {"key up\n", "Ｃ"},
        {"key down\nwait 130\nkey down\nwait 130\nkey down\nwait 130\nkey down\n", "Ａ"},
        {"key up\nwait 130\nkey up\n", "Ｂ"},
        {"key down\nkey down\n", "Ａ"},  // a second press within 125 ms is not taken
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("select-arrows", kThree, c.keys + "wait 20\nkey enter\n"));
        EXPECT_EQ(chosen(r), c.choice) << c.keys;
    }
}

TEST(Selection, EmptyChoicesAreLeftOutAndSelnumCountsTheShownOnes) {
    ScenarioResult r = runScenario(game("selnum", "selnum %1,$5,\"x\",\n  \"y\"\n%1@\n", "click 20 50\nclick\n"));
    EXPECT_TRUE(r.traced("select x|y"));
    EXPECT_TRUE(r.traced("text １@"));

    ScenarioResult sel = runScenario(game("select-empty", "select $5,*a,\n\"B\",*b\n*a\nＡ@\n*b\nＢ@\n", "click 20 20\n"));
    EXPECT_TRUE(sel.traced("select B"));
    EXPECT_EQ(chosen(sel), "Ｂ");

    // With every text empty nothing is shown and the scenario goes on.
    ScenarioResult none = runScenario(game("select-none", "select $5,*a,$6,*a\nあ@\n*a\nＡ@\n", "click\n"));
    EXPECT_TRUE(none.traceLines("select").empty());
    EXPECT_LT(indexOf(none, "text あ@"), indexOf(none, "text Ａ@"));

    ScenarioResult bad = runScenario(game("selnum-bad", "selnum 1,\"x\"\n"));
    EXPECT_TRUE(bad.traced("error 構文エラー selnumの第一引数は数値変数です。"));
}

TEST(Selection, SelgosubReturnsAfterTheCommandAndThePageIsCleared) {
    ScenarioResult r = runScenario(game(
        "selgosub", "あ/\nselgosub \"行く\",*sub\ngetcursorpos %1,%2\n%1，%2，%5@\n*sub\nmov %5,7\nreturn\n",
        "click 50 20\nclick\n"));
    EXPECT_TRUE(r.traced("text ８，１６，７@"));
}

TEST(Selection, CustomChoicesJumpToCustomselAndCselgoto) {
    ScenarioResult r = runScenario(game(
        "csel", "csel \"一\",*one,\"二\",*two\n*customsel\ngetcselnum %1\n%1@\ncselgoto 1\n*one\nＡ@\n*two\nＢ@\n", "click\n"));
    EXPECT_TRUE(r.traced("text ２@"));
    EXPECT_EQ(chosen(r), "Ｂ");
}

TEST(Selection, ArgumentErrors) {
    std::string many = "select ";
    for (int i = 0; i < 51; ++i) many += std::string(i ? "," : "") + "\"c\",*a";
    const struct {
        std::string define;
        std::string body;
        std::string error;
    } cases[] = {
        {"", many + "\n*a\n", "error エラー 選択肢が多すぎます。一つの命令に50個までです。"},
        {"selectcolor \"abc\",#000000\n", "", "error エラー selectcolorのパラメータが違います。"},
        {"menuselectcolor #ffffff,#000000,\"x\"\n", "", "error エラー menuselectcolorのパラメータが違います。"},
        // A bare colour without its # is the command's parameter error too.
        {"selectcolor ffffff,#000000\n", "", "error エラー selectcolorのパラメータが違います。"},
        {"menuselectcolor #ffffff,#000000,aaaaaa\n", "", "error エラー menuselectcolorのパラメータが違います。"},
        {"", "getcselnum $1\n", "error 構文エラー getcselnumの第一引数は数字変数です。"},
        {"", "setcursor 2,\"x.bmp\",0,0\n", "error エラー カーソルは０（通常）と１（クリック消去用）です。"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("select-error", c.body, "", c.define));
        EXPECT_TRUE(r.traced(c.error)) << c.error << "\n" << r.stderrText;
    }
}

}  // namespace
