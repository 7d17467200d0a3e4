#pragma once
// What the program entry decides for the whole run: the command line's
// options, the temporary folder and the single-instance lock.
#include <chrono>
#include <cstdint>
#include <filesystem>

#include "platform/files.h"

namespace velk::shell {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitTimeLimit = 3;

struct RunState {
    bool headless = false;
    std::uint32_t maxTimeMs = 0;  // 0: no limit
    std::filesystem::path screenshotFolder;
    platform::TempFolder tempFolder;
    platform::InstanceLock instanceLock;
    std::chrono::steady_clock::time_point wallStart;
    std::uint32_t wallCheckCounter = 0;
};
extern RunState runState;

struct Engine;
// The two cycles; returns only by shutdownEngine's unwinding.
void runEngine(Engine& e);

void resetWindowInput();

}  // namespace velk::shell
