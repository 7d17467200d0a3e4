// SPDX-License-Identifier: MIT
// The pads taken as one: SDL's virtual joysticks in this process, two of
// them at once, their events handed to the window's pad set as the window
// hands them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sdl_gamepad.h"

namespace velk::platform::sdlpad {
namespace {

using Kind = PadChange::Kind;

class PadSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
        pads.emplace();
    }
    void TearDown() override {
        for (SDL_Joystick* j : sticks) SDL_JoystickClose(j);
        pads.reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // A pad plugged in; its index among the virtual ones.
    int plug() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        sticks.push_back(SDL_JoystickOpen(index));
        take();
        return static_cast<int>(sticks.size()) - 1;
    }

    // What the pad set makes of the events SDL has now.
    std::vector<PadChange> take() {
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        std::vector<PadChange> all;
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0)
            if (PadSet::isPadEvent(e))
                for (const PadChange& c : pads->take(e)) all.push_back(c);
        return all;
    }

    std::vector<PadChange> button(int pad, int b, bool down) {
        SDL_JoystickSetVirtualButton(sticks[static_cast<std::size_t>(pad)], b, down ? 1 : 0);
        return take();
    }

    std::optional<PadSet> pads;
    std::vector<SDL_Joystick*> sticks;
};

std::vector<std::pair<Kind, int>> brief(const std::vector<PadChange>& changes) {
    std::vector<std::pair<Kind, int>> v;
    for (const PadChange& c : changes) v.emplace_back(c.kind, c.kind == Kind::Axis ? c.value : c.index);
    return v;
}

TEST_F(PadSetTest, TwoPadsHoldAButtonAsOneAndAPadPulledOutLetsGo) {
    const int first = plug();
    const int second = plug();
    EXPECT_EQ(pads->count(), 2u);
    constexpr int A = SDL_CONTROLLER_BUTTON_A;
    EXPECT_EQ(brief(button(first, A, true)), (std::vector<std::pair<Kind, int>>{{Kind::Down, A}}));
    // Held by both: no second press, and up only when both let go.
    EXPECT_TRUE(button(second, A, true).empty());
    EXPECT_TRUE(button(first, A, false).empty());
    EXPECT_TRUE(pads->held(A));
    EXPECT_EQ(brief(button(second, A, false)), (std::vector<std::pair<Kind, int>>{{Kind::Up, A}}));

    // The stick pushed farthest counts; the pad pulled out lets go of its
    // button and its stick.
    SDL_JoystickSetVirtualAxis(sticks[0], SDL_CONTROLLER_AXIS_LEFTX, 20000);
    EXPECT_EQ(brief(take()), (std::vector<std::pair<Kind, int>>{{Kind::Axis, 20000}}));
    SDL_JoystickSetVirtualAxis(sticks[1], SDL_CONTROLLER_AXIS_LEFTX, -30000);
    EXPECT_EQ(brief(take()), (std::vector<std::pair<Kind, int>>{{Kind::Axis, -30000}}));
    button(second, SDL_CONTROLLER_BUTTON_B, true);
    SDL_JoystickClose(sticks[1]);
    sticks.pop_back();
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
        if (SDL_JoystickIsVirtual(i) == SDL_TRUE) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    const auto left = brief(take());
    EXPECT_NE(std::find(left.begin(), left.end(), std::pair{Kind::Up, int{SDL_CONTROLLER_BUTTON_B}}), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), std::pair{Kind::Axis, 20000}), left.end());
    EXPECT_EQ(pads->count(), 1u);
}

}  // namespace
}  // namespace velk::platform::sdlpad
