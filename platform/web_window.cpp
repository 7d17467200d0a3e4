// SPDX-License-Identifier: MIT
// The window of the web build: the SDL backend on the page's canvas, linked
// into the program (a page loads no modules), and the sample game packed
// with the page.
#include <filesystem>
#include <system_error>

#include "platform/file_watch.h"
#include "platform/platform.h"
#include "platform/program_module.h"
#include "platform/video_probe.h"

namespace velk::platform {

std::unique_ptr<Backend> loadWindowBackend(const BackendOptions& options, std::string& why) {
    why.clear();
    return createSdlBackend(options, &why);
}

std::optional<std::filesystem::path> installedSampleGame() {
    std::error_code ec;
    const std::filesystem::path demo = VELK_WEB_DEMO_FOLDER;
    if (!std::filesystem::is_directory(demo, ec)) return std::nullopt;
    return demo;
}

// A page's copy of the game changes only by the page: no watch, nothing
// ever changes (an author reloads with the input action or Shift+R).
ScenarioWatch::ScenarioWatch(const std::filesystem::path&) {}
ScenarioWatch::~ScenarioWatch() = default;
bool ScenarioWatch::poll(std::uint32_t) { return false; }

// The page's canvas is there once the page is: no display to try first.
std::optional<std::string> trialVideoStart(std::chrono::milliseconds) { return std::nullopt; }

}  // namespace velk::platform
