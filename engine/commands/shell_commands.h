// SPDX-License-Identifier: MIT
#pragma once
#include <span>

#include "engine/core/command_entry.h"

namespace velk::shell {

// chkdbg, createdebugwindow, errorsave, ctrlalt, versionstr.
std::span<const script::CommandEntry> shellCommands();

}  // namespace velk::shell
