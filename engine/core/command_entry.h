// SPDX-License-Identifier: MIT
#pragma once
// The command table: every command name with its group and handler.
#include <span>
#include <string_view>

namespace velk {
struct Engine;
}

namespace velk::script {

enum class CommandGroup : std::uint8_t {
    Both,        // accepted in the define block and after it
    DefineOnly,  // only from *define up to game
    RunOnly,     // only after game
};

// A handler reads its own arguments from the scenario position.
using CommandHandler = void (*)(Engine& e, bool defineMode);

struct CommandEntry {
    std::string_view name;  // lower case; the text must outlive the table (a literal)
    CommandGroup group;
    CommandHandler handler;
};

// Runs the command `name` (lower case) if the current mode accepts it.
void dispatchCommand(Engine& e, std::string_view name, bool defineMode);

// The entry of a name, whatever its group; nullptr when there is none. The
// table is built from every module's own table at the first lookup and never
// changes after.
const CommandEntry* findCommand(std::string_view name);

}  // namespace velk::script
