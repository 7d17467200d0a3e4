// SPDX-License-Identifier: MIT
// Boot of a large scenario, the statement rate of the interpreter loop and
// the cost of a jump.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/command_entry.h"
#include "engine/app/interpreter.h"
#include "engine/core/labels.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/script_state.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "engine/app/run_loop.h"

namespace {

namespace fs = std::filesystem;
using namespace velk::script;
using velk::Engine;

// Must divide evenly by 10, since each of the ten files takes a tenth of the labels, and its last
// number is spelled out as label4999 in the jump benchmark.
constexpr int kLabels = 5000;

// A 5 MB scenario in 0.txt...9.txt with 5000 labels between text and commands.
const fs::path& scenarioFolder() {
    // The static's initialiser runs once per process, so the files are written at the first call
    // and later calls only return the path.
    static const fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / "velk-script-bench";
        fs::create_directories(dir);
        const std::string filler = "mov %1,%2:add %3,4 ; a statement line of some length\r\n"
                                   "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8 text of the scenario @\r\n";
        const std::size_t perFile = 500 * 1024;
        for (int f = 0; f < 10; ++f) {
            // Binary mode keeps each line end at the two bytes counted in `written`; truncation
            // replaces what an earlier run left.
            std::ofstream out(dir / (std::to_string(f) + ".txt"), std::ios::binary | std::ios::trunc);
            std::size_t written = 0;
            // File f numbers its labels from f * 500, so file 1 starts at label500 and no name
            // occurs twice.
            int label = f * (kLabels / 10);
            std::size_t perLabel = perFile / (kLabels / 10);
            while (written < perFile) {
                // A label is due at each multiple of 1024 bytes (512000 / 500) and goes in at the
                // next line start: label0 at offset 0, label1 at 1077. A pass adds far less than
                // 1024 bytes, so all 500 fit before the file is full.
                if (written / perLabel >= static_cast<std::size_t>(label - f * (kLabels / 10)) && label < (f + 1) * (kLabels / 10)) {
                    std::string l = "*label" + std::to_string(label++) + "\r\n";
                    out << l;
                    written += l.size();
                }
                out << filler;
                written += filler.size();
            }
        }
        return dir;
    }();
    return folder;
}

// A headless engine with nothing loaded; only the script module is used.
struct BenchEngine {
    std::unique_ptr<velk::platform::Backend> backend = velk::platform::createHeadlessBackend({});
    // Declared after the backend whose raw pointer it takes: built after it and destroyed before
    // it.
    std::unique_ptr<Engine> engine = velk::makeEngine(backend.get());
    BenchEngine() { engine->shell.options.headless = true; }
};

void BM_Boot(benchmark::State& state) {
    BenchEngine bench;
    Engine& e = *bench.engine;
    fs::path old = fs::current_path();
    // The first call writes the files, here outside the timed loop.
    velk::platform::setWorkingFolder(scenarioFolder());
    for (auto _ : state) {
        allocateScriptBuffer(e);
        loadScenario(e);
        // Every pass builds the table again, so the labels of the pass before are cleared first.
        resetInPlace(e.script.labels);
        buildLabelTable(e);
        benchmark::DoNotOptimize(e.script.labels.count);
    }
    state.counters["bytes"] = e.script.buffer.length;
    state.counters["labels"] = e.script.labels.count;
    // The working folder belongs to the whole process, so later benchmarks need it put back.
    velk::platform::setWorkingFolder(old);
}
BENCHMARK(BM_Boot)->Unit(benchmark::kMillisecond);

// Puts the text straight into the script buffer, as if loaded, without any scenario file. The text
// must leave room for one more byte, the closing zero, which the length doesn't count. The label
// table is built last because it needs the text in place.
void setScript(Engine& e, const std::string& text) {
    allocateScriptBuffer(e);
    ScriptBuffer& b = e.script.buffer;
    std::copy(text.begin(), text.end(), b.bytes.begin());
    b.length = static_cast<std::int32_t>(text.size());
    b.bytes[text.size()] = 0;
    b.fileEnds.fill(kMissingFileEnd);
    resetScriptBoot(e);
    buildLabelTable(e);
}

void BM_MillionAdds(benchmark::State& state) {
    BenchEngine bench;
    Engine& e = *bench.engine;
    // The loop runs in the define block, which returns at `game`: the same
    // statement loop as after it, with a way out that needs no run.
    std::string text = "*define\nfor %1=1 to 1000\n";
    for (int i = 0; i < 1000; ++i) text += "add %0,1\n";
    text += "next\ngame\n";
    setScript(e, text);
    for (auto _ : state) {
        // Without this the second pass would end at 2000000 and fail the check.
        e.script.numVars.values[0] = 0;
        runInterpreter(e, true);
        if (e.script.numVars.values[0] != 1000000) state.SkipWithError("wrong count");
    }
    // 1000 rounds of 1000 adds, 1000 nexts and one for: 1001001 statements.
    state.SetItemsProcessed(state.iterations() * 1001001);  // adds, nexts, for
}
BENCHMARK(BM_MillionAdds)->Unit(benchmark::kMillisecond);

void BM_GotoLastLabel(benchmark::State& state) {
    BenchEngine bench;
    Engine& e = *bench.engine;
    std::string text = "goto *label4999\n";
    for (int i = 0; i < kLabels; ++i) text += "*label" + std::to_string(i) + "\nmov %0,1\n";
    setScript(e, text);
    Token name;
    for (auto _ : state) {
        // The jump moved the position away, so go back to the goto at the start of the text.
        e.script.buffer.position = 0;
        readToken(e, name);
        dispatchCommand(e, name.view(), false);
        benchmark::DoNotOptimize(e.script.buffer.position);
    }
    // Checked once after the timing: the last jump must have ended where the label table puts
    // label4999.
    if (e.script.buffer.position != labelPosition(e, "label4999")) state.SkipWithError("wrong place");
}
BENCHMARK(BM_GotoLastLabel);

}  // namespace

BENCHMARK_MAIN();
