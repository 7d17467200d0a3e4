// SPDX-License-Identifier: MIT
// The engine program in a real window under headless Wayland compositors,
// started as a player starts it. Under sway (tiling, with an input seat but
// no input devices) every key comes from a new wtype session, and each
// session is a new keyboard with a keyboard map of its own: the window sees
// the keyboard map change at every one. The window fills sway's 1280x800
// output, larger than the 640x480 picture with its bar. Under weston
// without a seat, SDL's video start dies: the program must run headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "tests/support/read_file.h"
#include "tests/window/window_support.h"

namespace velk::windowtest {
namespace {

namespace fs = std::filesystem;
using velk::testing::readFileString;

// sway's output, which the tiled window fills (no frame: see with_wayland.sh).
constexpr int OutputWidth = 1280;
constexpr int OutputHeight = 800;
// The menu bar's height, as on X11.
constexpr int BarHeight = 20;
// Where the 640x480 picture sits: in the middle of what is below the bar.
constexpr int PictureX = (OutputWidth - 640) / 2;                             // 320
constexpr int PictureY = BarHeight + (OutputHeight - BarHeight - 480) / 2;  // 170

// The whole output, as grim reads it.
ScreenShot grimShot() {
    const fs::path file = fs::temp_directory_path() / ("velk-wayland-" + std::to_string(::getpid()) + ".ppm");
    return shotFromPpmCommand("grim -t ppm " + file.string(), file);
}

// The game's background, 0x3366cc, also where the text window darkens it
// (to about 0x1f3c7a): clearly blue, never the black around the picture.
bool gameBlue(Rgb c) { return c.b > 100 && c.b > c.r + 60 && c.b > c.g + 30; }

class WaylandWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland == nullptr || *wayland == '\0') GTEST_SKIP() << "no Wayland compositor";
        if (!fs::exists(VELKORA_BINARY)) GTEST_SKIP() << "the engine is not built";
        dir = fs::temp_directory_path() / ("velk-wayland-window-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "game");
    }
    void TearDown() override {
        engine.stop();
        if (!dir.empty()) fs::remove_all(dir);
    }

    void writeScenario(const std::string& utf8) {
        auto cp932 = platform::utf8ToCp932(utf8);
        ASSERT_TRUE(cp932.has_value());
        std::ofstream(dir / "game" / "0.txt", std::ios::binary | std::ios::trunc) << *cp932;
    }
    // As a player starts it: no input script. No sound device is wanted.
    void startAsPlayer() {
        std::vector<std::string> args = {VELKORA_BINARY, "--trace", (dir / "trace.txt").string(), "--max-time", "60000",
                                         (dir / "game").string()};
        ASSERT_TRUE(engine.start(std::move(args), {"SDL_AUDIODRIVER=dummy"}, dir / "output.txt"));
    }
    bool traced(const std::string& text) { return waitForLine(dir / "trace.txt", text, 15); }
    std::string trace() { return readFileString(dir / "trace.txt"); }

    fs::path dir;
    EngineProcess engine;
};

