// The boot and run cycles, the message pump and the orderly end.
#include "engine/shell/engine.h"

#include <algorithm>
#include <cstdint>
#include <chrono>

#include "engine/graphics/graphics.h"
#include "engine/resources/menu_resource.h"
#include "engine/script/archive_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/labels.h"
#include "engine/script/scenario_file.h"
#include "engine/script/variables.h"
#include "engine/shell/error_report.h"
#include "engine/shell/trace.h"
#include "engine/shell/window_proc.h"
#include "engine/text/text_module.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk {

std::unique_ptr<Engine> makeEngine(platform::Backend* backend) {
    auto e = std::make_unique<Engine>();
    e->backend = backend;
    return e;
}

}  // namespace velk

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

void resetBoot(Engine& e) {
    script::resetScriptBoot(e);
    graphics::resetGraphicsBoot(e);
    text::resetTextBoot(e);
    sound::resetSoundBoot(e);
    video::resetVideoBoot(e);
    save::resetSaveBoot(e);
    e.input.pending = {};
    e.shell.menuCustomisation = {};
}

void resetRun(Engine& e) {
    e.files.invalidate();  // a run meets the game folder as it is now
    e.script.rightClickRestartRequest = false;
    e.input.pending.restartRequest = false;
    script::clearCallStack(e);
    graphics::resetGraphicsRun(e);
    text::resetTextRun(e);
    sound::resetSoundRun(e);
    video::resetVideoRun(e);
    save::resetSaveRun(e);
    script::clearLocalVariables(e);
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

void sleepMs(Engine& e, std::uint32_t ms) {
    script::stopIfChecking(e);
    // The sound is mixed between slices of a long sleep, so that a window's
    // device never runs dry while the engine sleeps.
    while (ms > 0) {
        const std::uint32_t slice = std::min(ms, kSleepSliceMs);
        e.backend->sleep(slice);
        ms -= slice;
        sound::advanceSound(e);
    }
    checkTimeLimit(e);
}

void waitingForPlayer(Engine& e, platform::PlayerWait kind) {
    script::stopIfChecking(e);
    e.backend->waitingForPlayer(kind);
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
    sound::advanceSound(e);
    auto m = e.backend->takeMessage();
    if (!m) return false;
    windowProcedure(e, *m);
    return true;
}

std::uint32_t msUntil(std::uint32_t now, std::uint32_t start, std::int64_t afterMs) {
    const std::int64_t left = afterMs - std::int64_t{now - start};
    return left <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(left, UINT32_MAX));
}

bool pumpMessages(Engine& e, std::uint32_t idleMs) {
    script::stopIfChecking(e);
    checkTimeLimit(e);
    sound::advanceSound(e);
    // The sound is mixed at least once a sleep slice, as in sleepMs.
    auto m = e.backend->waitMessage(std::min(idleMs, kSleepSliceMs));
    if (!m) return false;
    windowProcedure(e, *m);
    return true;
}

void startScenario(Engine& e) {
    script::stopIfChecking(e);
    for (picture::Surface* s : {&e.screen.screenSurface, &e.screen.windowSurface, &e.screen.backgroundSurface,
                                &e.screen.workSurface})
        s->fill(0x000000);
    present(e, e.screen.windowSurface);
    resetRun(e);
    script::findLabel(e, "start");
}

void runEngine(Engine& e) {
    script::connectArchives(e);
    readConfig(e);
    e.shell.versionLine1 = platform::sj("Velkora " VELKORA_VERSION);
    e.shell.versionLine2 = platform::sj("プログラム制作 Velkora 開発チーム");
    e.shell.debug.debugMode = e.files.exists("probe.582");

    for (;;) {
        resetBoot(e);
        // Headless runs are reproducible: the same seed every time (or the
        // input script's).
        script::seedRandom(e, e.backend->randomSeed());

        script::allocateScriptBuffer(e);
        script::loadScenario(e);

        graphics::createScreenSurfaces(e, e.shell.screenWidth, e.shell.screenHeight);
        graphics::layoutScene(e);

        setMenuChecked(e, resources::kMenuDefaultFont, true);
        fillFontMenu(e);
        refreshMenuBar(e);

        script::buildLabelTable(e);
        save::readGlobals(e);
        trace(e, "boot", "");
        script::runInterpreter(e, true);
        save::readLogs(e);
        save::readEnvData(e);

        present(e, e.screen.windowSurface);
        sleepMs(e, 500);
        e.backend->startTimer(1, 100);

        do {
            startScenario(e);
            sleepMs(e, 5);
            trace(e, "run", "");
            script::runInterpreter(e, false);
        } while (!e.script.bootCycleRequested);
        script::freeScriptBuffer(e);
    }
}

void shutdownEngine(Engine& e, int status) {
    // `end` in checking mode: nothing is written, the walk goes on.
    script::stopIfChecking(e);
    e.backend->stopTimer(1);
    save::writeSystemFiles(e);
    sound::shutdownSound(e);
    e.shell.tempFolder.remove();
    trace(e, "exit", std::to_string(status));
    throw EngineExit{status};
}

}  // namespace velk::shell
