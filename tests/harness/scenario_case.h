// SPDX-License-Identifier: MIT
#pragma once
// Runs small games through the real engine program, headless, and collects
// what it did: exit status, stdout, stderr, trace, screenshots.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velk::testing {

struct ScenarioCase {
    std::string name;
    // File name -> content. Scenario and config text files (*.txt) are UTF-8
    // here and written as cp932; every other file is written as it is.
    std::map<std::string, std::string> files;
    std::string input;  // the input script
    int maxTimeMs = 60000;
    std::vector<std::string> extraArgs;
    std::map<std::string, std::string> env;  // extra environment
    // The game folder as given on the command line; empty: a new folder
    // holding `files`.
    std::filesystem::path gameDir;
};

struct ScenarioResult {
    int exitStatus = -1;
    std::string stdoutText;
    std::string stderrText;               // UTF-8
    std::vector<std::string> trace;       // lines without the leading time
    std::vector<std::string> traceTimed;  // whole lines
    std::filesystem::path gameDir;
    std::filesystem::path screenshotDir;

    // True when some trace line equals `line`.
    bool traced(const std::string& line) const;
    // The trace lines that start with `prefix`.
    std::vector<std::string> traceLines(const std::string& prefix) const;
};

ScenarioResult runScenario(const ScenarioCase& c);

// A case whose program runs on while the test does something else.
class RunningScenario {
public:
    RunningScenario(RunningScenario&& other) noexcept;
    RunningScenario& operator=(RunningScenario&&) = delete;
    // A program still running then is killed.
    ~RunningScenario();
    // Waits for the program's end and collects what it did.
    ScenarioResult finish();
    // Sends the program a signal, as a terminal or a session does.
    void signal(int number) const;

private:
    friend RunningScenario startScenario(const ScenarioCase& c);
    RunningScenario(int pid, std::filesystem::path dir, ScenarioResult result);
    int pid_;
    std::filesystem::path dir_;
    ScenarioResult result_;
};

RunningScenario startScenario(const ScenarioCase& c);

// The stderr form of an error box: the title line, then the box's text.
std::string errorBox(const std::string& title, const std::string& text);

// UTF-8 to cp932 for fixtures (throws when a character has no cp932 form).
std::string toCp932(const std::string& utf8);

// The folder under which every case runs (kept when VELK_KEEP_CASES is set).
std::filesystem::path caseRoot();

}  // namespace velk::testing
