// SPDX-License-Identifier: MIT
#include "engine/commands/archive_commands.h"

#include <array>
#include <string>

#include "archive/archive.h"
#include "archive/plugins.h"
#include "engine/core/readers.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"

namespace velk::script {
namespace {

// Script commands that write into the engine's shared archive state, and the hook-up that gives
// the same state its error reporting and its temporary folder. The handlers read a string from the
// scenario where they take one and store or register it at once; the table lists them as
// define-only commands.
void cmdVka(Engine& e, bool) { e.archives.enabled = true; }

void cmdVkadir(Engine& e, bool) { archive::setArchiveFolder(e.archives, readString(e)); }

void cmdArc(Engine& e, bool) {
    std::string registration = readString(e);
    // Libraries of the original platform cannot be loaded here; the trace
    // says which registrations will never deliver anything.
    if (auto note = archive::registerArchivePlugin(e.archives, registration)) shell::trace(e, "plugin", *note);
}

constexpr std::array kCommands = {
    CommandEntry{"vka", CommandGroup::DefineOnly, cmdVka},
    CommandEntry{"vkadir", CommandGroup::DefineOnly, cmdVkadir},
    CommandEntry{"arc", CommandGroup::DefineOnly, cmdArc},
};

}  // namespace

std::span<const CommandEntry> archiveCommands() { return kCommands; }

void connectArchives(Engine& e) {
    // The lambda holds a reference to the engine, so the engine must outlive every call made
    // through this handler.
    e.archives.errorHandler = [&e](std::string_view title, std::string_view text) { shell::reportError(e, title, text); };
    archive::setTemporaryFolder(e.archives, shell::temporaryFolder(e));
}

}  // namespace velk::script
