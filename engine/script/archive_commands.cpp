/*
 * Three define-block commands pass their arguments from the scenario to the archive module, and
 * connectArchives gives that module the shell's error reporter and temporary folder. The handlers
 * keep no state of their own; the dispatcher reaches them through the table that archiveCommands
 * returns.
 */
#include "engine/script/archive_commands.h"

#include <array>
#include <string>

#include "archive/archive.h"
#include "archive/plugins.h"
#include "engine/script/readers.h"
#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/shell/trace.h"

namespace velk::script {
namespace {

void cmdVka(bool) { archive::enableArchives(); }

void cmdVkadir(bool) { archive::setArchiveFolder(readString()); }

void cmdArc(bool) {
    std::string registration = readString();
    // Libraries of the original platform cannot be loaded here; the trace
    // says which registrations will never deliver anything.
    if (auto note = archive::registerArchivePlugin(registration)) shell::trace("plugin", *note);
}

[[noreturn]] void archiveError(std::string_view title, std::string_view text) { shell::reportError(title, text); }

constexpr std::array kCommands = {
    CommandEntry{"vka", CommandGroup::DefineOnly, cmdVka},
    CommandEntry{"vkadir", CommandGroup::DefineOnly, cmdVkadir},
    CommandEntry{"arc", CommandGroup::DefineOnly, cmdArc},
};

}  // namespace

std::span<const CommandEntry> archiveCommands() { return kCommands; }

// The handler goes in first, so it is already set when the folder is handed over.
void connectArchives() {
    archive::setErrorHandler(archiveError);
    archive::setTemporaryFolder(shell::temporaryFolder());
}

}  // namespace velk::script
