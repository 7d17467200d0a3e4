// SPDX-License-Identifier: MIT
// The command table and the dispatch of one command statement.
#include "engine/core/command_entry.h"

#include <array>
#include <stdexcept>
#include <string>

#include "engine/graphics/graphics.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/picture_tool_commands.h"
#include "engine/graphics/screen_commands.h"
#include "engine/save/save.h"
#include "engine/commands/archive_commands.h"
#include "engine/commands/control_flow.h"
#include "engine/app/interpreter.h"
#include "engine/core/name_index.h"
#include "engine/commands/system_commands.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/commands/menu_commands.h"
#include "engine/commands/shell_commands.h"
#include "engine/sound/sound_commands.h"
#include "engine/text/input_dialog.h"
#include "engine/text/text_module.h"
#include "engine/video/video.h"

namespace velk::script {

namespace {

// Room for every command of the engine.
constexpr std::size_t kMaxCommands = 512;

// Turns a command's name into a call of the handler its module registered. The module tables are
// copied once, at the first lookup, into one flat array, and the name index gives each name's row
// there. dispatchCommand looks the name up, compares the entry's group with the define or run
// mode, tries voice names in run mode, and ends in a handler call or the error box.
struct CommandTable {
    std::array<CommandEntry, kMaxCommands> entries{};
    std::int32_t count = 0;
    NameIndex<kMaxCommands> index;

    // A name given twice is a programming error.
    void add(std::span<const CommandEntry> moduleCommands) {
        for (const CommandEntry& entry : moduleCommands) {
            // Tested before the insert, so the row given to the index is one the array has: with
            // 512 rows taken, the next entry throws here.
            if (count == static_cast<std::int32_t>(kMaxCommands)) throw std::logic_error("command table full");
            if (!index.insert(entry.name, count)) throw std::logic_error("command registered twice: " + std::string(entry.name));
            entries[static_cast<std::size_t>(count++)] = entry;
        }
    }
};

// The one place where each module's table joins the command table.
const CommandTable& commandTable() {
    static const CommandTable table = [] {
        CommandTable t;
        for (std::span<const CommandEntry> moduleCommands :
             {controlFlowCommands(), variableCommands(), interpreterCommands(), systemCommands(), shell::shellCommands(), shell::menuCommands(),
              archiveCommands(), text::textCommands(), text::inputCommands(), graphics::imageCommands(), graphics::sceneCommands(),
              graphics::effectCommands(), graphics::screenCommands(), graphics::pictureToolCommands(),
              sound::soundCommands(), video::videoCommands(), save::saveGameCommands(), save::systemFileCommands(),
              save::rightMenuCommands()})
            t.add(moduleCommands);
        return t;
    }();
    return table;
}

}  // namespace

const CommandEntry* findCommand(std::string_view name) {
    const CommandTable& t = commandTable();
    // A negative row means an unknown name. The pointer given back leads into the static table and
    // stays good for the rest of the run.
    std::int32_t row = t.index.find(name);
    return row < 0 ? nullptr : &t.entries[static_cast<std::size_t>(row)];
}

void dispatchCommand(Engine& e, std::string_view name, bool defineMode) {
    // A pending restart takes the place of the statement: the named command is not run.
    if (e.script.rightClickRestartRequest) {
        shell::startScenario(e);
        return;
    }
    const CommandEntry* entry = findCommand(name);
    // In define mode a DefineOnly entry gives true == true and passes, a run-only one false ==
    // true and fails; in run mode it is the other way round.
    bool accepted = entry && (entry->group == CommandGroup::Both ||
                              (entry->group == CommandGroup::DefineOnly) == defineMode);
    // Run mode: a name that is no command of this mode and begins with dv
    // or v is a voice, voice\NAME.wav.
    if (!accepted && !defineMode && !name.empty() && name[0] == 'v') {
        // A real run-mode command beginning with v was accepted above and never gets here. "v12"
        // plays "12" with false, "dv12" plays "12" with true.
        sound::playVoice(e, name.substr(1), false);
        return;
    }
    if (!accepted && !defineMode && name.size() >= 2 && name[0] == 'd' && name[1] == 'v') {
        sound::playVoice(e, name.substr(2), true);
        return;
    }
    if (!accepted) shell::reportErrorf(e, "構文エラー", "不正な命令\"%s\"です。", std::string(name));
    // Relies on reportErrorf not returning: for an unknown name entry is null here.
    entry->handler(e, defineMode);
}

}  // namespace velk::script
