// SPDX-License-Identifier: MIT
// The shell's own commands: the author's debug aids and the version box.
#include "engine/commands/shell_commands.h"

#include <array>

#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/menu_bar.h"
#include "platform/files.h"

namespace velk::shell {
namespace {

using script::CommandEntry;
using script::CommandGroup;

// Define-only commands for the author's debug aids and the version text. Most of them just record
// a setting in the engine's shell state, while chkdbg answers the scenario instead, writing 1 or 0
// into a numeric variable according to whether a file of a fixed name exists.
void cmdChkdbg(Engine& e, bool) {
    if (script::skipBlanks(e) != '%') reportErrorf(e, "構文エラー", "chkdbgの第一引数は数字変数です。");
    // Steps over the % so that readNumber sees the variable's number: `chkdbg %5` sets variable 5.
    ++e.script.buffer.position;
    std::int32_t& v = script::numVar(e, script::readNumber(e));
    v = e.files.exists("80267351") ? 1 : 0;
}

void cmdCreatedebugwindow(Engine& e, bool) { e.shell.debug.titleDisplay = true; }
void cmdErrorsave(Engine& e, bool) { e.shell.debug.errorSave = true; }
void cmdCtrlalt(Engine& e, bool) { e.shell.debug.ctrlAlt = true; }

void cmdVersionstr(Engine& e, bool) {
    std::string first = script::readString(e);
    script::expectComma(e);
    std::string second = script::readString(e);
    // Stored only after both strings and the comma have been read, so an error in the second
    // argument leaves the old lines in place.
    e.shell.versionLine1 = std::move(first);
    e.shell.versionLine2 = std::move(second);
}

constexpr std::array kCommands = {
    CommandEntry{"chkdbg", CommandGroup::DefineOnly, cmdChkdbg},
    CommandEntry{"createdebugwindow", CommandGroup::DefineOnly, cmdCreatedebugwindow},
    CommandEntry{"errorsave", CommandGroup::DefineOnly, cmdErrorsave},
    CommandEntry{"ctrlalt", CommandGroup::DefineOnly, cmdCtrlalt},
    CommandEntry{"versionstr", CommandGroup::DefineOnly, cmdVersionstr},
};

}  // namespace

std::span<const CommandEntry> shellCommands() { return kCommands; }

}  // namespace velk::shell
