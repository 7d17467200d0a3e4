// SPDX-License-Identifier: MIT
// The scenario's archive settings, end to end through the engine.
#include <gtest/gtest.h>

#include "tests/harness/scenario_case.h"

using velk::testing::runScenario;
using velk::testing::ScenarioCase;
using velk::testing::ScenarioResult;

namespace {

// Builds one-file scenarios around archive commands and runs them through the engine, judging by
// exit status and trace lines. The helper puts its first argument into the define block, closed by
// `game`, and its second after `*start`, so a test picks the block by the argument it fills. Both
// must end their lines themselves.
ScenarioCase game(const std::string& define, const std::string& body) {
    ScenarioCase c;
    c.name = "archive-commands";
    c.files["0.txt"] = "*define\n" + define + "game\n*start\n" + body + "おわり@\n";
    return c;
}

TEST(ArchiveCommands, BelongToTheDefineBlock) {
    for (const char* cmd : {"vka", "vkadir \"data\\\"", "arc \"x.pak|velkunarc.dll\""}) {
        ScenarioResult inDefine = runScenario(game(std::string(cmd) + "\n", ""));
        EXPECT_EQ(inDefine.exitStatus, 0) << cmd << inDefine.stderrText;
        ScenarioResult inRun = runScenario(game("", std::string(cmd) + "\n"));
        EXPECT_EQ(inRun.exitStatus, 1) << cmd;
        // After the define block, a name that begins with v and is no
        // command of the run is a voice: vka plays voice\ka.wav.
        const std::string word = std::string(cmd).substr(0, std::string(cmd).find(' '));
        // Dropping the v gives the voice's name: vkadir asks for voice\kadir.wav. arc does not
        // begin with v and is a syntax error instead.
        const std::string expected = cmd[0] == 'v' ? "error ロードエラー ファイルvoice\\" + word.substr(1) + ".wavを開けません。"
                                                   : "error 構文エラー 不正な命令";
        // rfind from position 0 matches only at the start, so whatever the trace adds after the
        // expected text does not matter.
        EXPECT_EQ(inRun.traceLines("error").at(0).rfind(expected, 0), 0u) << cmd;
    }
}

TEST(ArchiveCommands, ForeignPluginLibrariesAreNotedInTheTrace) {
    ScenarioResult r = runScenario(game("arc \"x.pak|plug\\other.dll\"\narc \"y.pak|velkunarc.dll\"\n", ""));
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    auto notes = r.traceLines("plugin");
    // Two libraries are registered but just one is noted: velkunarc.dll draws no note.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("other.dll"), std::string::npos);
}

TEST(ArchiveCommands, TooManyRegistrationsIsAnError) {
    std::string define;
    // Registers a0.pak to a50.pak, 51 in all, each under its own name so that none repeats
    // another.
    for (int i = 0; i < 51; ++i) define += "arc \"a" + std::to_string(i) + ".pak|velkunarc.dll\"\n";
    ScenarioResult r = runScenario(game(define, ""));
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.traceLines("error").at(0), "error エラー SPI設定が多すぎます。");
}

}  // namespace
