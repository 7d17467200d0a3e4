// SPDX-License-Identifier: MIT
#pragma once
// The engine program started on the virtual display with a game of its own
// folder, its trace and its screenshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "tests/support/read_file.h"
#include "tests/window/window_support.h"

namespace velk::windowtest {

namespace fs = std::filesystem;
using velk::testing::readFileString;

constexpr int ClientX = 20;
constexpr int ClientY = 50;

// A blue background, then click waits that last until the test ends.
constexpr const char* Scenario =
    "*define\n"
    "game\n"
    "*start\n"
    "bg #3366cc,1\n"
    "@\n"
    "@\n"
    "@\n";

// A 24-bit bottom-up BMP as the engine writes its screenshots.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::string bytes;
    Rgb at(int x, int y) const {
        auto u32 = [&](std::size_t o) {
            return static_cast<int>(static_cast<unsigned char>(bytes[o]) | static_cast<unsigned char>(bytes[o + 1]) << 8 |
                                    static_cast<unsigned char>(bytes[o + 2]) << 16);
        };
        std::size_t offset = static_cast<std::size_t>(u32(10));
        std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
        std::size_t i = offset + static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
        if (i + 2 >= bytes.size()) return {-1, -1, -1};
        auto b = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(bytes[k])); };
        return {b(i + 2), b(i + 1), b(i)};
    }
};

inline std::optional<Bitmap> readBitmap(const fs::path& p) {
    Bitmap bmp;
    bmp.bytes = readFileString(p);
    if (bmp.bytes.size() < 54 || bmp.bytes.compare(0, 2, "BM") != 0) return std::nullopt;
    auto s32 = [&](std::size_t o) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bmp.bytes[o + static_cast<std::size_t>(k)]);
        return static_cast<std::int32_t>(v);
    };
    bmp.width = s32(18);
    bmp.height = s32(22);
    if (bmp.width <= 0 || bmp.height <= 0 || s32(28) >> 16 != 0 || (s32(28) & 0xFFFF) != 24) return std::nullopt;
    return bmp;
}

// The engine's window as X places it: without a window manager on the
// virtual display the window is exactly the client area (bar and picture).
struct WindowBox {
    std::string id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class EngineWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "no X display";
        if (!fs::exists(VELKORA_BINARY)) GTEST_SKIP() << "the engine is not built";
        if (!haveTool("xdotool") || !haveTool("import")) GTEST_SKIP() << "xdotool or imagemagick missing";
        dir = fs::temp_directory_path() / ("velk-engine-window-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "game");
        writeScenario(Scenario);
        run("xdotool mousemove 1000 700");
    }

    void TearDown() override {
        engine.stop();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Replaces the game's scenario.
    void writeScenario(const std::string& utf8) {
        auto cp932 = platform::utf8ToCp932(utf8);
        ASSERT_TRUE(cp932.has_value());
        std::ofstream(dir / "game" / "0.txt", std::ios::binary | std::ios::trunc) << *cp932;
    }

    // Starts the engine with an input script (it shows the window as a
    // demo: scripted actions and the real player's input both count). Its
    // stdout and stderr go to output.txt.
    void start(const std::string& input, const std::vector<std::string>& env = {}) {
        std::ofstream(dir / "input.txt", std::ios::trunc) << input;
        fs::remove(dir / "trace.txt");
        std::vector<std::string> args = {VELKORA_BINARY,           "--input", (dir / "input.txt").string(),
                                         "--trace",                (dir / "trace.txt").string(),
                                         "--screenshot-dir",       dir.string(),
                                         "--max-time",             "60000"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        args.push_back((dir / "game").string());
        ASSERT_TRUE(engine.start(std::move(args), env, dir / "output.txt"));
    }

    // Starts the engine as a player starts it, without an input script: only
    // the real input counts.
    void startAsPlayer(const std::vector<std::string>& env = {}) {
        fs::remove(dir / "trace.txt");
        std::vector<std::string> args = {VELKORA_BINARY, "--trace", (dir / "trace.txt").string(), "--max-time",
                                         "60000"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        args.push_back((dir / "game").string());
        ASSERT_TRUE(engine.start(std::move(args), env, dir / "output.txt"));
    }

    // Presses and releases each key in turn (xdotool's names), 150 ms apart:
    // time for the window to take each one before the next.
    void pressKeys(const std::vector<const char*>& keys) {
        for (const char* key : keys) {
            run(std::string("xdotool key ") + key);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }

    // Waits (at most 15 s) for a trace line that contains `text`.
    bool traced(const std::string& text) { return waitForLine(dir / "trace.txt", text, 15); }

    void clickClient(int x, int y) {
        run("xdotool mousemove --sync " + std::to_string(ClientX + x) + " " + std::to_string(ClientY + y) + " click 1");
    }

    // The visible window of the running engine (waits up to 15 s).
    std::optional<WindowBox> engineWindow() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            std::istringstream ids(output("xdotool search --onlyvisible --pid " + std::to_string(engine.pid())));
            WindowBox w;
            if (ids >> w.id) {
                std::istringstream geometry(output("xdotool getwindowgeometry --shell " + w.id));
                for (std::string line; std::getline(geometry, line);) {
                    auto value = [&](const char* key) { return std::stoi(line.substr(std::string(key).size())); };
                    if (line.rfind("X=", 0) == 0) w.x = value("X=");
                    if (line.rfind("Y=", 0) == 0) w.y = value("Y=");
                    if (line.rfind("WIDTH=", 0) == 0) w.width = value("WIDTH=");
                    if (line.rfind("HEIGHT=", 0) == 0) w.height = value("HEIGHT=");
                }
                if (w.width > 0) return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // The window once it has the width asked for (a resize takes the X
    // server a moment).
    std::optional<WindowBox> engineWindowOfWidth(int width) {
        std::optional<WindowBox> w;
        for (int i = 0; i < 100; ++i) {
            w = engineWindow();
            if (!w || w->width == width) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return w;
    }

    int traceCount(const std::string& prefix) {
        std::istringstream in(readFileString(dir / "trace.txt"));
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(prefix) != std::string::npos;
        return n;
    }

    // The last trace line that holds `prefix`, once there are `count` of them.
    std::string nthTraced(const std::string& prefix, int count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end && traceCount(prefix) < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::istringstream in(readFileString(dir / "trace.txt"));
        std::string last;
        for (std::string line; std::getline(in, line);)
            if (line.find(prefix) != std::string::npos) last = line.substr(line.find(prefix));
        return last;
    }

    fs::path dir;
    EngineProcess engine;
    std::vector<std::string> extraArgs;  // before the game folder, for the next start
};

}  // namespace velk::windowtest
