// SPDX-License-Identifier: MIT
#pragma once
// The scenario read statement by statement without running it, as the
// interpreter loop divides it: for finding a place again in a changed
// scenario and for showing the author what ran.
#include <cstdint>
#include <string>

#include "engine/core/scenario_file.h"

namespace velk::script {

// From `at` past what the loop steps over without acting: blanks, line
// breaks, `:`, `~` and comments. Stops at a statement, a label or the end.
std::int32_t skipToStatement(const ScriptBuffer& b, std::int32_t at);

// The end of the statement that starts at `at` (not past it): a command ends
// at `:`, `;` or the line's end outside quotes; a text at the line's end, or
// just after `@` or `\` in text-gosub mode.
std::int32_t statementEnd(const ScriptBuffer& b, std::int32_t at, bool textGosub);

// A label is defined at `at`: a `*` first on its line.
bool labelDefinitionAt(const ScriptBuffer& b, std::int32_t at);

// Walks the statements from `from` (a label's position) through its
// section, up to the next label defined or the end.
class StatementWalk {
public:
    StatementWalk(const ScriptBuffer& b, std::int32_t from, bool textGosub);
    // The next statement's start, or false at the section's end (where()
    // then stands at that label or at the end).
    bool next();
    std::int32_t where() const { return at_; }
    // The current statement's end, after next() gave it.
    std::int32_t end() const { return end_; }

private:
    const ScriptBuffer& b_;
    std::int32_t at_;
    std::int32_t end_;
    bool textGosub_;
    bool started_ = false;
};

// The command word of the statement at `at` (lower case), empty for text.
std::string commandWord(const ScriptBuffer& b, std::int32_t at);

// A scenario file's text in the buffer: from `begin` to `end`, the line
// break after it.
struct FileSpan {
    std::int32_t begin = 0;
    std::int32_t end = 0;
};
// A packed scenario is one file, number 0.
bool packedScenario(const ScriptBuffer& b);
// The number of the file that holds `p`, and its span; -1 past the last.
int fileAt(const ScriptBuffer& b, std::int32_t p, FileSpan& span);
// The span of file `number`; false when the scenario has no such file.
bool fileSpan(const ScriptBuffer& b, int number, FileSpan& span);
// "N.txt:LINE" of a position, as an author finds it in the editor
// ("velkscn.dat:LINE" in a packed scenario).
std::string placeName(const ScriptBuffer& b, std::int32_t p);

}  // namespace velk::script
