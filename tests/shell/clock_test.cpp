// SPDX-License-Identifier: MIT
// The engine's clock in-process: a sleep lasts its length, whatever the work
// between its slices costs.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "tests/support/engine_fixture.h"

namespace velk::testing {
namespace {

using ClockTest = EngineFixture;

// A step of the sound that takes `Ms` on the clock.
template <std::uint32_t Ms>
void costlySound(Engine& e) {
    e.backend->sleep(Ms);
}

// The start-up's pause must cost its half second, not that plus the mixing
// done between its slices: here the mixing takes time on the clock as a
// window's real clock would see it.
TEST_F(ClockTest, ASleepLastsItsLengthWhateverItsSlicesCost) {
    struct Case {
        std::uint32_t ms;
        std::uint32_t workMs;  // what each step of the sound costs
        void (*sound)(Engine&);
    };
    const Case cases[] = {{500, 0, costlySound<0>},  {500, 1, costlySound<1>}, {500, 3, costlySound<3>},
                          {500, 19, costlySound<19>}, {500, 25, costlySound<25>}, {5, 3, costlySound<3>},
                          {20, 3, costlySound<3>},   {21, 3, costlySound<3>},   {45, 7, costlySound<7>},
                          {0, 3, costlySound<3>}};
    for (const Case& c : cases) {
        const std::uint32_t work = c.workMs;
        e.up.advanceSound = c.sound;
        const std::uint32_t start = shell::ticks(e);
        shell::sleepMs(e, c.ms);
        const std::uint32_t passed = shell::ticks(e) - start;
        EXPECT_GE(passed, c.ms) << c.ms << " ms, " << work << " ms of work";
        // At most the step of the sound after its last slice runs over.
        EXPECT_LE(passed, c.ms + (c.ms > 0 ? work : 0)) << c.ms << " ms, " << work << " ms of work";
    }
}

// A sleep since an earlier time sleeps only the rest; once that time is
// past, not at all, and the time limit is still looked at.
TEST_F(ClockTest, ASleepSinceAnEarlierTimeSleepsTheRest) {
    struct Case {
        std::uint32_t before;  // passed since the start when the sleep begins
        std::uint32_t ms;
        std::uint32_t slept;
    };
    const Case cases[] = {{0, 500, 500}, {8, 500, 492}, {499, 500, 1}, {500, 500, 0}, {900, 500, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        const std::uint32_t start = shell::ticks(e);
        e.backend->sleep(c.before);
        const std::uint32_t begun = shell::ticks(e);
        shell::sleepSince(e, start, c.ms);
        EXPECT_EQ(shell::ticks(e) - begun, c.slept) << c.before << " ms before, " << c.ms << " ms";
    }
    e.shell.options.maxTimeMs = shell::ticks(e);
    try {
        shell::sleepSince(e, 0, 0);
        ADD_FAILURE() << "the time limit was not looked at";
    } catch (const shell::EngineExit& exit) {
        EXPECT_EQ(exit.status, shell::kExitTimeLimit);
    }
}

}  // namespace
}  // namespace velk::testing
