// SPDX-License-Identifier: MIT
#pragma once
// Games played by the engine program's own entry, in this process, headless,
// while the test edits their files: each edit is written just before the
// engine hears of a change (the input's `reload`, or Shift+R), as an author's
// editor writes while the game waits.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velk::testing {

// File name -> content; *.txt files are UTF-8 here and written as cp932.
using GameFiles = std::map<std::string, std::string>;

struct ReloadCase {
    std::string name;
    GameFiles files;             // the game as it starts
    std::vector<GameFiles> edits;  // written at the first change, the second, ...
    std::string input;           // the input script
    // Besides --headless --input --trace --screenshot-dir --max-time; the
    // author's switch is one of them.
    std::vector<std::string> args = {"--reload"};
};

struct ReloadResult {
    int exitStatus = -1;
    std::vector<std::string> trace;  // without the times
    std::string stderrText;
    // What the window would have drawn over the picture, call by call.
    std::vector<platform::AuthorView> views;
    std::filesystem::path dir;  // screenshots are here

    bool traced(const std::string& line) const;
    std::vector<std::string> traceLines(const std::string& prefix) const;
    // The text segments printed, in order.
    std::vector<std::string> texts() const;
    // The notices shown, in order (each once, as it came).
    std::vector<std::string> notices() const;
};

ReloadResult runReloading(const ReloadCase& c);

}  // namespace velk::testing
