// SPDX-License-Identifier: MIT
// The engine's clock, sleep, message pump, presentation and orderly end.
#include "engine/core/engine.h"

#include <algorithm>
#include <cstdint>
#include <chrono>

#include "engine/core/menu_bar.h"
#include "engine/core/trace.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "engine/core/player_input.h"

namespace velk::shell {

namespace {

// The wall clock is read only every this many checks: reading it costs far
// more than a statement, and 4096 statements take well under a millisecond.
constexpr std::uint32_t kWallCheckInterval = 4096;
// A sleep is cut into slices of at most 20 ms: a fifth of the sound device's
// 100 ms lead.
constexpr std::uint32_t kSleepSliceMs = 20;

// Wall-clock guard for --max-time: a scenario that loops without ever
// waiting does not move the virtual clock, so real time ends it too.
void checkTimeLimit(Engine& e) {
    checkEndRequest(e);
    const std::uint32_t limit = e.shell.options.maxTimeMs;
    if (limit == 0) return;
    if (ticks(e) >= limit) shutdownEngine(e, kExitTimeLimit);
    if (++e.shell.wallCheckCounter % kWallCheckInterval != 0) return;
    auto elapsed = std::chrono::steady_clock::now() - e.shell.options.wallStart;
    if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() >= limit)
        shutdownEngine(e, kExitTimeLimit);
}

}  // namespace

void checkEndRequest(Engine& e) {
    // Once: the end itself may look at the messages again.
    if (!e.shell.endSignals || e.shell.endSignalTaken != 0) return;
    const int signal = e.shell.endSignals->requested();
    if (signal == 0) return;
    e.shell.endSignalTaken = signal;
    trace(e, "signal", platform::endSignalName(signal));
    endGame(e);
}



void setScreenSize(Engine& e, int width, int height) {
    e.shell.screenWidth = width;
    e.shell.screenHeight = height;
    if (e.backend && !e.shell.fullScreen) e.backend->setClientSize(width, height);
    // Fit and the default scale depend on the picture's size.
    applyWindowScale(e);
}

const std::filesystem::path& temporaryFolder(const Engine& e) { return e.shell.tempFolder.path(); }

std::uint32_t ticks(Engine& e) { return e.backend->ticks(); }

void sleepMs(Engine& e, std::uint32_t ms) { sleepSince(e, ticks(e), ms); }

void sleepSince(Engine& e, std::uint32_t start, std::uint32_t ms) {
    script::stopIfChecking(e);
    // The sound is mixed between slices of a long sleep, so that a window's
    // device never runs dry while the engine sleeps.
    // The time limit and a request to end are looked at every slice too: a
    // sleep of any length ends with them.
    // Each slice sleeps what is left to the end, so the work between slices
    // does not lengthen the sleep (on a virtual clock, which that work does
    // not move, the slices are the same).
    std::uint32_t left = msUntil(ticks(e), start, ms);
    do {
        const std::uint32_t slice = std::min(left, kSleepSliceMs);
        if (slice > 0) {
            e.backend->sleep(slice);
            e.up.advanceSound(e);
        }
        checkTimeLimit(e);
        left = msUntil(ticks(e), start, ms);
    } while (left > 0);
}

void waitingForPlayer(Engine& e, platform::PlayerWait kind) {
    script::stopIfChecking(e);
    e.backend->waitingForPlayer(kind);
}

bool askYesNo(Engine& e, const char* textUtf8, const char* titleUtf8) {
    waitingForPlayer(e, platform::PlayerWait::Confirm);
    trace(e, "wait", "confirm");
    const platform::BoxAnswer answer = e.backend->messageBox(platform::sj(titleUtf8), platform::sj(textUtf8),
                                                             platform::BoxKind::Question, platform::BoxButtons::YesNo);
    trace(e, "answer", answer == platform::BoxAnswer::Yes ? "yes" : "no");
    return answer == platform::BoxAnswer::Yes;
}

void showNotice(Engine& e, const char* textUtf8) {
    trace(e, "notice", textUtf8);
    e.backend->showNotice(platform::sj(textUtf8));
}

void present(Engine& e, const picture::Surface& picture) {
    script::stopIfChecking(e);
    e.screen.windowSurfaceShown = &picture == &e.screen.windowSurface;
    e.backend->present(picture.view());
}

void presentChanged(Engine& e, const picture::Surface& picture, const graphics::Rect& changed) {
    script::stopIfChecking(e);
    e.screen.windowSurfaceShown = &picture == &e.screen.windowSurface;
    e.backend->presentChanged(picture.view(), {changed.left, changed.top, changed.right - changed.left + 1,
                                               changed.bottom - changed.top + 1});
}

bool pumpMessages(Engine& e) {
    script::stopIfChecking(e);
    checkTimeLimit(e);
    e.up.advanceSound(e);
    auto m = e.backend->takeMessage();
    if (!m) return false;
    e.up.windowProcedure(e, *m);
    return true;
}

std::uint32_t msUntil(std::uint32_t now, std::uint32_t start, std::int64_t afterMs) {
    const std::int64_t left = afterMs - std::int64_t{now - start};
    return left <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(left, UINT32_MAX));
}

bool pumpMessages(Engine& e, std::uint32_t idleMs) {
    script::stopIfChecking(e);
    checkTimeLimit(e);
    e.up.advanceSound(e);
    // The sound is mixed at least once a sleep slice, as in sleepMs.
    auto m = e.backend->waitMessage(std::min(idleMs, kSleepSliceMs));
    if (!m) {
        e.up.idleWork(e);
        return false;
    }
    e.up.windowProcedure(e, *m);
    return true;
}



void startScenario(Engine& e) { e.up.restartScenario(e); }

void shutdownEngine(Engine& e, int status) {
    // `end` in checking mode: nothing is written, the walk goes on.
    script::stopIfChecking(e);
    e.backend->stopTimer(kSoundTimerId);
    e.up.closeModules(e);
    e.shell.tempFolder.remove();
    trace(e, "exit", std::to_string(status));
    throw EngineExit{status};
}

void endGame(Engine& e) {
    input::stopAllModes(e);
    // Where the player was, for the next start to continue from.
    if (e.up.keepContinueSave) e.up.keepContinueSave(e);
    e.shell.instanceLock.release();
    shutdownEngine(e, kExitOk);
}

}  // namespace velk::shell
