// SPDX-License-Identifier: MIT
// What the way back costs: the time and the bytes of one checkpoint at a
// page wait, the memory a hundred pages take, and the time to go back to a
// page. Two games: the sample game's look (its morning picture, the cat, its
// window and music) and a generated game with 256 sprites on the screen,
// standing still or all moving between pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/app/run_loop.h"
#include "engine/core/shell_state.h"
#include "engine/commands/archive_commands.h"
#include "engine/core/command_entry.h"
#include "engine/core/engine.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/graphics/screen.h"
#include "engine/save/rollback.h"
#include "engine/text/text_printer.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using velk::Engine;

// A headless engine as a boot leaves it, in a game folder, that runs
// command statements given as UTF-8 text.
struct BenchEngine {
    std::unique_ptr<velk::platform::Backend> backend = velk::platform::createHeadlessBackend({});
    std::unique_ptr<Engine> engine = velk::makeEngine(backend.get());
    fs::path old = fs::current_path();

    explicit BenchEngine(const fs::path& folder) {
        velk::platform::setWorkingFolder(folder);
        Engine& e = *engine;
        e.shell.options.headless = true;
        e.shell.tempFolder.create();
        velk::shell::resetBoot(e);
        velk::script::connectArchives(e);
        velk::script::allocateScriptBuffer(e);
        velk::graphics::createScreenSurfaces(e, e.shell.screenWidth, e.shell.screenHeight);
        velk::shell::resetRun(e);
    }
    ~BenchEngine() { velk::platform::setWorkingFolder(old); }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    void run(const std::string& utf8) {
        Engine& e = *engine;
        const std::string bytes = *velk::platform::utf8ToCp932(utf8);
        auto& b = e.script.buffer;
        std::copy(bytes.begin(), bytes.end(), b.bytes.begin());
        b.length = static_cast<std::int32_t>(bytes.size());
        b.bytes[bytes.size()] = 0;
        b.position = 0;
        b.fileEnds.fill(velk::script::kMissingFileEnd);
        velk::script::Token name;
        for (;;) {
            const std::uint8_t c = velk::script::skipBlanksAndLines(e);
            if (c == 0) return;
            if (c == ':') {
                ++b.position;
                continue;
            }
            velk::script::readToken(e, name);
            velk::script::dispatchCommand(e, name.view(), false);
        }
    }

    // A new page of four lines, different for every n, printed at once.
    void page(int n) {
        Engine& e = *engine;
        velk::text::clearTextPage(e);
        e.text.window.speed = 0;
        const std::string digits = "０１２３４５６７８９";
        for (int line = 0; line < 4; ++line) {
            std::string text = "朝の駅前。いつもの猫が";
            for (int k = n + line; k > 0; k /= 10) text += digits.substr(static_cast<std::size_t>(k % 10) * 3, 3);
            text += "匹。";
            // The segment's end begins the next line.
            velk::text::printText(e, *velk::platform::utf8ToCp932(text));
        }
    }

    // The page wait at the end of the page: its checkpoint, and the
    // compressing it leaves to the wait's idle time.
    void pageWait() {
        waitBegins();
        velk::save::idleWork(*engine);
    }
    void waitBegins() {
        const velk::save::TextWaitPoint point{true, {}, 0xFFFFFF};
        velk::save::waitBegins(*engine, &point);
    }
};

// The sample game's page: its picture, the cat and its window and music.
void demoScene(BenchEngine& b) {
    b.run("bg \"bg_morning.jpg\",1\n"
          "bgm \"music/morning.ogg\"\n"
          "setwindow 24,316,24,5,24,24,0,4,30,1,1,#606080,8,304,631,471\n"
          "ld c,\":a;cat.bmp\",1\n");
}

// 256 sprites of 32 x 32 in a grid of 16 x 16 over the whole screen.
const fs::path& spriteGame() {
    static const fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / "velk-rollback-bench";
        fs::create_directories(dir);
        velk::picture::Surface s;
        s.create(64, 32);  // an alpha picture: the colours, then the mask
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                std::uint8_t* c = s.pixel(x, y);
                c[0] = static_cast<std::uint8_t>(x * 8);
                c[1] = static_cast<std::uint8_t>(y * 8);
                c[2] = 200;
                std::uint8_t* m = s.pixel(32 + x, y);
                m[0] = m[1] = m[2] = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 200 ? 0 : 255;
            }
        velk::platform::GameFiles files;
        s.saveBmp(files, (dir / "sprite.bmp").string());
        return dir;
    }();
    return folder;
}

std::string spriteScene(int shift) {
    std::string s = "bg #406080,1\n";
    for (int n = 0; n < 256; ++n)
        s += "lsp " + std::to_string(n) + ",\":a;sprite.bmp\"," + std::to_string(n % 16 * 40 + shift % 8) + "," +
             std::to_string(n / 16 * 30) + "\n";
    return s + "print 1\n";
}

