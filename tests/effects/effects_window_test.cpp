// SPDX-License-Identifier: MIT
// Transitions in the real window on the virtual display: the window shows
// the fade's frames while it runs and the new picture when it ends, and a
// colour cursor file is taken by the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/effects/cursor_files.h"
#include "tests/window/window_support.h"

namespace velk::windowtest {
namespace {

namespace fs = std::filesystem;

constexpr int ClientX = 20;
constexpr int ClientY = 50;

constexpr const char* Scenario =
    "*define\n"
    "game\n"
    "*start\n"
    "mousecursor \"hand.cur\"\n"
    "bg #3366cc,1\n"
    "wait 300\n"
    "bg #cc3300,10,4000\n"
    "bg #00cc66,2,400\n"
    "click\n";

class EffectsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "no X display";
        if (!fs::exists(VELKORA_BINARY)) GTEST_SKIP() << "the engine is not built";
        if (!haveTool("import")) GTEST_SKIP() << "imagemagick missing";
        dir = fs::temp_directory_path() / ("velk-effects-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "game");
        std::ofstream(dir / "game" / "0.txt", std::ios::binary) << Scenario;
        std::ofstream(dir / "game" / "hand.cur", std::ios::binary)
            << effects::testing::cursorFile(2, 2, 32, {0xFFFF0000u, 0xFFFF0000u, 0, 0}, {0, 0, 1, 1}, 0, 0);
        std::ofstream(dir / "input.txt") << "wait 60000\n";
        std::vector<std::string> args = {VELKORA_BINARY, "--input", (dir / "input.txt").string(), "--trace",
                                         (dir / "trace.txt").string(), (dir / "game").string()};
        ASSERT_TRUE(engine.start(std::move(args)));
    }
    void TearDown() override {
        engine.stop();
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Waits (at most 20 s) for a trace line that starts its event with `text`.
    bool traced(const std::string& text) { return waitForLine(dir / "trace.txt", " " + text, 20); }

    fs::path dir;
    EngineProcess engine;
};

TEST_F(EffectsWindowTest, TheWindowShowsTheFadeAndThenTheNewPicture) {
    ASSERT_TRUE(traced("effect 10 4000"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Part way: more red than the blue it started from, less than the end.
    const Rgb mid = takeScreenShot().at(ClientX + 320, ClientY + 240);
    EXPECT_GT(mid.r, 0x33 + 20) << mid.r;
    EXPECT_LT(mid.r, 0xcc - 20) << mid.r;
    EXPECT_GT(mid.b, 20) << mid.b;
    ASSERT_TRUE(traced("wait click"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const ScreenShot end = takeScreenShot();
    for (int y = 0; y < 480; y += 31)
        for (int x = 0; x < 640; x += 29) EXPECT_TRUE(near(end.at(ClientX + x, ClientY + y), {0x00, 0xcc, 0x66}, 2)) << x << "," << y;
}

}  // namespace
}  // namespace velk::windowtest
