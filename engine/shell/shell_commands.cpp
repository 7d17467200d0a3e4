// The shell's own commands: the author's debug aids and the version box.
#include "engine/shell/shell_commands.h"

#include <array>

#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/script/variables.h"
#include "engine/shell/error_report.h"
#include "engine/shell/window_proc.h"
#include "platform/files.h"

namespace velk::shell {
namespace {

using script::CommandEntry;
using script::CommandGroup;

// Stores 1 in the numeric variable named by the argument when the game has a file called 80267351,
// otherwise 0.
void cmdChkdbg(bool) {
    if (script::skipBlanks() != '%') reportErrorf("構文エラー", "chkdbgの第一引数は数字変数です。");
    // Steps over the percent sign so that readNumber starts at the variable's number.
    ++script::scriptBuffer.position;
    std::int32_t& v = script::numVar(script::readNumber());
    v = platform::gameFileExists("80267351") ? 1 : 0;
}

// This command and the next two only raise a flag in debugFlags; none of them takes an argument or
// clears a flag.
void cmdCreatedebugwindow(bool) { debugFlags.titleDisplay = true; }
void cmdErrorsave(bool) { debugFlags.errorSave = true; }
void cmdCtrlalt(bool) { debugFlags.ctrlAlt = true; }

// Both strings are parsed into locals first, so an error that unwinds out of the parsing leaves
// the old lines untouched.
void cmdVersionstr(bool) {
    std::string first = script::readString();
    script::expectComma();
    std::string second = script::readString();
    versionLine1 = std::move(first);
    versionLine2 = std::move(second);
}

constexpr std::array kCommands = {
    CommandEntry{"chkdbg", CommandGroup::DefineOnly, cmdChkdbg},
    CommandEntry{"createdebugwindow", CommandGroup::DefineOnly, cmdCreatedebugwindow},
    CommandEntry{"errorsave", CommandGroup::DefineOnly, cmdErrorsave},
    CommandEntry{"ctrlalt", CommandGroup::DefineOnly, cmdCtrlalt},
    CommandEntry{"versionstr", CommandGroup::DefineOnly, cmdVersionstr},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const CommandEntry> shellCommands() { return kCommands; }

}  // namespace velk::shell
