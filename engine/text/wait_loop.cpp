// SPDX-License-Identifier: MIT
// The passes, timers and key holds that the waits for the player share.
#include "engine/text/wait_loop.h"

#include <cstdint>

#include "engine/core/engine.h"
#include "engine/core/player_input.h"

namespace velk::text {

namespace {

// Held keys are looked at once a millisecond: far finer than a key's
// bounce, and each look costs a pump.
constexpr std::uint32_t kKeyPollMs = 1;

}  // namespace

WaitPass waitPass(Engine& e, platform::PlayerWait kind) {
    shell::waitingForPlayer(e, kind);
    shell::sleepMs(e, 0);
    WaitPass p;
    p.dispatched = shell::pumpMessages(e);
    p.message = e.shell.messageId;
    return p;
}

WaitPass waitPass(Engine& e, platform::PlayerWait kind, std::uint32_t idleMs) {
    shell::waitingForPlayer(e, kind);
    shell::sleepMs(e, 0);
    WaitPass p;
    p.dispatched = shell::pumpMessages(e, idleMs);
    p.message = e.shell.messageId;
    return p;
}

void SystemFilesTimer::poll(Engine& e, std::uint32_t now) {
    if (written_ || now - start_ <= kAfterMs) return;
    written_ = true;
    e.up.writeSystemFiles(e);
}

std::uint32_t SystemFilesTimer::idle(std::uint32_t now) const {
    return written_ ? UINT32_MAX : shell::msUntil(now, start_, std::int64_t{kAfterMs} + 1);
}

void SystemFilesTimer::finish(Engine& e) {
    written_ = true;
    e.up.writeSystemFiles(e);
}

std::int64_t autoModeDelayMs(const Engine& e) {
    const std::int64_t delay = e.text.waits.autoModeDelay;
    return delay >= 0 ? delay : std::int64_t{e.text.window.charactersInLine} * -delay;
}

void waitForRelease(Engine& e, std::initializer_list<platform::Key> keys) {
    const auto anyHeld = [&] {
        for (platform::Key k : keys)
            if (input::keyHeld(e, k)) return true;
        return false;
    };
    while (anyHeld()) {
        shell::sleepMs(e, kKeyPollMs);
        shell::pumpMessages(e);
    }
}

}  // namespace velk::text
