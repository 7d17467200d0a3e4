// SPDX-License-Identifier: MIT
// The engine's window under a window manager, whose frame (title bar and
// borders) is known only once the window is on the desktop: on a 1280x1024
// display the whole framed window must stay on it, at the largest scale
// that leaves it room.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/window/engine_window_fixture.h"

namespace velk::windowtest {
namespace {

constexpr int DesktopWidth = 1280;
constexpr int DesktopHeight = 1024;

// The client area on the desktop and the frame round it.
struct FramedBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

class FramedWindowTest : public EngineWindowTest {
protected:
    // The engine's window once its frame is known and it has kept still for
    // half a second (the engine may correct its first placement).
    std::optional<FramedBox> settledWindow() {
        std::optional<FramedBox> last;
        int still = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end && still < 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            auto now = framedWindow();
            const bool same = now && last && now->x == last->x && now->y == last->y && now->width == last->width &&
                              now->height == last->height && now->top == last->top;
            still = same ? still + 1 : 0;
            last = now;
        }
        return still >= 10 ? last : std::nullopt;
    }

    std::optional<FramedBox> framedWindow() {
        std::istringstream ids(output("xdotool search --onlyvisible --pid " + std::to_string(engine.pid())));
        std::string id;
        if (!(ids >> id)) return std::nullopt;
        FramedBox b;
        std::istringstream geometry(output("xdotool getwindowgeometry --shell " + id));
        for (std::string line; std::getline(geometry, line);) {
            auto value = [&](const char* key) { return std::stoi(line.substr(std::string(key).size())); };
            if (line.rfind("X=", 0) == 0) b.x = value("X=");
            if (line.rfind("Y=", 0) == 0) b.y = value("Y=");
            if (line.rfind("WIDTH=", 0) == 0) b.width = value("WIDTH=");
            if (line.rfind("HEIGHT=", 0) == 0) b.height = value("HEIGHT=");
        }
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        std::string extents = output("xprop -id " + id + " _NET_FRAME_EXTENTS");
        const auto eq = extents.find('=');
        if (eq == std::string::npos || b.width <= 0) return std::nullopt;
        std::istringstream in(extents.substr(eq + 1));
        char comma = 0;
        if (!(in >> b.left >> comma >> b.right >> comma >> b.top >> comma >> b.bottom)) return std::nullopt;
        return b;
    }
};

TEST_F(FramedWindowTest, TheFramedWindowStaysOnTheDesktopAtTheLargestScaleThatFits) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool limited;  // the scale asked for does not fit: said in one line
    } cases[] = {
        {"no choice", {}, false},
        {"3x asked", {"--scale", "3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extraArgs = c.args;
        start("wait 60000\n");
        ASSERT_TRUE(traced("wait click"));
        const auto w = settledWindow();
        ASSERT_TRUE(w.has_value()) << "the window has no frame, or never keeps still";
        ASSERT_GT(w->top, 0) << "a frame round the window";
        EXPECT_EQ(w->width % 640, 0);
        const int scale = w->width / 640;
        // The frame, the bar and the picture at the next scale do not fit
        // (here 2x with its side borders is wider than the desktop).
        const int bar = w->height - 480 * scale;
        EXPECT_TRUE(w->left + w->right + 640 * (scale + 1) > DesktopWidth ||
                    w->top + w->bottom + bar + 480 * (scale + 1) > DesktopHeight);
        EXPECT_GE(w->x - w->left, 0);
        EXPECT_GE(w->y - w->top, 0);
        EXPECT_LE(w->x + w->width + w->right, DesktopWidth);
        EXPECT_LE(w->y + w->height + w->bottom, DesktopHeight);
        const std::string said = readFileString(dir / "output.txt");
        // Once, with the scale the window took.
        const std::string limit = "3x does not fit the desktop; the window is at " + std::to_string(scale) + "x\n";
        EXPECT_EQ(said.find("does not fit") != std::string::npos, c.limited) << said;
        if (c.limited) {
            EXPECT_NE(said.find(limit), std::string::npos) << said;
            EXPECT_EQ(said.find("does not fit"), said.rfind("does not fit")) << said;
        }
        engine.stop();
    }
}

}  // namespace
}  // namespace velk::windowtest
