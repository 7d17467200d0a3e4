// SPDX-License-Identifier: MIT
#pragma once
// Runs a tool binary through the shell with no terminal on standard input
// and collects its exit code and output.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/read_file.h"

namespace velk::testing {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The names in a folder, sorted: what a tool left behind.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// `prefix` goes before the command inside the same shell (limits, traps).
inline ToolRun runTool(const std::string& tool, const std::string& args, const std::string& prefix = "") {
    platform::TempFolder scratch;
    scratch.create();
    const auto out = scratch.path() / "out", err = scratch.path() / "err", rc = scratch.path() / "rc";
    const std::string command = "(" + prefix + " " + quoted(tool) + " " + args + ") >" + quoted(out.string()) +
                                " 2>" + quoted(err.string()) + " </dev/null; echo $? >" + quoted(rc.string());
    std::system(("sh -c " + quoted(command)).c_str());
    ToolRun r;
    r.out = readFileString(out);
    r.err = readFileString(err);
    r.exitCode = std::atoi(readFileString(rc).c_str());
    return r;
}

}  // namespace velk::testing
