// SPDX-License-Identifier: MIT
#pragma once
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/message_source.h"

namespace velk::platform {

struct InputScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads and parses an input script file; throws InputScriptError with a
// message naming the file and line.
std::vector<ScriptAction> loadInputScript(const std::filesystem::path& file);

}  // namespace velk::platform
