// SPDX-License-Identifier: MIT
#pragma once
// Small games for the effect tests: pictures written as BMP files, the
// screenshots read back, and the engine times of trace lines.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "picture/surface.h"
#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"
#include "tests/support/pictures.h"

namespace velk::effects::testing {

using velk::testing::ScenarioCase;
using velk::testing::ScenarioResult;

using velk::testing::bmp;
using velk::testing::countWrong;
using velk::testing::game;
using velk::testing::pixelOf;
using velk::testing::Rgb;
using velk::testing::screenshot;
using velk::testing::T;

// The engine time of the n-th trace line (from 0) that starts with `prefix`.
inline std::optional<int> timeOf(const ScenarioResult& r, const std::string& prefix, int n = 0) {
    for (const std::string& line : r.traceTimed) {
        const auto space = line.find(' ');
        if (space == std::string::npos || line.compare(space + 1, prefix.size(), prefix) != 0) continue;
        if (n-- == 0) return std::stoi(line.substr(0, space));
    }
    return std::nullopt;
}

}  // namespace velk::effects::testing
