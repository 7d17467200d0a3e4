#pragma once
// The engine object, the screen size and the main loop's services.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace velk::shell {

struct Engine {
    platform::Backend* backend = nullptr;  // owned by the program entry
    std::string commandLine;               // kept, not interpreted
    bool fullScreen = false;
    bool waveLoop = false;
    std::array<char, 260> mciCommand{};    // sound code composes its commands here

    // The message being handled and its input values (character code, mouse
    // position or wheel delta).
    platform::MessageKind messageId = platform::MessageKind::Paint;
    int inputValue1 = 0;
    int inputValue2 = 0;

    int cdTrack = -1;
    std::string musicFile;
    std::string cdFile;
    std::string videoFile;
};

// The one engine; set by the program entry before anything runs.
extern Engine* engine;

// Screen size: 640x480, or 800x600 after ";mode800".
extern int screenWidth;
extern int screenHeight;
void setScreenSize(int width, int height);

// The private temporary folder (created at start, removed at the end).
const std::filesystem::path& temporaryFolder();

// The engine's clock in milliseconds (virtual in a headless run).
std::uint32_t ticks();
void sleepMs(std::uint32_t ms);

// Dispatches at most one message; true when there was one.
bool pumpMessages(Engine& e);
inline bool pumpMessages() { return pumpMessages(*engine); }

// The engine waits for the player; scripted player actions arrive only then.
void waitingForPlayer(platform::PlayerWait kind);

// Resets the per-run state and positions the interpreter at `*start`.
void startScenario();

// Ends the process in order (persistent files, sounds, temporary folder).
// Never returns: it unwinds to the program entry, which exits with `status`.
[[noreturn]] void shutdownEngine(int status);

// Thrown by shutdownEngine; caught only by the program entry.
struct EngineExit {
    int status;
};

}  // namespace velk::shell
