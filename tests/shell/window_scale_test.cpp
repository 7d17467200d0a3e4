// SPDX-License-Identifier: MIT
// The window's scale in a headless run: the menu's choice is kept in
// window.txt and read at the next start; --scale and --smooth change nothing
// that a headless run shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"
#include "tests/support/read_file.h"

using namespace velk::testing;
namespace fs = std::filesystem;

namespace {

std::string firstBar(const ScenarioResult& r) {
    std::vector<std::string> bars = r.traceLines("bar ");
    return bars.empty() ? std::string() : bars.front();
}

TEST(WindowScale, TheMenusChoiceIsKeptForTheNextRun) {
    ScenarioResult first = runScenario(game("scale", "一@\n二@\n", "menu 40103\nmenu 40106\nclick\n"));
    ASSERT_EQ(first.exitStatus, 0) << first.stderrText;
    // No choice made yet: the window's own scale (1x headless) carries the mark.
    EXPECT_NE(firstBar(first).find("等倍:40101* 2倍:40102 3倍:40103 画面に合わせる:40104 画面いっぱい:40107 - くっきり:40105* なめらか:40106"),
              std::string::npos)
        << firstBar(first);
    EXPECT_TRUE(first.traced("scale 3 1 sharp"));
    EXPECT_TRUE(first.traced("scale 3 1 smooth"));
    EXPECT_EQ(readFileString(first.gameDir / "window.txt"), "scale 3\nsmooth 1\n");

    ScenarioCase again;
    again.name = "scale-again";
    again.gameDir = first.gameDir;
    again.input = "click\n";
    ScenarioResult second = runScenario(again);
    ASSERT_EQ(second.exitStatus, 0) << second.stderrText;
    EXPECT_NE(firstBar(second).find("等倍:40101 2倍:40102 3倍:40103* 画面に合わせる:40104 画面いっぱい:40107 - くっきり:40105 なめらか:40106*"),
              std::string::npos)
        << firstBar(second);
    EXPECT_TRUE(second.traceLines("scale ").empty());
}

TEST(WindowScale, TheCommandLineOverrulesTheFileForOneRunAndDrawsNothingDifferently) {
    ScenarioCase plain = game("scale-plain", "bg #3366cc,1\n吾輩は猫である。@\n二@\n", "screenshot shot\nclick\n");
    plain.files["window.txt"] = "scale 2\nsmooth 0\n";
    ScenarioResult base = runScenario(plain);
    ASSERT_EQ(base.exitStatus, 0) << base.stderrText;
    EXPECT_NE(firstBar(base).find("2倍:40102*"), std::string::npos) << firstBar(base);

    ScenarioCase scaled = plain;
    scaled.name = "scale-fit";
    scaled.extraArgs = {"--scale", "fit", "--smooth"};
    ScenarioResult r = runScenario(scaled);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_NE(firstBar(r).find("画面に合わせる:40104* 画面いっぱい:40107 - くっきり:40105 なめらか:40106*"), std::string::npos)
        << firstBar(r);
    // The game's picture and its screenshot are those of a run without.
    const std::string picture = readFileString(base.screenshotDir / "shot.bmp");
    ASSERT_GT(picture.size(), 640u * 480u * 3u);
    EXPECT_EQ(readFileString(r.screenshotDir / "shot.bmp"), picture);
    // Given on the command line, the choice is not written over the player's.
    EXPECT_EQ(readFileString(r.gameDir / "window.txt"), "scale 2\nsmooth 0\n");
}

// Filling the desktop at any scale is a choice of its own beside fit (the
// largest whole scale): chosen, kept and given on the command line alike.
TEST(WindowScale, FillingTheDesktopIsAChoiceOfItsOwn) {
    ScenarioResult first = runScenario(game("scale-fill", "一@\n二@\n", "menu 40107\nclick\n"));
    ASSERT_EQ(first.exitStatus, 0) << first.stderrText;
    EXPECT_TRUE(first.traced("scale fill 1 sharp"));
    EXPECT_EQ(readFileString(first.gameDir / "window.txt"), "scale fill\nsmooth 0\n");
    ScenarioCase again;
    again.name = "scale-fill-again";
    again.gameDir = first.gameDir;
    again.input = "click\n";
    ScenarioResult second = runScenario(again);
    ASSERT_EQ(second.exitStatus, 0) << second.stderrText;
    EXPECT_NE(firstBar(second).find("3倍:40103 画面に合わせる:40104 画面いっぱい:40107* - くっきり:40105*"), std::string::npos)
        << firstBar(second);

    ScenarioCase fit = game("scale-fill-line", "一@\n二@\n", "click\n");
    fit.files["window.txt"] = "scale fill\nsmooth 0\n";
    fit.extraArgs = {"--scale", "fit"};
    ScenarioResult r = runScenario(fit);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_NE(firstBar(r).find("画面に合わせる:40104* 画面いっぱい:40107 -"), std::string::npos) << firstBar(r);
    ScenarioCase fill = game("scale-fill-line2", "一@\n二@\n", "click\n");
    fill.files["window.txt"] = "scale 2\nsmooth 1\n";
    fill.extraArgs = {"--scale", "fill"};
    r = runScenario(fill);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_NE(firstBar(r).find("2倍:40102 3倍:40103 画面に合わせる:40104 画面いっぱい:40107* - くっきり:40105 なめらか:40106*"),
              std::string::npos)
        << firstBar(r);
}

TEST(WindowScale, AScaleTheWindowDoesNotKnowIsABadCommandLine) {
    for (const char* bad : {"4", "0", "auto", "2x", "Fill", "full"}) {
        ScenarioCase c = game("scale-bad", "一@\n", "click\n");
        c.extraArgs = {"--scale", bad};
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, 2) << bad;
        EXPECT_NE(r.stderrText.find("--scale is 1, 2, 3, fit or fill"), std::string::npos) << r.stderrText;
    }
}

}  // namespace
