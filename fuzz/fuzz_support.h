#pragma once
// What the fuzz targets share: a scratch game folder that is the working
// folder, an engine for the loaders, and a headless backend that ends a run
// after a budget of statements.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include "engine/shell/engine.h"
#include "engine/script/archive_commands.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace velk::fuzz {

// The bytes of one input as a file of the game folder.
inline void writeInput(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    platform::invalidateFolderListings();
}

// A private folder made the working folder for the whole process: the game
// folder of every input. Paths given to libFuzzer must be absolute.
struct GameFolder {
    platform::TempFolder folder;
    GameFolder() {
        if (!folder.create() || !platform::setWorkingFolder(folder.path())) std::abort();
    }
};

inline const std::filesystem::path& gameFolder() {
    static const GameFolder game;  // removed when the process ends
    return game.folder.path();
}

// One headless engine for the targets that drive the picture loader and the
// archives: its state between inputs is only what they set themselves.
struct LoaderEngine {
    std::unique_ptr<platform::Backend> backend = platform::createHeadlessBackend({});
    std::unique_ptr<Engine> engine = makeEngine(backend.get());

    LoaderEngine() {
        gameFolder();
        engine->shell.options.headless = true;
        script::connectArchives(*engine);
        ensureTemporaryFolder();
    }
    // An error box removes the engine's temporary folder: made again before
    // the next input.
    void ensureTemporaryFolder() {
        if (!engine->shell.tempFolder.path().empty() && std::filesystem::is_directory(engine->shell.tempFolder.path()))
            return;
        if (!engine->shell.tempFolder.create()) std::abort();
        archive::setTemporaryFolder(engine->archives, engine->shell.tempFolder.path());
    }
};

inline LoaderEngine& loaderEngine() {
    static LoaderEngine loader;
    loader.ensureTemporaryFolder();
    return loader;
}

}  // namespace velk::fuzz
