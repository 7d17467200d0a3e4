// Boot of a large scenario, the statement rate of the interpreter loop and
// the cost of a jump.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/script/dispatcher.h"
#include "engine/script/interpreter.h"
#include "engine/script/labels.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/script/variables.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using namespace velk::script;

constexpr int kLabels = 5000;

// A 5 MB scenario in 0.txt...9.txt with 5000 labels between text and commands.
const fs::path& scenarioFolder() {
    static const fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / "velk-script-bench";
        fs::create_directories(dir);
        const std::string filler = "mov %1,%2:add %3,4 ; a statement line of some length\r\n"
                                   "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8 text of the scenario @\r\n";
        const std::size_t perFile = 500 * 1024;
        for (int f = 0; f < 10; ++f) {
            std::ofstream out(dir / (std::to_string(f) + ".txt"), std::ios::binary | std::ios::trunc);
            std::size_t written = 0;
            int label = f * (kLabels / 10);
            std::size_t perLabel = perFile / (kLabels / 10);
            while (written < perFile) {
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

void BM_Boot(benchmark::State& state) {
    fs::path old = fs::current_path();
    velk::platform::setWorkingFolder(scenarioFolder());
    for (auto _ : state) {
        allocateScriptBuffer();
        loadScenario(scriptBuffer);
        resetLabels();
        buildLabelTable();
        benchmark::DoNotOptimize(labelTable.count);
    }
    state.counters["bytes"] = scriptBuffer.length;
    state.counters["labels"] = labelTable.count;
    velk::platform::setWorkingFolder(old);
}
BENCHMARK(BM_Boot)->Unit(benchmark::kMillisecond);

void setScript(const std::string& text) {
    allocateScriptBuffer();
    std::copy(text.begin(), text.end(), scriptBuffer.bytes.begin());
    scriptBuffer.length = static_cast<std::int32_t>(text.size());
    scriptBuffer.fileEnds.fill(kMissingFileEnd);
    resetLabels();
    resetVariables();
    buildLabelTable();
}

// Ends the measured run: the loop returns at its next statement.
void benchEnd(bool) { bootCycleRequested = true; }

void installBenchCommand() {
    static const std::array kCommands{CommandEntry{"benchend", CommandGroup::Both, benchEnd}};
    static bool done = [] {
        installCommandTables();
        registerCommands(kCommands);
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

void BM_MillionAdds(benchmark::State& state) {
    installBenchCommand();
    std::string text = "*define\ngame\n*start\nfor %1=1 to 1000\n";
    for (int i = 0; i < 1000; ++i) text += "add %0,1\n";
    text += "next\nbenchend\n";
    setScript(text);
    for (auto _ : state) {
        numVars.values[0] = 0;
        bootCycleRequested = false;
        findLabel("start");
        runInterpreter(false);
        if (numVars.values[0] != 1000000) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * 1001001);  // adds, nexts, for
}
BENCHMARK(BM_MillionAdds)->Unit(benchmark::kMillisecond);

void BM_GotoLastLabel(benchmark::State& state) {
    installCommandTables();
    std::string text = "goto *label4999\n";
    for (int i = 0; i < kLabels; ++i) text += "*label" + std::to_string(i) + "\nmov %0,1\n";
    setScript(text);
    Token name;
    for (auto _ : state) {
        scriptBuffer.position = 0;
        readToken(name);
        dispatchCommand(name.view(), false);
        benchmark::DoNotOptimize(scriptBuffer.position);
    }
    if (scriptBuffer.position != labelPosition("label4999")) state.SkipWithError("wrong place");
}
BENCHMARK(BM_GotoLastLabel);

}  // namespace

BENCHMARK_MAIN();
