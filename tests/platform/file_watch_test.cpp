// SPDX-License-Identifier: MIT
#include "platform/file_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace velk::platform {
namespace {

// Checks which file names count as scenario files and how a watch on a folder turns changes to
// them into one report. The watch tests change real files in a temporary folder but hand poll
// invented times, so none of them has to sleep. A poll that sees a change starts a rest of
// kSettleMs, another change starts it again, and the poll that finds the rest over returns true.
TEST(ScenarioFiles, TheNamesTheLoaderReads) {
    for (const char* name : {"0.txt", "9.txt", "10.txt", "99.txt", "0.TXT", "12.Txt", "velkscn.dat", "VELK_SEC.DAT"})
        EXPECT_TRUE(isScenarioFileName(name)) << name;
    // Numbers are taken without leading zeros: "0.txt" passes, "00.txt" and "07.txt" do not.
    for (const char* name : {"100.txt", "00.txt", "07.txt", "-1.txt", ".txt", "a.txt", "0.txt~", ".0.txt.swp", "0.txt.bak",
                             "config.txt", "save1.dat", "velkscn.dat.tmp", ""})
        EXPECT_FALSE(isScenarioFileName(name)) << name;
}

class ScenarioWatchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.create()); }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text has left its
        // buffer before the next poll.
        std::ofstream(folder_.path() / name, std::ios::binary | std::ios::trunc) << text;
    }
    TempFolder folder_;
};

// The watch knows a change from the look that sees it: the times below are
// those of the looks.
TEST_F(ScenarioWatchTest, AChangeIsToldOnceTheFilesHaveRested) {
    constexpr std::uint32_t rest = ScenarioWatch::kSettleMs;
    ScenarioWatch watch(folder_.path());
    ASSERT_TRUE(watch.active());
    EXPECT_FALSE(watch.poll(0)) << "nothing changed yet";
    write("0.txt", "*define\n");
    // An editor's next steps may still come: not yet.
    EXPECT_FALSE(watch.poll(1000));
    write("1.txt", "*more\n");
    EXPECT_FALSE(watch.poll(1100));
    // This is 99 ms past a rest counted from 1000, so only a restart at 1100 keeps it false.
    EXPECT_FALSE(watch.poll(1100 + rest - 1)) << "the second write starts the rest again";
    EXPECT_TRUE(watch.poll(1100 + rest));
    EXPECT_FALSE(watch.poll(5000)) << "told once";
}

TEST_F(ScenarioWatchTest, ARenameOntoTheFileAndARemovalCountOtherFilesDoNot) {
    constexpr std::uint32_t rest = ScenarioWatch::kSettleMs;
    write("0.txt", "old\n");
    // Made after the first write, which is therefore not told.
    ScenarioWatch watch(folder_.path());
    write("save1.dat", "a save");
    write(".0.txt.swp", "an editor's swap file");
    EXPECT_FALSE(watch.poll(10000));
    // A change wrongly noted at 10000 would be told at this second look.
    EXPECT_FALSE(watch.poll(10000 + rest));
    // As editors save: a new file renamed over the old one.
    write("0.txt.new", "new\n");
    std::filesystem::rename(folder_.path() / "0.txt.new", folder_.path() / "0.txt");
    EXPECT_FALSE(watch.poll(20000));
    EXPECT_TRUE(watch.poll(20000 + rest));
    std::filesystem::remove(folder_.path() / "0.txt");
    EXPECT_FALSE(watch.poll(30000));
    EXPECT_TRUE(watch.poll(30000 + rest));
}

TEST(ScenarioWatch, AFolderThatIsNotThereGivesAWatchThatNeverTells) {
    ScenarioWatch watch("/nonexistent/velkora/game");
    EXPECT_FALSE(watch.active());
    EXPECT_FALSE(watch.poll(100000));
}

}  // namespace
}  // namespace velk::platform
