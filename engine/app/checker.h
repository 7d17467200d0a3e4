// SPDX-License-Identifier: MIT
#pragma once
// velkora --check: every statement of the scenario read once, in file order,
// by the engine's own handlers in checking mode (see check_state.h), with the
// diagnostics printed compiler-style.
#include <ostream>

namespace velk {
struct Engine;
}

namespace velk::script {

// Checks the game in the working folder with an engine whose checking mode
// is on, and writes "FILE:LINE: error: MESSAGE" lines (UTF-8) in scenario
// order, then the summary line. The result is the number of errors.
int checkGame(Engine& e, std::ostream& out);

}  // namespace velk::script
