// SPDX-License-Identifier: MIT
// --start-at and --set: the program started as an author starts it, at the
// scene being written, with the variables it needs.
#include <gtest/gtest.h>

#include "tests/harness/scenario_case.h"

namespace velk::testing {
namespace {

// The define block gives an alias, which both options may use.
constexpr const char* kGame =
    "*define\n"
    "numalias gold,20\n"
    "game\n"
    "*start\n"
    "はじめ。@\n"
    "*Scene\n"
    "場面%gold。@\n"
    "次の行。@\n"
    "end\n";

ScenarioResult start(const std::string& name, const std::vector<std::string>& args, const std::string& game = kGame) {
    ScenarioCase c;
    c.name = name;
    c.files["0.txt"] = game;
    c.input = "click\nclick\nclick\n";
    c.extraArgs = args;
    return runScenario(c);
}

std::vector<std::string> texts(const ScenarioResult& r) {
    std::vector<std::string> out;
    for (const std::string& l : r.traceLines("text ")) out.push_back(l.substr(5));
    return out;
}

TEST(StartAt, TheDefineBlockRunsAndTheGameStartsAtTheLabelOrLine) {
    struct Case {
        std::string at;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"Scene", {"場面０。@", "次の行。@"}},
        {"*scene", {"場面０。@", "次の行。@"}},
        {"0.txt:8", {"次の行。@"}},
        {"0.TXT:5", {"はじめ。@", "場面０。@", "次の行。@"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at);
        // The scene's text names the define block's alias: the block has run.
        const ScenarioResult r = start("start-at", {"--start-at", k.at});
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(texts(r), k.texts);
    }
}

TEST(StartAt, APlaceThatIsNotThereIsTheGamesErrorBox) {
    struct Case {
        std::string at;
        std::string box;
    };
    const Case cases[] = {
        {"nosuch", errorBox("ラベルエラー", "ラベル*nosuchは存在しません")},
        {"3.txt:1", errorBox("エラー", "--start-at 3.txt:1: シナリオファイル3.txtがありません。")},
        {"0.txt:12", errorBox("エラー", "--start-at 0.txt:12: 0.txtにその行はありません。")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at);
        const ScenarioResult r = start("start-at-missing", {"--start-at", k.at});
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.stderrText.substr(0, k.box.size()), k.box) << r.stderrText;
        EXPECT_TRUE(texts(r).empty());
    }
}

TEST(Set, VariablesHaveTheirValuesBeforeTheFirstStatement) {
    // %5 is a local variable, which every run begins with at 0; the values
    // come after that.
    const std::string game = "*define\nnumalias gold,20\ngame\n*start\n値%5、$3、%gold。@\nend\n";
    const ScenarioResult r = start("set", {"--set", "%5=42", "--set", "$3=猫の名前", "--set", "%gold=-7"}, game);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(texts(r), std::vector<std::string>{"値４２、猫の名前、－７。@"});
}

TEST(Set, AValueOfAnotherFormIsABadCommandLine) {
    for (const char* bad : {"10=5", "%10", "%=5", "%10=five", "%10=99999999999"}) {
        SCOPED_TRACE(bad);
        const ScenarioResult r = start("set-bad", {"--set", bad});
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.stderrText.find("--set takes %N=NUMBER or $N=TEXT"), std::string::npos) << r.stderrText;
    }
    // An alias the define block does not give is found out once it has run.
    const ScenarioResult r = start("set-unknown", {"--set", "%silver=1"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.stderrText.rfind(errorBox("エラー", "--set: 変数silverはありません。"), 0), 0u) << r.stderrText;
}

}  // namespace
}  // namespace velk::testing
