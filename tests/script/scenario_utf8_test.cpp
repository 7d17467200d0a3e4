// SPDX-License-Identifier: MIT
// Scenarios written in UTF-8: converted to cp932 when they are read, so that
// the game plays exactly as its cp932 twin.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/harness/scenario_case.h"
#include "tests/support/read_file.h"

using namespace velk::testing;
namespace fs = std::filesystem;

namespace {

const std::string kMark = "\xEF\xBB\xBF";

// 0.txt holds the define block and the first page; 1.txt the rest, with a
// wave dash, a selection and a picture of text.
const std::string kFirst = "*define\ngame\n*start\nbg #336699,1\n今日は～いい天気ですね。@\ngoto *more\n";
const std::string kSecond =
    "*more\nselect \"はい\",*yes,\"いいえ\",*no\n*yes\n「そうですね」＠と答えた。\\\nend\n*no\n‖−¢£¬@\nend\n";
const std::string kInput = "click\nscreenshot page\nclick\nwait 10\nscreenshot end\n";

// A game whose scenario files are written byte for byte as given.
ScenarioResult runRaw(const std::string& name, const std::string& first, const std::string& second,
                      std::vector<std::string> args = {}) {
    const fs::path dir = caseRoot() / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "0.txt", std::ios::binary) << first;
    std::ofstream(dir / "1.txt", std::ios::binary) << second;
    ScenarioCase c;
    c.name = name;
    c.gameDir = dir;
    c.input = kInput;
    c.extraArgs = std::move(args);
    return runScenario(c);
}

TEST(Utf8Scenario, PlaysAsItsCp932Twin) {
    const ScenarioResult twin = runRaw("cp932", toCp932(kFirst), toCp932(kSecond));
    ASSERT_EQ(twin.exitStatus, 0) << twin.stderrText;
    ASSERT_TRUE(twin.traced("text 今日は～いい天気ですね。@"));
    const struct {
        std::string name;
        std::string first;
        std::string second;
        std::vector<std::string> args;
    } cases[] = {
        {"marked", kMark + kFirst, kMark + kSecond, {}},
        {"one-marked", toCp932(kFirst), kMark + kSecond, {}},  // files of both kinds in one game
        {"by-option", kFirst, kSecond, {"--scenario-encoding", "utf-8"}},
        {"by-option-marked", kMark + kFirst, kSecond, {"--scenario-encoding", "utf-8"}},
    };
    for (const auto& k : cases) {
        const ScenarioResult r = runRaw(k.name, k.first, k.second, k.args);
        ASSERT_EQ(r.exitStatus, 0) << k.name << r.stderrText;
        // Equal but for the folders the screenshots went to.
        const auto withoutFolders = [](const ScenarioResult& run) {
            std::vector<std::string> lines;
            for (std::string line : run.traceTimed) {
                if (const auto at = line.find(run.screenshotDir.string()); at != std::string::npos)
                    line.erase(at, run.screenshotDir.string().size());
                lines.push_back(line);
            }
            return lines;
        };
        EXPECT_EQ(withoutFolders(r), withoutFolders(twin)) << k.name;
        for (const char* shot : {"page.bmp", "end.bmp"})
            EXPECT_EQ(readFileString(r.screenshotDir / shot), readFileString(twin.screenshotDir / shot)) << k.name << shot;
    }
}

TEST(Utf8Scenario, ACharacterWithoutACp932FormIsNamedWithItsPlace) {
    const struct {
        std::string first;
        std::string second;
        std::string error;
        std::string place;  // the box's place and the lines before
    } cases[] = {
        {kMark + kFirst, kMark + "*more\n\n笑顔😀@\n", "1.txtの3行目の文字U+1F600はシフトJISで表せません。",
         "1.txt line:3\n\n|*more\n|\n>"},
        {kMark + "*define\ngame\n*start\nA\xFF@\n", kMark, "0.txtの4行目はUTF-8として読めません。",
         "0.txt line:4\n\n|game\n|*start\n>"},
        {kMark + "*define\ngame\n*start\n한@\n", kMark, "0.txtの4行目の文字U+D55CはシフトJISで表せません。", "0.txt line:4\n"},
        {kMark + kFirst, kMark + "한@\n", "1.txtの1行目の文字U+D55CはシフトJISで表せません。", "1.txt line:1\n"},
    };
    for (const auto& k : cases) {
        const ScenarioResult r = runRaw("unconvertible", k.first, k.second);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_TRUE(r.traced("error エラー " + k.error)) << k.error << "\n" << r.stderrText;
        EXPECT_NE(r.stderrText.find(k.error + "\n\n" + k.place), std::string::npos) << k.place << "\n" << r.stderrText;
    }
}

// The yen sign and the overline have half-width cp932 forms that a
// scenario reads as a page wait and as a skipped character; in a UTF-8
// file they are read as the full-width characters an author means.
TEST(Utf8Scenario, YenSignAndOverlineAreReadFullWidth) {
    const std::string body = "*more\n値段は¥100‾です。@\nend\n";
    const struct {
        std::string name;
        std::string second;
        std::vector<std::string> args;
    } cases[] = {
        {"yen-marked", kMark + body, {}},
        {"yen-by-option", body, {"--scenario-encoding", "utf-8"}},
    };
    for (const auto& k : cases) {
        const ScenarioResult r = runRaw(k.name, kMark + "*define\ngame\n*start\ngoto *more\n", k.second, k.args);
        ASSERT_EQ(r.exitStatus, 0) << k.name << r.stderrText;
        EXPECT_TRUE(r.traced("text 値段は￥100￣です。@")) << k.name;
    }
}

}  // namespace
