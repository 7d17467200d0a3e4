// SPDX-License-Identifier: MIT
#pragma once
// Shorthands for running small scenarios through the engine program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/scenario_case.h"

namespace velk::script::testing {

using velk::testing::ScenarioCase;
using velk::testing::ScenarioResult;

// The full-width digits that a text line prints for a number.
inline std::string fw(long long v) {
    static const char* digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string out = v < 0 ? "－" : "";
    for (char c : std::to_string(v < 0 ? -v : v)) out += digits[c - '0'];
    return out;
}

// An input script of n left clicks.
inline std::string clicks(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "click\n";
    return out;
}

// Runs 0.txt (a define block `*define` / `game` is put in front unless the
// text has its own).
inline ScenarioResult play(const std::string& name, const std::string& scenario, const std::string& input = "") {
    ScenarioCase c;
    c.name = name;
    std::string text = scenario.find("*define") == std::string::npos ? "*define\ngame\n" + scenario : scenario;
    c.files["0.txt"] = text;
    c.input = input;
    c.maxTimeMs = 20000;
    return velk::testing::runScenario(c);
}

// The text segments printed, in order.
inline std::vector<std::string> texts(const ScenarioResult& r) {
    std::vector<std::string> out;
    for (const auto& l : r.traceLines("text ")) out.push_back(l.substr(5));
    return out;
}

// The run ended with this error box; `place` is its "N.txt line:L" line.
inline void expectErrorBox(const ScenarioResult& r, const std::string& title, const std::string& message,
                           const std::string& place = "") {
    EXPECT_EQ(r.exitStatus, 1) << r.stderrText;
    std::string head = title + "\n" + message + "\n\n" + place;
    EXPECT_NE(r.stderrText.find(head), std::string::npos) << "stderr:\n" << r.stderrText << "\nexpected:\n" << head;
    EXPECT_TRUE(r.traced("error " + title + " " + message)) << r.stderrText;
}

}  // namespace velk::script::testing
