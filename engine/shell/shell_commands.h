#pragma once
#include <span>

#include "engine/script/dispatcher.h"

namespace velk::shell {

// chkdbg, createdebugwindow, errorsave, ctrlalt, versionstr.
std::span<const script::CommandEntry> shellCommands();

}  // namespace velk::shell
