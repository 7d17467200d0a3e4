// SPDX-License-Identifier: MIT
#pragma once
// Checking mode: the whole scenario walked once, statement by statement,
// with the engine's own command handlers and argument readers, for authors.
//
// Why the handlers themselves: a separate description of each command's
// arguments would drift from what the engine accepts. Instead the dispatcher
// runs the real handler, and the few places where a handler reaches outside
// the engine's memory ask `checking(e)` first: jumps and the call stack
// (labels are only recorded), waits, presenting the window, effects, the
// printer's drawing and delays, playing sounds and movies (the file is only
// looked up), decoding pictures, and every file written. A wait or a file
// write that is reached anyway ends the statement with CheckStop, after the
// handler has read its arguments. A new command is therefore checked as soon
// as it is in the command table, through the same readers it runs with.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velk {
struct Engine;
}

namespace velk::script {

enum class Severity : std::uint8_t { Error, Warning, Note };

struct Diagnostic {
    std::int32_t position = 0;  // in the scenario buffer
    Severity severity = Severity::Error;
    std::string message;  // cp932, the engine's own text where it has one
};

struct LabelReference {
    std::string name;  // as written
    std::int32_t position = 0;
};

struct CheckState {
    bool active = false;
    // Set while a command statement runs: labels read then are references.
    bool inStatement = false;
    std::vector<Diagnostic> diagnostics;
    std::vector<LabelReference> labelReferences;
    // Where each row of the label table is defined (the `*`).
    std::vector<std::int32_t> labelDefinitions;
    bool archivesRead = false;
    // Members of arc.vka ... arc9.vka, normalised as the archives store them.
    std::unordered_set<std::string> archiveMembers;
    // Names already looked up, so that each missing file is said once.
    std::unordered_map<std::string, bool> lookedUp;
    // The file number and line of a scenario file that could not be read
    // (file -1: none, or a failure of no one line).
    struct LoadFailure {
        int file = -1;
        int line = 0;
    } loadFailure;
};

// Thrown by reportError in checking mode: the statement is wrong.
struct CheckError {
    std::string title;  // cp932
    std::string text;   // cp932
};

// Thrown where a handler would wait or write: the statement is done.
struct CheckStop {};

inline bool checking(const Engine& e);

// Checking mode: a warning at the statement being checked (the first one
// only, when several are given there).
void checkWarning(Engine& e, std::string cp932Message);

// Checking mode: true when the picture, sound or movie `cp932Name` is a loose
// game file or an archive member the engine would find; otherwise the
// engine's load error is recorded at the current position, unless
// `silenced` (noloaderror and the like) or the name is empty (a variable
// holds no value while checking).
bool checkResource(Engine& e, std::string_view cp932Name, bool silenced);

}  // namespace velk::script
