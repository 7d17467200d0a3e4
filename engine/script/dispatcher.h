#pragma once
// The command table: every command name with its group and handler.
#include <span>
#include <string_view>

namespace velk::script {

enum class CommandGroup : std::uint8_t {
    Both,        // accepted in the define block and after it
    DefineOnly,  // only from *define up to game
    RunOnly,     // only after game
};

// A handler reads its own arguments from the scenario position.
using CommandHandler = void (*)(bool defineMode);

struct CommandEntry {
    std::string_view name;  // lower case; the text must outlive the table (a literal)
    CommandGroup group;
    CommandHandler handler;
};

// Adds a module's commands. Each module keeps its own table and adds it once
// from installCommandTables; a name given twice is a programming error.
void registerCommands(std::span<const CommandEntry> entries);

// Registers every built module's table; runs once, at the first dispatch
// unless called earlier.
void installCommandTables();

// Runs the command `name` (lower case) if the current mode accepts it.
void dispatchCommand(std::string_view name, bool defineMode);

// The entry of a name, whatever its group; nullptr when there is none.
const CommandEntry* findCommand(std::string_view name);

}  // namespace velk::script
