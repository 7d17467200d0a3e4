// SPDX-License-Identifier: MIT
#pragma once
// What the fuzz targets share: a scratch game folder that is the working
// folder, an engine for the loaders, and a headless backend that ends a run
// after a budget of statements.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/commands/archive_commands.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "engine/app/run_loop.h"

namespace velk::fuzz {

// The bytes of one input as a file of the game folder.
inline void writeInput(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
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
    // One input as the file `name` of the game folder: written behind the
    // engine's back, so its folder listings go.
    void writeInput(const std::string& name, std::span<const std::uint8_t> bytes) {
        fuzz::writeInput(gameFolder() / name, bytes);
        engine->files.invalidate();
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

// The engine reads the clock once per statement (and in every wait): after
// this many reads the run is over, as if --max-time had run out.
constexpr std::uint32_t kClockReads = 20000;
// Pictures shown: a transition shows up to 256 frames of the whole screen,
// each costly under the sanitizers; after this many the run is over too.
constexpr std::uint32_t kFrames = 32;
// Engine time allowed: long waits end the run sooner.
constexpr std::uint32_t kMaxTimeMs = 10000;

// The headless backend with the budget on top.
class BudgetBackend final : public velk::platform::Backend {
public:
    explicit BudgetBackend(std::unique_ptr<velk::platform::Backend> inner) : inner_(std::move(inner)) {}

    bool headless() const override { return true; }
    // Past the budget the clock stands beyond the time limit and still moves
    // on with every read: a loop that waits for time to pass without taking
    // messages (where the limit is checked) ends too.
    std::uint32_t ticks() override {
        return ++reads_ > kClockReads || frames_ > kFrames ? kMaxTimeMs + reads_ : inner_->ticks();
    }
    void sleep(std::uint32_t ms) override { inner_->sleep(ms); }
    std::optional<velk::platform::Message> takeMessage() override { return inner_->takeMessage(); }
    void postMessage(velk::platform::Message m) override { inner_->postMessage(std::move(m)); }
    void waitingForPlayer(velk::platform::PlayerWait kind) override { inner_->waitingForPlayer(kind); }
    void startTimer(int id, std::uint32_t periodMs) override { inner_->startTimer(id, periodMs); }
    void stopTimer(int id) override { inner_->stopTimer(id); }
    void present(const velk::platform::PictureView& picture) override {
        ++frames_;
        inner_->present(picture);
    }
    velk::platform::BoxAnswer messageBox(std::string_view title, std::string_view text, velk::platform::BoxKind kind,
                                         velk::platform::BoxButtons buttons) override {
        return inner_->messageBox(title, text, kind, buttons);
    }
    void setTitle(std::string_view title) override { inner_->setTitle(title); }
    int colorDepth() override { return inner_->colorDepth(); }
    void setClientSize(int width, int height) override { inner_->setClientSize(width, height); }
    bool enterFullScreen(int width, int height) override { return inner_->enterFullScreen(width, height); }
    bool leaveFullScreen() override { return inner_->leaveFullScreen(); }
    void setMenuBar(const velk::platform::MenuBar& menu) override { inner_->setMenuBar(menu); }
    void showMenuBar(bool shown) override { inner_->showMenuBar(shown); }
    void setCursorImage(const velk::platform::CursorImage* image) override { inner_->setCursorImage(image); }
    bool isKeyHeld(velk::platform::Key key) override { return inner_->isKeyHeld(key); }
    bool isForeground() override { return inner_->isForeground(); }
    velk::platform::PictureView presented() const override { return inner_->presented(); }
    void repaint() override { inner_->repaint(); }
    velk::platform::LocalTime localTime() override { return inner_->localTime(); }
    velk::platform::DialogResult inputDialog(const velk::platform::InputDialog& dialog) override {
        return inner_->inputDialog(dialog);
    }
    void notice(std::string_view text, std::string_view button) override { inner_->notice(text, button); }
    void pointerPosition(int& x, int& y) override { inner_->pointerPosition(x, y); }
    void warpPointer(int x, int y) override { inner_->warpPointer(x, y); }
    void minimizeWindow() override { inner_->minimizeWindow(); }
    // The headless backend starts nothing; neither does a fuzzed scenario.
    void openWithDesktop(std::string_view target) override { inner_->openWithDesktop(target); }
    bool startProgram(const std::vector<std::string>& argv, bool wait) override {
        return inner_->startProgram(argv, wait);
    }
    bool programRunning() override { return inner_->programRunning(); }
    std::optional<std::array<int, 3>> volumeDialog(
        const velk::platform::VolumeDialog& dialog,
        const std::function<void(const std::array<int, 3>&)>& moved) override {
        return inner_->volumeDialog(dialog, moved);
    }
    velk::platform::DialogResult choiceDialog(const velk::platform::ChoiceDialog& dialog) override {
        return inner_->choiceDialog(dialog);
    }
    bool openAudio() override { return inner_->openAudio(); }
    void queueAudio(const std::int16_t* samples, std::size_t frames) override { inner_->queueAudio(samples, frames); }
    std::size_t queuedAudioFrames() override { return inner_->queuedAudioFrames(); }

private:
    std::unique_ptr<velk::platform::Backend> inner_;
    std::uint32_t reads_ = 0;
    std::uint32_t frames_ = 0;
};

// The player's actions of every run, in a folder of their own: clicks and
// keys to get past waits and choices, one of each dialog answer.
struct InputScript {
    velk::platform::TempFolder folder;
    std::filesystem::path file;
    InputScript() {
        if (!folder.create()) std::abort();
        file = folder.path() / "input.txt";
        std::string script = "answer no\ntype abc\n";
        for (int i = 0; i < 20; ++i) script += i % 4 == 3 ? "key enter\n" : "click 320 240\n";
        script += "rclick\nclick\n";
        writeInput(file, std::span(reinterpret_cast<const std::uint8_t*>(script.data()), script.size()));
    }
};

inline const std::filesystem::path& playerActions() {
    static const InputScript script;
    return script.file;
}

// The memory of the engine of every run. An engine (over 2 MB) and its four
// screen pictures (900 KB each) allocated anew are fresh mappings whose page
// faults, under the address sanitizer, cost more than a short run itself.
// Every run still gets an engine built anew in this memory; only the screen
// pictures' buffers are handed on, and the boot clears them before any use
// (Surface::create keeps a buffer of the right size), and so are the 5 MB
// scenario buffer and the save point's 130 KB (the boot keeps both).
struct EngineMemory {
    alignas(velk::Engine) std::array<std::byte, sizeof(velk::Engine)> bytes;
    std::array<velk::picture::Surface, 4> screen;
    velk::script::ScriptBytes script;
    std::vector<std::uint8_t> savePoint;

    static std::array<velk::picture::Surface*, 4> surfaces(velk::Engine& e) {
        return {&e.screen.screenSurface, &e.screen.windowSurface, &e.screen.backgroundSurface, &e.screen.workSurface};
    }
};

// A fresh engine in the kept memory, taken apart when the run is over.
class KeptEngine {
public:
    explicit KeptEngine(velk::platform::Backend* backend) : memory_(memory()) {
        engine_ = std::construct_at(reinterpret_cast<velk::Engine*>(memory_.bytes.data()));
        engine_->backend = backend;
        velk::installUpcalls(*engine_);
        const auto screen = EngineMemory::surfaces(*engine_);
        for (std::size_t i = 0; i < screen.size(); ++i) *screen[i] = std::move(memory_.screen[i]);
        engine_->script.buffer.bytes = std::move(memory_.script);
        engine_->save.point = std::move(memory_.savePoint);
    }
    ~KeptEngine() {
        const auto screen = EngineMemory::surfaces(*engine_);
        for (std::size_t i = 0; i < screen.size(); ++i) memory_.screen[i] = std::move(*screen[i]);
        memory_.script = std::move(engine_->script.buffer.bytes);
        memory_.savePoint = std::move(engine_->save.point);
        std::destroy_at(engine_);
    }
    KeptEngine(const KeptEngine&) = delete;
    KeptEngine& operator=(const KeptEngine&) = delete;
    velk::Engine& operator*() { return *engine_; }

private:
    static EngineMemory& memory() {
        static EngineMemory kept;
        return kept;
    }
    EngineMemory& memory_;
    velk::Engine* engine_ = nullptr;
};

// Runs the game in the game folder headless, as a fresh engine with the
// budget above and the player's actions in `inputScript`, until it ends,
// fails, or has spent its budget.
inline void runBudgeted(const std::filesystem::path& inputScript) {
    velk::platform::BackendOptions options;
    options.inputScript = inputScript;
    BudgetBackend backend(velk::platform::createHeadlessBackend(options));
    KeptEngine engine(&backend);
    velk::Engine& e = *engine;
    e.shell.options.headless = true;
    e.shell.options.maxTimeMs = kMaxTimeMs;
    e.shell.options.screenshotFolder = gameFolder();
    if (!e.shell.tempFolder.create()) std::abort();
    try {
        velk::shell::runEngine(e);
    } catch (const velk::shell::EngineExit&) {
    }
    e.shell.tempFolder.remove();
}

// Empties the game folder: files an earlier run wrote (saves, extracted
// members) are gone.
inline void clearGameFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(gameFolder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace velk::fuzz
