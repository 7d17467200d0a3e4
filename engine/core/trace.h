// SPDX-License-Identifier: MIT
#pragma once
// The trace: one UTF-8 line per observable event, "<engine ms> <event> <details>".
#include <string_view>

namespace velk {
struct Engine;
}

namespace velk::shell {

bool tracing(const Engine& e);  // the trace file is open
void trace(Engine& e, std::string_view event, std::string_view detailsUtf8);
// The details are cp932 (scenario text); they are written as UTF-8.
void traceCp932(Engine& e, std::string_view event, std::string_view detailsCp932);
// One `refused NAME` line for each file name the game folder's confinement
// turned away since the last call.
void traceRefusals(Engine& e);

}  // namespace velk::shell
