// SPDX-License-Identifier: MIT
#pragma once
// Small games for the end-to-end tests.
#include <string>

#include "tests/harness/scenario_case.h"

namespace velk::testing {

// A game whose define block holds `define` and whose *start block is `body`.
inline ScenarioCase game(const std::string& name, const std::string& body, const std::string& input = "",
                         const std::string& define = "") {
    ScenarioCase c;
    c.name = name;
    c.files["0.txt"] = "*define\n" + define + "game\n*start\n" + body;
    c.input = input;
    return c;
}

}  // namespace velk::testing
