// SPDX-License-Identifier: MIT
// Save files: the input is slot 1 of a game that loads it and plays on
// from where it says, headless, with a few clicks to get past waits, until
// the game ends, fails, or has spent its budget of statements and frames.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/save_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velk::fuzz::clearGameFolder();
    const std::string game = velk::fuzz::saveGame(true);
    velk::fuzz::writeInput(velk::fuzz::gameFolder() / "0.txt",
                           {reinterpret_cast<const std::uint8_t*>(game.data()), game.size()});
    velk::fuzz::writeInput(velk::fuzz::gameFolder() / "save1.dat", {data, size});
    velk::fuzz::runBudgeted(velk::fuzz::playerActions());
    return 0;
}
