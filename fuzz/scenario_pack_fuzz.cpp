// SPDX-License-Identifier: MIT
// Packed scenarios (velkscn.dat): unscrambled and unpacked as the engine
// loads them, then the label table built from the text.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "archive/scenario_pack.h"
#include "engine/core/labels.h"
#include "engine/core/scenario_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // Packing is its own inverse.
    std::vector<std::uint8_t> twice(bytes.begin(), bytes.end());
    velk::archive::scrambleScenario(twice);
    velk::archive::scrambleScenario(twice);
    if (!std::equal(twice.begin(), twice.end(), bytes.begin())) std::abort();
    (void)velk::archive::textModeContent(bytes);
    (void)velk::archive::unpackScenario(bytes);

    velk::fuzz::LoaderEngine& loader = velk::fuzz::loaderEngine();
    velk::Engine& e = *loader.engine;
    loader.writeInput("velkscn.dat", bytes);
    try {
        velk::script::allocateScriptBuffer(e);
        velk::script::loadScenario(e);
        velk::script::buildLabelTable(e);
    } catch (const velk::shell::EngineExit&) {
    }
    // The buffer stays for the next input: allocating and freeing 5 MB
    // under the address sanitizer cost more than the rest of the input.
    return 0;
}
