// SPDX-License-Identifier: MIT
#pragma once
// Shared objects installed beside the program and loaded only when a game
// needs them: the window (SDL and its fifty libraries) and the codecs
// (FFmpeg and FluidSynth, over a hundred). A game that shows no window or
// plays no sound never pays for loading them.
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace velk::platform {

// The module FILE_NAME from the program's folder, loaded on the first call
// and kept for the life of the process (later calls are cheap and give the
// same handle). Nothing, with `why` in one line, when it cannot be loaded.
void* loadProgramModule(const char* fileName, std::string& why);

// The sample game of an installed tree (share/games/velkora/demo, found
// relative to the program as the modules are); nothing when it is not there.
std::optional<std::filesystem::path> installedSampleGame();

// An entry point of a loaded module, or nothing.
void* programModuleSymbol(void* module, const char* name);

// A reason for a one-line message: line breaks become spaces.
inline std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Text handed out of a module through a caller's buffer of `size` bytes,
// cut to fit and always terminated.
inline void copyToBuffer(const std::string& text, char* out, std::size_t size) {
    if (size == 0) return;
    std::strncpy(out, text.c_str(), size - 1);
    out[size - 1] = '\0';
}

}  // namespace velk::platform
