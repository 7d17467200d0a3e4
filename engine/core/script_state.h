// SPDX-License-Identifier: MIT
#pragma once
// The interpreter's state: the scenario buffer, the labels and the stack,
// the variables and the logs of files and labels seen.
#include <cstdint>
#include <memory>

#include "engine/core/check_state.h"
#include "engine/core/labels.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"

namespace velk {
struct Engine;
}

namespace velk::script {

struct ScriptState {
    // Allocated and loaded by the boot cycle itself, freed at its end.
    ScriptBuffer buffer;
    // From here to defineEnded: what every boot cycle starts afresh.
    LabelTable labels;
    CallStack callStack;
    NumVars numVars;
    StrVars strVars;
    IntLimits intLimits;
    ArrayTable arrays;
    NumAliases numAliases;
    StrAliases strAliases;
    bool bootCycleRequested = false;        // definereset: the run loop returns at its next statement
    bool rightClickRestartRequest = false;  // the right-click menu's reset; cleared by startScenario
    bool defineEnded = false;
    // Seeded by the boot cycle (seedRandom) after the reset.
    std::uint32_t randomState = 1;
    // Never reset: what was seen survives new boot cycles.
    NameLog fileLog;
    NameLog labelLog;
    // velkora --check: set once, before the scenario is read.
    CheckState check;
};

// Back to a default-constructed value in place: the large tables would not
// fit a temporary on the stack.
template <typename T>
void resetInPlace(T& x) {
    std::destroy_at(&x);
    std::construct_at(&x);
}

// A boot cycle: labels, stack, every variable, arrays, aliases, limits and
// the interpreter's flags back to their defaults.
void resetScriptBoot(Engine& e);

}  // namespace velk::script
