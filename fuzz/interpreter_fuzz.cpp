// SPDX-License-Identifier: MIT
// The scenario interpreter: the input is 0.txt of a game run headless by a
// fresh engine, with a few clicks to get past waits, until it ends, fails,
// or has spent its budget of statements and frames.
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every run starts from the same folder.
    velk::fuzz::clearGameFolder();
    velk::fuzz::writeInput(velk::fuzz::gameFolder() / "0.txt", {data, size});
    velk::fuzz::runBudgeted(velk::fuzz::playerActions());
    return 0;
}
