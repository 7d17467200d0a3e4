// SPDX-License-Identifier: MIT
// The boot and run cycles, the resets of every module, and the upcalls an
// engine is built with.
#include "engine/app/run_loop.h"

#include <iostream>
#include <utility>

#include "engine/app/interpreter.h"
#include "engine/app/reload.h"
#include "engine/app/window_proc.h"
#include "engine/commands/archive_commands.h"
#include "engine/core/engine.h"
#include "engine/core/labels.h"
#include "engine/core/menu_bar.h"
#include "engine/core/menu_resource.h"
#include "engine/core/scenario_file.h"
#include "engine/core/trace.h"
#include "engine/core/variables.h"
#include "engine/graphics/graphics.h"
#include "engine/save/rollback.h"
#include "engine/save/save.h"
#include "engine/sound/sound.h"
#include "engine/text/speech.h"
#include "engine/text/text_module.h"
#include "engine/text/text_window.h"
#include "engine/video/video.h"
#include "platform/encoding.h"
#include "engine/graphics/screen.h"
#include "engine/core/player_input.h"

namespace velk::shell {

namespace {

// The start-up's two pauses, on the engine's clock (a headless run's
// virtual clock and its trace keep them too): the boot cycle's first
// picture stands half a second before the timer starts and the scenario
// runs, and each run, the first and every restart, begins 5 ms after the
// reset that cleared and showed the screen. Each lasts its length exactly:
// the work done meanwhile is part of it.
constexpr std::uint32_t kBootPauseMs = 500;
constexpr std::uint32_t kRunPauseMs = 5;

// While the engine runs, a box or dialog of the window keeps the sound
// going: the interpreter waits for the player's answer, the music does not.
class SoundUnderBoxes {
public:
    explicit SoundUnderBoxes(Engine& e) : backend_(*e.backend) {
        backend_.setModalWork([&e] { sound::advanceSound(e); });
    }
    ~SoundUnderBoxes() { backend_.setModalWork({}); }
    SoundUnderBoxes(const SoundUnderBoxes&) = delete;
    SoundUnderBoxes& operator=(const SoundUnderBoxes&) = delete;

private:
    platform::Backend& backend_;
};

// The screen cleared, the per-run state reset, the interpreter at *start.
void prepareRun(Engine& e) {
    script::stopIfChecking(e);
    for (picture::Surface* s : {&e.screen.screenSurface, &e.screen.windowSurface, &e.screen.backgroundSurface,
                                &e.screen.workSurface})
        s->fill(0x000000);
    present(e, e.screen.windowSurface);
    resetRun(e);
    if (!reload::startRun(e)) script::findLabel(e, "start");
}

// A restart from inside the run (reset, the menus): the new run begins at
// once, and the trace says so as it does for the run cycle's own.
void restartScenario(Engine& e) {
    prepareRun(e);
    trace(e, "run", "");
}

void closeModules(Engine& e) {
    save::writeSystemFiles(e);
    sound::shutdownSound(e);
}

}  // namespace

void resetBoot(Engine& e) {
    script::resetScriptBoot(e);
    graphics::resetGraphicsBoot(e);
    text::resetTextBoot(e);
    sound::resetSoundBoot(e);
    video::resetVideoBoot(e);
    save::resetSaveBoot(e);
    input::dropPending(e);
    e.shell.menuCustomisation = {};
    reload::newBoot(e);
}

void resetRun(Engine& e) {
    e.files.invalidate();  // a run meets the game folder as it is now
    e.script.rightClickRestartRequest = false;
    input::dropRestartRequest(e);
    script::clearCallStack(e);
    graphics::resetGraphicsRun(e);
    text::resetTextRun(e);
    sound::resetSoundRun(e);
    video::resetVideoRun(e);
    save::resetSaveRun(e);
    script::clearLocalVariables(e);
}

void runEngine(Engine& e) {
    const SoundUnderBoxes soundUnderBoxes(e);
    script::connectArchives(e);
    readConfig(e);
    e.shell.versionLine1 = platform::sj("Velkora " VELKORA_VERSION);
    e.shell.versionLine2 = platform::sj("プログラム制作 Velkora 開発チーム");
    e.shell.debug.debugMode = e.files.exists("probe.582");
    bool continueAsked = e.shell.options.continueGame;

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

        // The pause runs from the window's showing: the work of its first
        // frame (the menu bar's glyphs, the first upload) and of preparing
        // the first text is done inside it, not before it.
        const std::uint32_t shown = ticks(e);
        present(e, e.screen.windowSurface);
        text::openRunFace(e);
        sleepSince(e, shown, kBootPauseMs);
        e.backend->startTimer(kSoundTimerId, kSoundTimerMs);

        do {
            prepareRun(e);
            sleepMs(e, kRunPauseMs);
            trace(e, "run", "");
            // --continue: the first run goes on where the last play ended.
            if (std::exchange(continueAsked, false) && !save::loadContinueSave(e))
                std::cerr << "velkora: there is no play to continue; the game starts from its beginning\n";
            script::runInterpreter(e, false);
        } while (!e.script.bootCycleRequested);
        script::freeScriptBuffer(e);
    }
}

}  // namespace velk::shell

namespace velk {

void installUpcalls(Engine& e) {
    e.up.windowProcedure = shell::windowProcedure;
    e.up.restartScenario = shell::restartScenario;
    e.up.closeModules = shell::closeModules;
    e.up.rightClickMenu = save::rightClickMenu;
    e.up.hideWindowForPad = save::hideWindowForPad;
    e.up.writeSystemFiles = save::writeSystemFiles;
    e.up.readKidoku = save::readKidoku;
    e.up.errorSave = save::errorSave;
    e.up.advanceSound = sound::advanceSound;
    e.up.stopAllSounds = [](Engine& en) { sound::stopAllSounds(en); };
    e.up.voiceStarted = text::noteVoice;
    e.up.hideTextWindow = text::hideTextWindow;
    e.up.waitBegins = save::waitBegins;
    e.up.serveRollback = save::serveRollback;
    e.up.idleWork = save::idleWork;
    e.up.keepContinueSave = save::keepContinueSave;
}

std::unique_ptr<Engine> makeEngine(platform::Backend* backend) {
    auto e = std::make_unique<Engine>();
    e->backend = backend;
    installUpcalls(*e);
    return e;
}

}  // namespace velk
