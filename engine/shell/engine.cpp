// The boot and run cycles, the message pump and the orderly end.
#include "engine/shell/engine.h"

#include <chrono>

#include "engine/graphics/graphics.h"
#include "engine/graphics/screen_commands.h"
#include "engine/resources/menu_resource.h"
#include "archive/archive.h"
#include "engine/script/archive_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/labels.h"
#include "engine/script/scenario_file.h"
#include "engine/script/variables.h"
#include "engine/shell/error_report.h"
#include "engine/shell/run_state.h"
#include "engine/shell/trace.h"
#include "engine/shell/window_proc.h"
#include "engine/text/text_module.h"
#include "picture/surface.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::shell {

Engine* engine = nullptr;
int screenWidth = 640;
int screenHeight = 480;
RunState runState;

namespace {

// Wall-clock guard for --max-time: a scenario that loops without ever
// waiting does not move the virtual clock, so real time ends it too.
void checkTimeLimit() {
    if (runState.maxTimeMs == 0) return;
    if (ticks() >= runState.maxTimeMs) shutdownEngine(kExitTimeLimit);
    if (++runState.wallCheckCounter % 4096 != 0) return;
    auto elapsed = std::chrono::steady_clock::now() - runState.wallStart;
    if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() >= runState.maxTimeMs)
        shutdownEngine(kExitTimeLimit);
}

void resetEverything() {
    script::bootCycleRequested = false;
    script::resetInterpreter();
    script::resetLabels();
    script::resetVariables();
    graphics::resetImageSettings();
    graphics::resetScene();
    graphics::resetEffectsBoot();
    graphics::resetScreenExtras();
    text::resetTextBoot();
    resetWindowInput();
}

}  // namespace

void setScreenSize(int width, int height) {
    screenWidth = width;
    screenHeight = height;
    if (engine && engine->backend && !engine->fullScreen) engine->backend->setClientSize(width, height);
}

const std::filesystem::path& temporaryFolder() { return runState.tempFolder.path(); }

std::uint32_t ticks() { return engine->backend->ticks(); }

void sleepMs(std::uint32_t ms) {
    if (ms > 0) engine->backend->sleep(ms);
    checkTimeLimit();
}

void waitingForPlayer(platform::PlayerWait kind) { engine->backend->waitingForPlayer(kind); }

bool pumpMessages(Engine& e) {
    checkTimeLimit();
    auto m = e.backend->takeMessage();
    if (!m) return false;
    windowProcedure(*m);
    return true;
}

void startScenario() {
    script::rightClickRestartRequest = false;
    windowInput.restartRequest = false;
    engine->musicFile.clear();
    engine->cdFile.clear();
    engine->videoFile.clear();
    for (picture::Surface* s : {&picture::screenSurface, &picture::windowSurface, &picture::backgroundSurface,
                                &picture::workSurface})
        s->fill(0x000000);
    engine->backend->present(picture::windowSurface.view());
    graphics::resetSceneForRun();
    graphics::resetEffectsRun();
    graphics::resetScreenExtras();
    text::resetTextRun();
    script::clearLocalVariables();
    script::findLabel("start");
}

void runEngine(Engine& e) {
    script::connectArchives();
    readConfig();
    versionLine1 = platform::sj("Velkora " VELKORA_VERSION);
    versionLine2 = platform::sj("プログラム制作 Velkora 開発チーム");
    debugFlags.debugMode = platform::gameFileExists("probe.582");

    for (;;) {
        resetEverything();
        script::seedRandom(runState.headless ? 0u : ticks());

        script::allocateScriptBuffer();
        script::loadScenario(script::scriptBuffer);

        picture::createScreenSurfaces(screenWidth, screenHeight);
        graphics::layoutScene(screenWidth, screenHeight);

        script::clearLocalVariables();
        script::clearGlobalVariables();

        setMenuChecked(resources::kMenuDefaultFont, true);
        fillFontMenu();
        refreshMenuBar();

        script::buildLabelTable();
        trace("boot", "");
        script::runInterpreter(true);

        e.backend->present(picture::windowSurface.view());
        sleepMs(500);
        e.backend->startTimer(1, 100);

        do {
            startScenario();
            sleepMs(5);
            trace("run", "");
            script::runInterpreter(false);
        } while (!script::bootCycleRequested);
        script::freeScriptBuffer();
    }
}

void shutdownEngine(int status) {
    engine->backend->stopTimer(1);
    runState.tempFolder.remove();
    trace("exit", std::to_string(status));
    throw EngineExit{status};
}

}  // namespace velk::shell
