// The command table and the dispatch of one command statement.
#include "engine/script/dispatcher.h"

#include <stdexcept>
#include <string>

#include "engine/graphics/graphics.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/picture_tool_commands.h"
#include "engine/graphics/screen_commands.h"
#include "engine/script/archive_commands.h"
#include "engine/script/control_flow.h"
#include "engine/script/interpreter.h"
#include "engine/script/name_index.h"
#include "engine/script/variables.h"
#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/shell/shell_commands.h"
#include "engine/text/text_module.h"

namespace velk::script {

namespace {

// Room for every command of the engine with the index at most half full.
constexpr std::size_t kMaxCommands = 512;

struct CommandTable {
    std::array<CommandEntry, kMaxCommands> entries{};
    std::int32_t count = 0;
    NameIndex<1024> index;
    bool installed = false;
};
CommandTable commandTable;

}  // namespace

void registerCommands(std::span<const CommandEntry> entries) {
    auto& t = commandTable;
    for (const CommandEntry& e : entries) {
        if (t.count == static_cast<std::int32_t>(kMaxCommands)) throw std::logic_error("command table full");
        if (!t.index.insert(e.name, t.count)) throw std::logic_error("command registered twice: " + std::string(e.name));
        t.entries[static_cast<std::size_t>(t.count++)] = e;
    }
}

// The one place where each module's table joins the command table.
void installCommandTables() {
    if (commandTable.installed) return;
    commandTable.installed = true;
    registerCommands(controlFlowCommands());
    registerCommands(variableCommands());
    registerCommands(interpreterCommands());
    registerCommands(shell::shellCommands());
    registerCommands(archiveCommands());
    registerCommands(text::textCommands());
    registerCommands(graphics::imageCommands());
    registerCommands(graphics::sceneCommands());
    registerCommands(graphics::effectCommands());
    registerCommands(graphics::screenCommands());
    registerCommands(graphics::pictureToolCommands());
}

const CommandEntry* findCommand(std::string_view name) {
    installCommandTables();
    std::int32_t row = commandTable.index.find(name);
    return row < 0 ? nullptr : &commandTable.entries[static_cast<std::size_t>(row)];
}

void dispatchCommand(std::string_view name, bool defineMode) {
    if (rightClickRestartRequest) {
        shell::startScenario();
        return;
    }
    const CommandEntry* e = findCommand(name);
    bool accepted = e && (e->group == CommandGroup::Both ||
                          (e->group == CommandGroup::DefineOnly) == defineMode);
    // Run mode: the voice shorthand (v..., dv...) for names that are no
    // command joins here with the sound modules.
    if (!accepted) shell::reportErrorf("構文エラー", "不正な命令\"%s\"です。", std::string(name));
    e->handler(defineMode);
}

}  // namespace velk::script
