// SPDX-License-Identifier: MIT
// The files that outlive a run: global variables, read marks, the logs of
// files and labels seen, and the player's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"
#include "tests/support/pictures.h"
#include "tests/support/read_file.h"

using namespace velk::testing;
namespace fs = std::filesystem;

namespace {

std::string le32(std::int32_t v) {
    std::string s;
    for (int k = 0; k < 4; ++k) s += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * k));
    return s;
}

// A second run of a game in the folder of the first, with a new scenario.
ScenarioResult runAgain(const ScenarioResult& first, const std::string& scenarioUtf8, const std::string& input) {
    ScenarioCase c;
    c.name = "again";
    c.gameDir = first.gameDir;
    c.input = input;
    std::ofstream(first.gameDir / "0.txt", std::ios::binary | std::ios::trunc) << toCp932(scenarioUtf8);
    return runScenario(c);
}

TEST(SystemFiles, WritesCutShortByAKillAreClearedAway) {
    // What an interrupted write leaves: ".velk" and six letters or digits.
    ScenarioCase c = game("stale", "savegame 1\nあ@\n");
    const std::string stale[] = {".velkAb12Cd", ".velk000000"};
    const std::string kept[] = {".velkAb12C", ".velkAb12Cd.dat", ".velk-b12Cd", "velkAb12Cde", "save2.dat"};
    for (const std::string& name : stale) c.files[name] = "half a save";
    for (const std::string& name : kept) c.files[name] = "someone else's";
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    ASSERT_TRUE(r.traced("save 1"));
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(r.gameDir / name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(readFileString(r.gameDir / name), "someone else's") << name;
    // No write of this run left one behind either.
    for (const auto& entry : fs::directory_iterator(r.gameDir)) {
        const std::string name = entry.path().filename().string();
        if (std::find(std::begin(kept), std::end(kept), name) != std::end(kept)) continue;
        EXPECT_FALSE(name.size() == 11 && name.starts_with(".velk")) << name;
    }
}

TEST(SystemFiles, GlobalVariablesSurviveARestartOnlyWithGlobalon) {
    // 1500 ms in a click wait: past the second after which the files are written.
    const std::string body = "mov %200,5:mov $201,\"に\":mov %4095,-3\nあ@\n";
    ScenarioResult off = runScenario(game("globals-off", body, "wait 1500\nclick\n"));
    EXPECT_FALSE(fs::exists(off.gameDir / "gloval.sav"));

    ScenarioResult on = runScenario(game("globals-on", body, "wait 1500\nclick\n", "globalon\n"));
    const std::string bytes = readFileString(on.gameDir / "gloval.sav");
    // 3,896 records of an int and a string: 3,896 x 5 bytes, plus the one
    // string that is not empty (two bytes).
    ASSERT_EQ(bytes.size(), 3896u * 5 + 2);
    EXPECT_EQ(bytes.substr(0, 5), le32(5) + std::string(1, '\0'));
    EXPECT_EQ(bytes.substr(5, 7), le32(0) + toCp932("に") + std::string(1, '\0'));
    EXPECT_EQ(bytes.substr(bytes.size() - 5), le32(-3) + std::string(1, '\0'));

    ScenarioResult again = runAgain(on, "*define\nglobalon\ngame\n*start\n%200$201%4095@\n", "click\n");
    EXPECT_TRUE(again.traced("text ５に－３@")) << again.stderrText;
}

TEST(SystemFiles, ReadMarksAndLogsOfFilesAndLabelsPersist) {
    const std::string define = "kidokuskip\nfilelog\nlabellog\n";
    const std::string body = "lsp 1,\"Pics/A.bmp\",0,0\n*seen\nあ@\nい@\n";
    ScenarioCase c = game("logs", body, "click\n", define);  // the run ends at い, out of input
    c.files["Pics/A.bmp"] = bmp(2, 2, [](int, int) { return Rgb{1, 2, 3}; });
    ScenarioResult first = runScenario(c);
    ASSERT_EQ(first.exitStatus, 0) << first.stderrText;

    // The file log: the count, then the lower-cased name with "\" between
    // quotes, every byte XOR 0x84.
    std::string name = "pics\\a.bmp";
    for (char& ch : name) ch = static_cast<char>(static_cast<unsigned char>(ch) ^ 0x84);
    // The two click cursors of the run's start come first.
    std::string cursor = "cursor1.bmp";
    for (char& ch : cursor) ch = static_cast<char>(static_cast<unsigned char>(ch) ^ 0x84);
    const std::string fileLog = readFileString(first.gameDir / "Vevurura.dat");
    EXPECT_EQ(fileLog.substr(0, 2), "3\n");
    EXPECT_NE(fileLog.find("\"" + cursor + "\"\""), std::string::npos);
    EXPECT_EQ(fileLog.substr(fileLog.size() - name.size() - 2), "\"" + name + "\"");
    EXPECT_NE(readFileString(first.gameDir / "Velkllog.dat").find('\n'), std::string::npos);
    // kidoku.dat: one bit per scenario byte.
    // (The engine may end the scenario with a line end of its own.)
    const auto scenarioBytes = toCp932("*define\n" + define + "game\n*start\n" + body).size();
    const auto kidokuBytes = fs::file_size(first.gameDir / "kidoku.dat");
    EXPECT_TRUE(kidokuBytes == scenarioBytes / 8 || kidokuBytes == (scenarioBytes + 1) / 8) << kidokuBytes;

    // The next run knows the file and the label before seeing them, and skips
    // the text read before.
    ScenarioResult again = runAgain(first,
                                    "*define\n" + define + "kidokumode 1\ngame\n*start\n"
                                    "if fchk \"pics/a.bmp\" mov %1,1\n"
                                    "if lchk *seen mov %2,1\n"
                                    "%1%2@\n",
                                    "click\n");
    EXPECT_TRUE(again.traced("text １１@")) << again.stderrText;
}

TEST(SystemFiles, EnvdataKeepsTheMenuSettings) {
    ScenarioResult first = runScenario(game("env", "あ@\n", "menu 40016\nmenu 40007\nmenu 40018\nclick\n"));
    const std::string env = readFileString(first.gameDir / "envdata");
    // Fields 1-4 (full screen, sound on, speed, click page), then the face.
    ASSERT_GE(env.size(), 16u);
    EXPECT_EQ(env.substr(0, 16), le32(0) + le32(0) + le32(2) + le32(1));
    ScenarioResult again = runAgain(first, "*define\ngame\n*start\nい@\n", "click\n");
    // The settings come back as the menu commands that set them.
    EXPECT_TRUE(again.traced("menu 40016"));
    EXPECT_TRUE(again.traced("menu 40007"));
    EXPECT_TRUE(again.traced("menu 40018"));
    EXPECT_FALSE(again.traced("menu 40002"));
}

TEST(SystemFiles, AFileThatWouldNotChangeIsNotWrittenAgain) {
    // The file's inode tells a rewrite (a new file renamed over it) from a
    // file left alone.
    auto inode = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    ScenarioResult first = runScenario(game("same", "あ@\n", "click\n"));
    const fs::path env = first.gameDir / "envdata";
    const std::string before = readFileString(env);
    const ino_t written = inode(env);
    ASSERT_NE(written, ino_t{0});

    // Each run ends at its wait, out of input.
    ScenarioResult same = runAgain(first, "*define\ngame\n*start\nい@\n", "");
    ASSERT_EQ(same.exitStatus, 0) << same.stderrText;
    EXPECT_EQ(inode(env), written);
    EXPECT_EQ(readFileString(env), before);

    // A changed setting is written.
    ScenarioResult changed = runAgain(first, "*define\ngame\n*start\nう@\nend\n", "menu 40007\nmenu 40018\n");
    ASSERT_EQ(changed.exitStatus, 0) << changed.stderrText;
    EXPECT_NE(readFileString(env), before);
}

}  // namespace
