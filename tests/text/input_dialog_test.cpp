// SPDX-License-Identifier: MIT
// The input dialogs answered by scripted `type` and `key escape`: every check
// of the button, the cancel rules, the stored results; the message box and
// the pointer; the debug-mode variable editor.
#include <gtest/gtest.h>

#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"

using namespace velk::testing;

namespace {

struct DialogCase {
    std::string name;
    std::string statement;  // stores into $1 or %1
    std::string input;      // the answers, one a line
    std::string shown;      // $1 or %1 as the text line prints it
    std::vector<std::string> refusals;
};

void runDialogCases(const std::vector<DialogCase>& cases) {
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool numeric = c.statement.rfind("inputnum", 0) == 0;
        ScenarioResult r = runScenario(
            game("dialog", c.statement + "\n「" + (numeric ? "%1" : "$1") + "」@\n", c.input));
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_TRUE(r.traced("text 「" + c.shown + "」@")) << r.stderrText;
        EXPECT_EQ(r.traceLines("refused"), [&] {
            std::vector<std::string> lines;
            for (const auto& m : c.refusals) lines.push_back("refused " + m);
            return lines;
        }());
        // Each refusal is a box with the dialog's caption, and the dialog
        // opens again.
        const std::string caption = numeric ? "数値入力" : "文字列入力";
        for (const auto& m : c.refusals)
            EXPECT_NE(r.stderrText.find(caption + "\n" + m + "\n"), std::string::npos) << r.stderrText;
    }
}

std::string fw(const std::string& ascii) {
    static const char* digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string out;
    for (char ch : ascii) out += ch == '-' ? std::string("－") : std::string(digits[ch - '0']);
    return out;
}

TEST(InputDialog, NumbersTakeAMinusOnlyFirst) {
    runDialogCases({
        {"negative", "inputnum %1,\"いくつ？\"", "type -25\n", fw("-25"), {}},
        {"minus later", "inputnum %1,\"いくつ？\"", "type 2-5\ntype 7\n", fw("7"), {"数値を入力してください。"}},
        {"letters", "inputnum %1,\"いくつ？\"", "type 12a\ntype 12\n", fw("12"), {"数値を入力してください。"}},
        {"empty", "inputnum %1,\"いくつ？\"", "type\n", fw("0"), {}},
        {"minus alone", "inputnum %1,\"いくつ？\"", "type -\n", fw("0"), {}},
        // Beyond 32 bits the value stops at the bound (2^31 - 1).
        {"too large", "inputnum %1,\"いくつ？\"", "type 99999999999\n", fw("2147483647"), {}},
        {"sizes", "inputnum %1,\"いくつ？\",300,80,200,20", "type 3\n", fw("3"), {}},
    });
}

TEST(InputDialog, TextChecksLengthEmptinessAndFullWidth) {
    runDialogCases({
        // 9 bytes refused by a maximum of 8, 8 accepted.
        {"too long", "inputstr $1,\"なまえ\",8,0", "type abcdefghi\ntype abcdefgh\n", "abcdefgh", {"文字列が長すぎます。"}},
        // Four full-width characters are 8 bytes.
        {"bytes not characters", "inputstr $1,\"なまえ\",8,0", "type あいうえお\ntype あいうえ\n", "あいうえ",
         {"文字列が長すぎます。"}},
        {"empty", "inputstr $1,\"なまえ\",8,0", "type\ntype a\n", "a", {"文字列を入力してください。"}},
        {"half-width alone", "inputstr $1,\"なまえ\",20,1", "type abc\ntype 太郎\n", "太郎",
         {"全て全角文字で入力してください。"}},
        {"half-width mixed", "inputstr $1,\"なまえ\",20,1", "type 太a郎\ntype ｶﾅ\ntype 太郎\n", "太郎",
         {"全て全角文字で入力してください。", "全て全角文字で入力してください。"}},
        {"no cp932 form", "inputstr $1,\"なまえ\",20,0", "type 😀\ntype ok\n", "ok",
         {"この文字は使えません。シフトJISで表せる文字で入力してください。"}},
        {"input checks too", "input $1,\"なまえ\",\"太郎\",4,0", "type 花子さん\ntype 花子\n", "花子",
         {"文字列が長すぎます。"}},
    });
}

TEST(InputDialog, OnlyADefaultTextMakesTheDialogCancellable) {
    runDialogCases({
        {"input cancelled", "input $1,\"なまえ\",\"太郎\",8,0", "key escape\n", "太郎", {}},
        {"inputstr ignores escape", "inputstr $1,\"なまえ\",8,0", "key escape\ntype 花子\n", "花子", {}},
        {"inputnum ignores escape", "inputnum %1,\"いくつ？\"", "key escape\ntype 4\n", fw("4"), {}},
        {"empty default", "input $1,\"なまえ\",\"\",8,0", "key escape\ntype 花子\n", "花子", {}},
    });
}

TEST(InputDialog, ADialogLeftUnansweredEndsTheRun) {
    ScenarioResult r = runScenario(game("unanswered", "inputstr $1,\"なまえ\",8,0\nあと@\n", "key escape\n"));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.traced("input end"));
    EXPECT_FALSE(r.traced("text あと@"));
}

TEST(InputDialog, MesboxShowsTitleAndMessage) {
    // The script may close the box with `answer`; the click after it then
    // reaches the text wait.
    ScenarioResult r = runScenario(game("mesbox", "mesbox \"セーブしました\",\"お知らせ\"\nあと@\nまた@\n", "answer yes\nclick\n"));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.traced("text また@"));
    EXPECT_EQ(r.stderrText.find("dropped"), std::string::npos) << r.stderrText;
    EXPECT_TRUE(r.traced("mesbox お知らせ セーブしました"));
    EXPECT_NE(r.stderrText.find("お知らせ\nセーブしました\n"), std::string::npos);
    EXPECT_TRUE(r.traced("text あと@"));
}

TEST(InputDialog, PointerIsReadAndMoved) {
    ScenarioResult r = runScenario(
        game("pointer", "あ@\ngetmousepos %1,%2\n%1，%2@\nmovemousecursor 30,40\ngetmousepos %1,%2\n%1，%2@\n",
             "click 100 120\nclick\n"));
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("text １００，１２０@"));
    EXPECT_TRUE(r.traced("text ３０，４０@"));
}

TEST(InputDialog, DebugModeEditsAVariableFromTheVersionMenu) {
    struct Case {
        std::string number;
        std::string value;
        std::string shown;
    };
    const Case cases[] = {
        {"5", "42", "４２"},
        {"x", "7", "０"},      // not a number: variable 0, and %5 stays
        {"4096", "7", "０"},   // past the last variable (4095): nothing changes
        {"-1", "7", "０"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // 40005: the version menu command.
        ScenarioCase sc = game("debugedit", "あ@\n%5@\n",
                               "menu 40005\ntype " + c.number + "\ntype " + c.value + "\nclick\nclick\n");
        sc.files["probe.582"] = "";
        ScenarioResult r = runScenario(sc);
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_TRUE(r.traced("text " + c.shown + "@")) << r.stderrText;
        EXPECT_EQ(r.traceLines("wait input").size(), 2u);
    }
}

}  // namespace
