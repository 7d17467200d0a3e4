// SPDX-License-Identifier: MIT
#pragma once
// The calls that go up the engine's layers. Core and the modules never
// include the code above them; where they must reach it (the message pump
// handing a message to the window procedure, a wait opening the right-click
// menu), they call through this table, which the program's top layer fills
// when it builds an engine (engine/app/run_loop.h).
namespace velk {
struct Engine;
}
namespace velk::platform {
struct Message;
}
namespace velk::save {
struct TextWaitPoint;
enum class WaitPlace : unsigned char;
}

namespace velk {

struct Upcalls {
    // The message pump (core) hands every message to the window procedure (app).
    void (*windowProcedure)(Engine& e, const platform::Message& m) = nullptr;
    // A reset, the right-click menu's restart and the menu's restart request
    // (text, save, commands): every module back to the start of a run, at `*start`.
    void (*restartScenario)(Engine& e) = nullptr;
    // The orderly end (core) closes what the modules hold: the player's files
    // (save), the sound device (sound).
    void (*closeModules)(Engine& e) = nullptr;
    // The waits (text) open the right-click menu (save) and keep the player's
    // persistent files (save) as a click or a button changes them.
    void (*rightClickMenu)(Engine& e, int code) = nullptr;
    void (*hideWindowForPad)(Engine& e) = nullptr;
    void (*writeSystemFiles)(Engine& e) = nullptr;
    void (*readKidoku)(Engine& e) = nullptr;
    // An error box (core) saves the game first when the scenario asked (save).
    void (*errorSave)(Engine& e) = nullptr;
    // Sleeps and the message pump (core) mix the sound (sound) between their
    // slices, so that a window's device never runs dry; an error box (core)
    // silences every sound once the player has closed it.
    void (*advanceSound)(Engine& e) = nullptr;
    void (*stopAllSounds)(Engine& e) = nullptr;
    // A voice starting (sound) tells self-voicing (text) not to say the text it speaks.
    void (*voiceStarted)(Engine& e) = nullptr;
    // A picture command (graphics) takes the text window (text) off the screen.
    void (*hideTextWindow)(Engine& e) = nullptr;
    // The waits (text) leave a checkpoint for the way back (save) as they
    // begin, and carry out the player's request to go back or forth, or to
    // save or load the quick save, while they run.
    void (*waitBegins)(Engine& e, const save::TextWaitPoint* text) = nullptr;
    void (*serveRollback)(Engine& e, save::WaitPlace place, int shownLogPage) = nullptr;
    // A wait that found nothing to do for a while (core) lets the way back
    // (save) do what its checkpoints put off.
    void (*idleWork)(Engine& e) = nullptr;
    // The orderly end of a game (core) keeps where the player was (save).
    void (*keepContinueSave)(Engine& e) = nullptr;
};

}  // namespace velk
