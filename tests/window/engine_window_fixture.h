// SPDX-License-Identifier: MIT
#pragma once
// The engine program started on the virtual display with a game of its own
// folder, its trace and its screenshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <fstream>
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

    fs::path dir;
    EngineProcess engine;
    std::vector<std::string> extraArgs;  // before the game folder, for the next start
};

}  // namespace velk::windowtest
