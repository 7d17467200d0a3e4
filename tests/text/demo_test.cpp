// SPDX-License-Identifier: MIT
// The sample game, played through by its own autoplay script: the title
// screen's buttons, the gallery paged by the wheel, the text log and the
// story to its end.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/text/text_support.h"
#include "tests/support/read_file.h"

using namespace velk::testing;

namespace {

TEST(Demo, TheAutoplayScriptPlaysTheSampleGameToItsEnd) {
    // A copy: the game folder receives the player's files.
    const std::filesystem::path source = VELK_EXAMPLES_DIR;
    const std::filesystem::path copy = caseRoot() / "demo-game";
    std::filesystem::remove_all(copy);
    std::filesystem::create_directories(copy);
    std::filesystem::copy(source / "demo", copy, std::filesystem::copy_options::recursive);

    ScenarioCase c;
    c.name = "demo";
    c.gameDir = copy;
    c.input = readFileString(source / "demo-autoplay.txt");
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    // Gallery (button 2), one page on with the wheel, back with a right
    // click, then the game (button 1).
    EXPECT_EQ(r.traceLines("button "),
              (std::vector<std::string>{"button 2", "button -3", "button -1", "button 1"}));
    EXPECT_EQ(r.traceLines("lookback"), (std::vector<std::string>{"lookback 1", "lookback end"}));
    EXPECT_TRUE(r.traced("text 【おわり】\\")) << r.stderrText;
    for (const char* shot : {"demo-title", "demo-gallery", "demo-lookback", "demo-end"})
        EXPECT_TRUE(std::filesystem::exists(r.screenshotDir / (std::string(shot) + ".bmp"))) << shot;
}

}  // namespace