// One checkpoint after each new page; the bytes are what it added to the
// history (the tiles that did not change are shared with the page before).
// The time is the whole checkpoint's, or with `atWait` only what the wait
// costs before its page shows (the compressing waits for the wait's idle
// time, where a player reads).
void checkpointRun(benchmark::State& state, BenchEngine& b, bool moving, bool atWait = false) {
    Engine& e = *b.engine;
    int n = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (moving) b.run(spriteScene(n));
        b.page(n++);
        state.ResumeTiming();
        b.waitBegins();
        if (atWait) state.PauseTiming();
        velk::save::idleWork(e);
        if (atWait) state.ResumeTiming();
        bytes += e.save.rollback.lastCaptureBytes;
    }
    state.counters["bytes_per_checkpoint"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(n));
    state.counters["history_bytes"] = static_cast<double>(velk::save::historyBytes(e));
    state.counters["checkpoints"] = static_cast<double>(velk::save::historySize(e));
}

void BM_CheckpointSampleGamePage(benchmark::State& state) {
    BenchEngine b(VELK_DEMO_DIR);
    demoScene(b);
    checkpointRun(state, b, false);
}
BENCHMARK(BM_CheckpointSampleGamePage)->Unit(benchmark::kMicrosecond);

void BM_CheckpointSampleGamePageAtTheWait(benchmark::State& state) {
    BenchEngine b(VELK_DEMO_DIR);
    demoScene(b);
    checkpointRun(state, b, false, true);
}
BENCHMARK(BM_CheckpointSampleGamePageAtTheWait)->Unit(benchmark::kMicrosecond);

void BM_Checkpoint256SpritesStill(benchmark::State& state) {
    BenchEngine b(spriteGame());
    b.run(spriteScene(0));
    checkpointRun(state, b, false);
}
BENCHMARK(BM_Checkpoint256SpritesStill)->Unit(benchmark::kMicrosecond);

void BM_Checkpoint256SpritesMoving(benchmark::State& state) {
    BenchEngine b(spriteGame());
    b.run(spriteScene(0));
    checkpointRun(state, b, true);
}
BENCHMARK(BM_Checkpoint256SpritesMoving)->Unit(benchmark::kMicrosecond);

// The first checkpoint of a run: a fresh engine's first page wait, where
// every plane is new to the history (a tiny game pays it before its first
// text is shown); with its compressing, which the wait's idle time does.
void BM_FirstCheckpoint(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "velk-rollback-bench-first";
    fs::create_directories(dir);
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto b = std::make_unique<BenchEngine>(dir);
            b->page(1);
            state.ResumeTiming();
            b->pageWait();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_FirstCheckpoint)->Unit(benchmark::kMicrosecond);

// A hundred pages: what the history holds after them.
BENCHMARK(BM_CheckpointSampleGamePage)->Name("BM_HundredPages/SampleGame")->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Checkpoint256SpritesStill)->Name("BM_HundredPages/256SpritesStill")->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Checkpoint256SpritesMoving)->Name("BM_HundredPages/256SpritesMoving")->Iterations(100)->Unit(benchmark::kMicrosecond);

// Going back a page: the state, the pictures and the sounds of the page
// before, in turn with the page after (so that every time something changes).
void restoreRun(benchmark::State& state, BenchEngine& b) {
    Engine& e = *b.engine;
    b.page(1);
    b.pageWait();
    b.page(2);
    b.pageWait();
    std::size_t to = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(velk::save::takeRollbackJump(e, velk::save::RollbackJump{to}));
        to = 1 - to;
    }
}

void BM_BackSampleGamePage(benchmark::State& state) {
    BenchEngine b(VELK_DEMO_DIR);
    demoScene(b);
    restoreRun(state, b);
}
BENCHMARK(BM_BackSampleGamePage)->Unit(benchmark::kMicrosecond);

void BM_Back256Sprites(benchmark::State& state) {
    BenchEngine b(spriteGame());
    b.run(spriteScene(0));
    restoreRun(state, b);
}
BENCHMARK(BM_Back256Sprites)->Unit(benchmark::kMicrosecond);

// The sample game itself played from its title to its end (a copy of it:
// the end writes the automatic save): what its history holds then.
void BM_SampleGamePlay(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "velk-rollback-bench-demo";
    const fs::path old = fs::current_path();
    std::size_t bytes = 0;
    std::size_t checkpoints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(VELK_DEMO_DIR, dir / "game", fs::copy_options::recursive);
        // The title's start button, the pages, the first choice (the
        // window's second row), the pages to the end.
        std::ofstream(dir / "input.txt") << "click 240 280\nclick\nclick\nclick 40 350\nclick\nclick\nclick\nclick\n";
        velk::platform::BackendOptions options;
        options.inputScript = dir / "input.txt";
        std::unique_ptr<velk::platform::Backend> backend = velk::platform::createHeadlessBackend(options);
        std::unique_ptr<Engine> engine = velk::makeEngine(backend.get());
        Engine& e = *engine;
        e.shell.options.headless = true;
        velk::platform::setWorkingFolder(dir / "game");
        e.shell.tempFolder.create();
        state.ResumeTiming();
        try {
            velk::shell::runEngine(e);
        } catch (const velk::shell::EngineExit&) {
        }
        state.PauseTiming();
        velk::save::idleWork(e);  // the last checkpoint's compressing, which its wait would have done
        bytes = velk::save::historyBytes(e);
        checkpoints = velk::save::historySize(e);
        e.shell.tempFolder.remove();
        velk::platform::setWorkingFolder(old);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    state.counters["history_bytes"] = static_cast<double>(bytes);
    state.counters["checkpoints"] = static_cast<double>(checkpoints);
}
BENCHMARK(BM_SampleGamePlay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
