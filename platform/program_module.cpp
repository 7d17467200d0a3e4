// SPDX-License-Identifier: MIT
#include "platform/program_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace velk::platform {

void* loadProgramModule(const char* fileName, std::string& why) {
    why.clear();
    // Only from the program's own folder: code from anywhere else (the game
    // folder above all) is never run.
    const std::optional<std::filesystem::path> folder = programFolder();
    if (!folder) {
        why = "the program's own folder cannot be known (/proc/self/exe is not readable), and modules load only from it";
        return nullptr;
    }
    // The player's own choice first, then the installed tree's module folder
    // (relative to the program, as a moved tree keeps it), then the program's
    // own folder (the build tree).
    std::vector<std::filesystem::path> places;
    if (const char* chosen = std::getenv("VELKORA_MODULE_DIR"); chosen && *chosen == '/') places.emplace_back(chosen);
    places.push_back(*folder / VELK_MODULE_FROM_BIN);
    places.push_back(*folder);
    std::filesystem::path path = places.back() / fileName;
    for (const std::filesystem::path& place : places) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(place / fileName, ec)) {
            path = place / fileName;
            break;
        }
    }
    // Never closed: objects made by the module run its code until the end.
    // A second dlopen of the same file only counts a reference.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        why = oneLine(e ? e : std::string("cannot load ") + fileName);
    }
    return handle;
}

std::optional<std::filesystem::path> installedSampleGame() {
    const std::optional<std::filesystem::path> folder = programFolder();
    if (!folder) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path demo = (*folder / VELK_DEMO_FROM_BIN).lexically_normal();
    if (!std::filesystem::is_directory(demo, ec)) return std::nullopt;
    return demo;
}

void* programModuleSymbol(void* module, const char* name) { return module ? dlsym(module, name) : nullptr; }

}  // namespace velk::platform
