// SPDX-License-Identifier: MIT
// The window of the web build: the SDL backend on the page's canvas, linked
// into the program (a page loads no modules), and the sample game packed
// with the page.
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "platform/program_module.h"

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

}  // namespace velk::platform
