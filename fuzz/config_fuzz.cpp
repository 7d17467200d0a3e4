// SPDX-License-Identifier: MIT
// config.txt as the engine reads it at start.
#include <cstdint>
#include <span>

#include "engine/app/window_proc.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velk::fuzz::LoaderEngine& loader = velk::fuzz::loaderEngine();
    velk::Engine& e = *loader.engine;
    loader.writeInput("config.txt", {data, size});
    velk::shell::readConfig(e);
    return 0;
}
