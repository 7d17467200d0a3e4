// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "archive/scenario_keys.h"
#include "archive/scenario_pack.h"
#include "tests/support/files.h"
#include "platform/encoding.h"
#include "tools/run_tool.h"

namespace velk::archive {
namespace {

using velk::testing::quoted;
using velk::testing::readFile;
using velk::testing::runTool;
using velk::testing::ScratchFolder;
using velk::testing::writeText;
namespace fs = std::filesystem;

const std::string kVelkpack = VELKPACK_PATH;

// The scenario as the engine reads loose files: every number from 0 to 99
// that exists, in text mode, each followed by one LF.
std::string looseScenario(const fs::path& dir) {
    std::string text;
    // Skips gaps, while the packer stops at the first one, so the two agree only for folders
    // numbered without a gap from 0.
    for (int n = 0; n < 100; ++n) {
        const fs::path file = dir / (std::to_string(n) + ".txt");
        if (!fs::exists(file)) continue;
        text += textModeContent(readFile(file));
        text += '\n';
    }
    return text;
}

std::string packedScenario(const fs::path& dir) { return unpackScenario(readFile(dir / "velkscn.dat")); }

TEST(Velkpack, PackedScenarioLoadsAsTheLooseFilesPlusOneLineFeed) {
    ScratchFolder scratch;
    writeText(scratch.path() / "0.txt", platform::sj("*define\r\ngame\r\n*start\r\nこんにちは、世界@\r\n"));
    writeText(scratch.path() / "1.txt", "");
    writeText(scratch.path() / "2.txt", platform::sj("終わり\\\nend") + "\x1a" + "ignored");

    const auto run = runTool(kVelkpack, quoted(scratch.path().string()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("スクリプト暗号化アーカイブを作成します。\nvelkscn.dat creating.\n"), std::string::npos);
    EXPECT_NE(run.out.find("1.txtを処理しています。"), std::string::npos);
    // Without a terminal on its input it waits for no key and asks for none.
    EXPECT_NE(run.out.find("完了しました。\n"), std::string::npos);
    EXPECT_EQ(run.out.find("何かキーを押してください"), std::string::npos);

    EXPECT_EQ(packedScenario(scratch.path()), looseScenario(scratch.path()) + "\n");
    const auto raw = readFile(scratch.path() / "velkscn.dat");
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw[0], '*' ^ kScenarioKey);
    // The empty 1.txt is one LF, between the others.
    EXPECT_NE(packedScenario(scratch.path()).find("@\n\n\n" + platform::sj("終わり")), std::string::npos);
}

TEST(Velkpack, Utf8FilesArePackedAsCp932) {
    // The yen sign and the overline are packed as the full-width ￥ and ￣
    // that the engine reads them as.
    const std::string utf8 = "*define\r\ngame\r\n*start\r\nこんにちは～、世界¥‾@\r\n";
    ScratchFolder cp932;
    writeText(cp932.path() / "0.txt", platform::sj("*define\r\ngame\r\n*start\r\nこんにちは～、世界￥￣@\r\n"));
    ASSERT_EQ(runTool(kVelkpack, quoted(cp932.path().string())).exitCode, 0);
    // With a byte-order mark, or every file by the option.
    ScratchFolder marked;
    writeText(marked.path() / "0.txt", "\xEF\xBB\xBF" + utf8);
    ASSERT_EQ(runTool(kVelkpack, quoted(marked.path().string())).exitCode, 0);
    ScratchFolder plain;
    writeText(plain.path() / "0.txt", utf8);
    ASSERT_EQ(runTool(kVelkpack, "--scenario-encoding utf-8 " + quoted(plain.path().string())).exitCode, 0);
    EXPECT_EQ(readFile(marked.path() / "velkscn.dat"), readFile(cp932.path() / "velkscn.dat"));
    EXPECT_EQ(readFile(plain.path() / "velkscn.dat"), readFile(cp932.path() / "velkscn.dat"));

    ScratchFolder bad;
    writeText(bad.path() / "0.txt", "\xEF\xBB\xBF*define\ngame\n*start\n笑顔😀@\n");
    const auto run = runTool(kVelkpack, quoted(bad.path().string()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("0.txtの4行目の文字U+1F600はシフトJISで表せません。"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(bad.path() / "velkscn.dat"));
}

TEST(Velkpack, TheFirstMissingNumberEndsTheInput) {
    ScratchFolder scratch;
    writeText(scratch.path() / "0.txt", "zero");
    writeText(scratch.path() / "1.txt", "one");
    writeText(scratch.path() / "3.txt", "three");
    // Sorted as text, 10 would come before 3; the expected messages need numeric order and a match
    // that ignores the extension's case.
    writeText(scratch.path() / "10.TXT", "ten");
    writeText(scratch.path() / "03.txt", "never looked for");
    const auto gap = runTool(kVelkpack, quoted(scratch.path().string()));
    ASSERT_EQ(gap.exitCode, 0) << gap.err;
    // One LF after each of the two packed files, then the final one.
    EXPECT_EQ(packedScenario(scratch.path()), "zero\none\n\n");
    // The files past the gap are named, in the order of their numbers.
    EXPECT_EQ(gap.err, "3.txtは2.txtがないため含まれません。\n10.TXTは2.txtがないため含まれません。\n");

    // No 0.txt: an empty packed file, which loads as one empty line.
    fs::remove(scratch.path() / "0.txt");
    const auto none = runTool(kVelkpack, quoted(scratch.path().string()));
    ASSERT_EQ(none.exitCode, 0);
    EXPECT_TRUE(readFile(scratch.path() / "velkscn.dat").empty());
    EXPECT_NE(none.err.find("0.txtがありません。velkscn.datは空のシナリオになります。\n1.txtは0.txtがないため含まれません。"),
              std::string::npos)
        << none.err;
}

TEST(Velkpack, FailuresAreReportedAndNothingIsLeftBehind) {
    ScratchFolder scratch;
    writeText(scratch.path() / "0.txt", "zero");
    fs::create_directory(scratch.path() / "velkscn.dat");  // cannot be replaced by a file
    const auto run = runTool(kVelkpack, quoted(scratch.path().string()));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("velkscn.datを書き込めませんでした。"), std::string::npos);
    EXPECT_EQ(run.out.find("完了しました。"), std::string::npos);
    // Nothing of the writing is left beside what was there.
    EXPECT_EQ(velk::testing::namesIn(scratch.path()), (std::vector<std::string>{"0.txt", "velkscn.dat"}));

    const auto missing = runTool(kVelkpack, quoted((scratch.path() / "none").string()));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(runTool(kVelkpack, "--help").exitCode, 0);
    // A wrong argument count exits with 2, apart from the 1 given for text that cannot be
    // converted.
    EXPECT_EQ(runTool(kVelkpack, "a b").exitCode, 2);
}

}  // namespace
}  // namespace velk::archive