class WaylandWithSeat : public WaylandWindowTest {
protected:
    // One wtype session, a new keyboard with a new keyboard map: the keys
    // (xkb names) in turn, 150 ms apart, each held 30 ms as a player's
    // finger holds it. The first waits 300 ms for the window to take the new
    // keyboard: a key sent before would be lost to it. The program must
    // outlive the session unless `ends` (the keys end the game).
    void keySession(const std::vector<const char*>& keys, bool ends = false) {
        std::string command = "wtype";
        for (const char* key : keys)
            command += std::string(" -s ") + (command == "wtype" ? "300" : "150") + " -P " + key + " -s 30 -p " + key;
        ASSERT_TRUE(run(command)) << command;
        ++sessions;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (ends) return;
        ASSERT_FALSE(engine.exited().has_value())
            << "the program ended after keyboard map " << sessions << ":\n" << readFileString(dir / "output.txt");
    }
    // A click at a pixel of the output, by a virtual pointer that comes and
    // goes with it.
    void clickAt(int x, int y) {
        ASSERT_TRUE(run(std::string(WAYLAND_POINTER) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(OutputWidth) + " " + std::to_string(OutputHeight) + " click"));
    }
    // Polls the output (at most 15 s) until `wanted` holds for it.
    template <typename Check>
    bool shows(Check wanted) {
        for (int tries = 0; tries < 150; ++tries) {
            if (wanted(grimShot())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    int sessions = 0;
};

// A play through the menu bar, a click wait, a selection and the close
// question, from the keyboard alone: seven keyboards, seven keyboard maps.
TEST_F(WaylandWithSeat, AGamePlaysThroughManyKeyboardMapChanges) {
    writeScenario(
        "*define\ngame\n*start\nbg #3366cc,1\nはじめ@\n"
        "select \"みぎ\",*r,\"ひだり\",*l\n*r\nみぎ@\nend\n*l\nひだり@\nend\n");
    startAsPlayer();
    ASSERT_TRUE(traced("wait click")) << readFileString(dir / "output.txt");
    // The game's picture is on the output.
    EXPECT_TRUE(shows([](const ScreenShot& s) { return gameBlue(s.at(PictureX + 320, PictureY + 240)); }));
    // The bar: 画面 (the second menu), its second item ウィンドウ.
    keySession({"F10", "Right", "Return", "Down", "Return"});
    EXPECT_TRUE(traced("menu 40003")) << trace();
    keySession({"Return"});  // the click wait
    ASSERT_TRUE(traced("wait select")) << trace();
    keySession({"Down", "Down", "Return"});  // the second choice
    ASSERT_TRUE(traced("text ひだり@")) << trace();
    // システム, its last item 終了: the close question, in the window.
    const auto boxShown = [](bool wanted) {
        // The box's face is light (red above 150); the game's blue is dark.
        return [wanted](const ScreenShot& s) { return (s.at(PictureX + 320, PictureY + 235).r > 150) == wanted; };
    };
    keySession({"F10", "Return", "Down", "Return"});
    ASSERT_TRUE(traced("wait confirm")) << trace();
    EXPECT_TRUE(shows(boxShown(true)));
    keySession({"Escape"});
    ASSERT_TRUE(traced("answer no")) << trace();
    EXPECT_TRUE(shows(boxShown(false)));
    keySession({"F10", "Return", "Down", "Return"});
    ASSERT_TRUE(waitForCount(dir / "trace.txt", "wait confirm", 2)) << trace();
    keySession({"Return"}, true);
    ASSERT_TRUE(traced("answer yes")) << trace();
    EXPECT_TRUE(traced("exit 0"));
    std::optional<int> status;
    for (int i = 0; i < 100 && !(status = engine.exited()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(status, 0) << readFileString(dir / "output.txt");
    EXPECT_GE(sessions, 5);
}

// The tiled window is larger than asked for: the picture sits in its middle
// below the bar, which stays at the top, and a click on a choice reaches
// the choice under the pointer.
TEST_F(WaylandWithSeat, ThePictureSitsCentredInTheTiledWindow) {
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\nselect \"みぎ\",*r,\"ひだり\",*l\n*r\nみぎ@\nend\n*l\nひだり@\nend\n");
    startAsPlayer();
    ASSERT_TRUE(traced("wait select")) << readFileString(dir / "output.txt");
    // The picture's corners, and the black just outside them; the bar,
    // light, along the top of the window. Polled: the window takes its
    // tiled size a moment after it first shows.
    struct Point {
        int x, y;
        const char* what;  // blue, black or light
    };
    const Point points[] = {
        {PictureX + 1, PictureY + 470, "blue"},   {PictureX + 638, PictureY + 478, "blue"},
        {PictureX + 600, PictureY + 1, "blue"},   {PictureX + 320, PictureY + 400, "blue"},
        {PictureX - 2, PictureY + 240, "black"},  {PictureX + 641, PictureY + 240, "black"},
        {PictureX + 320, PictureY - 2, "black"},  {PictureX + 320, PictureY + 481, "black"},
        {5, OutputHeight - 5, "black"},           {4, BarHeight / 2, "light"},
        {OutputWidth - 4, BarHeight / 2, "light"},
    };
    std::string wrong;
    const bool centred = shows([&](const ScreenShot& shot) {
        wrong.clear();
        for (const Point& p : points) {
            const Rgb c = shot.at(p.x, p.y);
            const std::string what = p.what;
            const bool right = what == "blue" ? gameBlue(c) : what == "black" ? near(c, {0, 0, 0}) : c.r > 150;
            if (!right)
                wrong += " " + std::to_string(p.x) + "," + std::to_string(p.y) + " is " + std::to_string(c.r) + "/" +
                         std::to_string(c.g) + "/" + std::to_string(c.b) + ", not " + what + ";";
        }
        return wrong.empty();
    });
    EXPECT_TRUE(centred) << wrong;
    // ひだり, the second line of choices, 50 pixels down the picture.
    clickAt(PictureX + 20, PictureY + 50);
    EXPECT_TRUE(traced("click 20 50")) << trace();
    EXPECT_TRUE(traced("text ひだり@")) << trace();
}

class WaylandWithoutSeat : public WaylandWindowTest {};

// No seat: SDL's video start dies on this compositor. The program says so
// in one line and plays headless to the end.
TEST_F(WaylandWithoutSeat, TheGameRunsHeadlessAfterOneLine) {
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\nはじめ@\nend\n");
    startAsPlayer();
    std::optional<int> status;
    for (int i = 0; i < 400 && !(status = engine.exited()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(status.has_value()) << "still running:\n" << readFileString(dir / "output.txt");
    const std::string output = readFileString(dir / "output.txt");
    EXPECT_EQ(*status, 0) << output;
    std::istringstream lines(output);
    int said = 0, other = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("velkora: no window (", 0) == 0 && line.ends_with("); running headless"))
            ++said;
        else if (line.rfind("velkora", 0) == 0)
            ++other;
    }
    EXPECT_EQ(said, 1) << output;
    EXPECT_EQ(other, 0) << output;
    // Headless without an input script, the game runs to its first wait,
    // where the input ends, and ends there.
    EXPECT_TRUE(traced("text はじめ@")) << trace();
    EXPECT_TRUE(traced("exit 0")) << trace();
}

}  // namespace
}  // namespace velk::windowtest
