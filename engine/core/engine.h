// SPDX-License-Identifier: MIT
#pragma once
// The engine: every module's state in one object, and the main loop's
// services. Each module's state struct is defined in engine/core/*_state.h
// with its defaults written in the struct, and written only by the module's
// own folder; the boot and run resets (engine/app/run_loop.h) assign them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "archive/archive.h"
#include "engine/core/graphics_state.h"
#include "engine/core/player_input.h"
#include "engine/core/save_state.h"
#include "engine/core/script_state.h"
#include "engine/core/shell_state.h"
#include "engine/core/sound_state.h"
#include "engine/core/text_state.h"
#include "engine/core/upcalls.h"
#include "engine/core/video_state.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace velk {

struct Engine {
    platform::Backend* backend = nullptr;  // owned by whoever built the engine, outlives it
    platform::GameFiles files;             // the game folder's files as scenarios name them, with folder listings
    Upcalls up;                            // filled by whoever built the engine (engine/app/run_loop.h)

    shell::ShellState shell;      // command line, screen size, run options, menu bar, debug aids
    input::PlayerInput input;     // the waits' input: clicks, pointer, modes (changed through player_input.h)
    script::ScriptState script;   // scenario buffer, labels, stack, variables
    archive::ArchiveSet archives; // vka, vkadir, arc
    graphics::Screen screen;      // the screen surfaces and what the window shows
    graphics::Scene scene;        // background, standing pictures, sprites, filters
    graphics::EffectState effects;
    graphics::ImageState images;  // transmode, jpegmode, spi, the text-sprite fonts
    graphics::ScreenExtras extras; // bars, numbers, the cursor, the blt base image
    text::TextState text;         // text window, waits, choices, text log
    sound::SoundState sound;      // music, waves, channels, CD, volumes
    video::VideoState video;      // the movie playing
    save::SaveState save;         // save point, slots, persistent files, right-click menu
};

}  // namespace velk

namespace velk::script {

inline std::uint8_t scriptByte(const Engine& e, std::int32_t at) { return scriptByte(e.script.buffer, at); }
inline std::uint8_t currentByte(const Engine& e) { return scriptByte(e.script.buffer, e.script.buffer.position); }

inline bool checking(const Engine& e) { return e.script.check.active; }
// Where a handler would wait, present the window or write a file: in
// checking mode the statement ends here, its arguments already read.
inline void stopIfChecking(const Engine& e) {
    if (e.script.check.active) throw CheckStop{};
}

}  // namespace velk::script

namespace velk::input {

inline bool leftClickPending(const Engine& e) { return e.input.pending.leftClick; }
inline bool rightClickPending(const Engine& e) { return e.input.pending.rightClick; }
inline bool restartRequested(const Engine& e) { return e.input.pending.restartRequest; }

}  // namespace velk::input

namespace velk::shell {

// Screen size: 640x480, or 800x600 after ";mode800".
void setScreenSize(Engine& e, int width, int height);

// The private temporary folder (created at start, removed at the end).
const std::filesystem::path& temporaryFolder(const Engine& e);

// The window's timer, started by the boot cycle once the first picture is
// shown (the engine's only timer, so id 1). Its messages keep the sound
// mixed while the engine idles (sound::pollSoundLoops); the period is the
// sound device's 100 ms lead (engine/sound/sound_output.cpp), so that a
// lead's worth of sound is mixed for every lead's worth played. A modal box
// stops it while it is up.
inline constexpr int kSoundTimerId = 1;
inline constexpr std::uint32_t kSoundTimerMs = 100;

// The engine's clock in milliseconds (virtual in a headless run).
std::uint32_t ticks(Engine& e);
// Sleeps `ms` on the engine's clock, the sound mixed meanwhile: the work
// between the sleep's slices does not lengthen it.
void sleepMs(Engine& e, std::uint32_t ms);
// Sleeps until `ms` have passed since `start` (a time of the engine's
// clock): what was done since `start` counts as part of the sleep.
void sleepSince(Engine& e, std::uint32_t start, std::uint32_t ms);

// A request to end from outside (Ctrl+C, the session's end) ends the run as
// `end` does; every look at the messages makes this check. Does nothing
// when there is none.
void checkEndRequest(Engine& e);

// Dispatches at most one message; true when there was one.
bool pumpMessages(Engine& e);
// The same for a wait with nothing to do for `idleMs`: a window may wait
// that long for the host instead of polling again after about 1 ms.
bool pumpMessages(Engine& e, std::uint32_t idleMs);

// Milliseconds from `now` until `afterMs` have passed since `start` (times of
// the engine's clock); 0 once they have. For the idle time of a wait.
std::uint32_t msUntil(std::uint32_t now, std::uint32_t start, std::int64_t afterMs);

// The engine waits for the player; scripted player actions arrive only then.
void waitingForPlayer(Engine& e, platform::PlayerWait kind);

// A yes/no question box (texts in UTF-8), answered by the player or the
// input script; true for yes. Every such box goes through here, so that the
// trace shows the wait and the answer.
bool askYesNo(Engine& e, const char* textUtf8, const char* titleUtf8);

// A short notice over the picture (texts in UTF-8) that goes by itself; it
// is the window's, like the mode mark, never part of the picture. The trace
// shows `notice TEXT`.
void showNotice(Engine& e, const char* textUtf8);

// Shows the picture in the window and keeps it as what the window shows.
void present(Engine& e, const picture::Surface& picture);
// The same for a picture that differs from the one presented last only
// inside `changed`.
void presentChanged(Engine& e, const picture::Surface& picture, const graphics::Rect& changed);

// Clears the screen, resets the per-run state of every module and positions
// the interpreter at `*start` (through the engine's upcall).
void startScenario(Engine& e);

// Ends the process in order (persistent files, sounds, temporary folder).
// Never returns: it unwinds to the program entry, which exits with `status`.
[[noreturn]] void shutdownEngine(Engine& e, int status);
// Ends the game at once, without asking (`end`, a confirmed close, the end
// of the scripted input, a signal).
[[noreturn]] void endGame(Engine& e);

// Thrown by shutdownEngine; caught only by the program entry.
struct EngineExit {
    int status;
};

}  // namespace velk::shell
