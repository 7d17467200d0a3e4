// SPDX-License-Identifier: MIT
#pragma once
// The shape every wait for the player shares: one pass of pumping and
// sleeping, the player's files written once a wait has lasted, auto mode's
// delay, and holding on while a key is still down.
#include <cstdint>
#include <initializer_list>

#include "platform/platform.h"

namespace velk {
struct Engine;
}

namespace velk::text {

struct WaitPass {
    bool dispatched = false;  // a message was handled
    platform::MessageKind message = platform::MessageKind::Paint;  // its kind, when it was
    bool is(platform::MessageKind k) const { return dispatched && message == k; }
};

// One pass of a wait: the player may act now (scripted actions arrive only
// then), the clock and the sound move on, and one message is handled if
// there is one; with `idleMs`, the pass sleeps up to that long for it (the
// time until the next thing the wait does on its own).
WaitPass waitPass(Engine& e, platform::PlayerWait kind);
WaitPass waitPass(Engine& e, platform::PlayerWait kind, std::uint32_t idleMs);

// A wait that lasts a second is a player reading: a good moment to write the
// player's files, once.
class SystemFilesTimer {
public:
    explicit SystemFilesTimer(std::uint32_t start) : start_(start) {}
    // Writes the files once they are due.
    void poll(Engine& e, std::uint32_t now);
    // Milliseconds until they are due; UINT32_MAX once written.
    std::uint32_t idle(std::uint32_t now) const;
    // The end of a wait that writes them whether or not the second passed.
    void finish(Engine& e);

private:
    // 1000 ms: long past a click through the text, short enough that a game
    // closed while the player reads has its files.
    static constexpr std::uint32_t kAfterMs = 1000;
    std::uint32_t start_;
    bool written_ = false;
};

// Auto mode's delay for the line shown: the scenario's milliseconds, or, when
// it gave a negative number, that many per character of the line.
std::int64_t autoModeDelayMs(const Engine& e);

// While any of the keys is held, the wait holds on (polling every
// millisecond), so that their press does not reach the next wait.
void waitForRelease(Engine& e, std::initializer_list<platform::Key> keys);

}  // namespace velk::text
