// SPDX-License-Identifier: MIT
#include "engine/app/statements.h"

#include <algorithm>

#include "engine/core/readers.h"
#include "platform/ascii.h"
#include "platform/encoding.h"

namespace velk::script {

// One pass crosses one separator or one comment, so a mixture of them is passed in a single call.
// A 0 byte falls to the default, which makes the scenario's end a stopping place like a statement.
std::int32_t skipToStatement(const ScriptBuffer& b, std::int32_t at) {
    for (;;) {
        switch (scriptByte(b, at)) {
            case ' ':
            case '\t':
            case '\n':
            case ':':
            case '~': ++at; continue;
            // The comment is read up to its line break, not past it; the next pass steps over the
            // break as a separator.
            case ';':
                while (scriptByte(b, at) != '\n' && scriptByte(b, at) != 0) ++at;
                continue;
            default: return at;
        }
    }
}

// The returned place still holds the `:`, `;` or line break, which skipToStatement steps over
// next. In `say "a:b":wait` the colon at offset 6 is quoted, so the end is offset 9.
std::int32_t statementEnd(const ScriptBuffer& b, std::int32_t at, bool textGosub) {
    if (isCommandStart(scriptByte(b, at))) {
        // Neither `"`, `:` nor `;` is ever the second byte of a cp932
        // character, so the bytes can be looked at one by one.
        bool quoted = false;
        for (;; ++at) {
            const std::uint8_t c = scriptByte(b, at);
            // Tested before the quotes, so a quote left open ends with its line and does not
            // swallow the next one.
            if (c == 0 || c == '\n') return at;
            if (c == '"') quoted = !quoted;
            else if (!quoted && (c == ':' || c == ';')) return at;
        }
    }
    for (;;) {
        const std::uint8_t c = scriptByte(b, at);
        if (c == 0 || c == '\n') return at;
        // The second byte of a cp932 character can have the value of `@` or `\`, so both bytes are
        // passed together. A lead byte just before the 0 is passed alone, or the scan would jump
        // over the end.
        if (platform::isLeadByte(c) && scriptByte(b, at + 1) != 0) {
            at += 2;
            continue;
        }
        ++at;
        // Tested after the step, so the `@` belongs to this statement: `ab@cd` ends at offset 3
        // and the next one starts at `c`.
        if (textGosub && (c == '@' || c == '\\')) return at;
    }
}

bool labelDefinitionAt(const ScriptBuffer& b, std::int32_t at) {
    if (scriptByte(b, at) != '*') return false;
    for (std::int32_t i = at - 1; i >= 0; --i) {
        const std::uint8_t c = scriptByte(b, i);
        if (c == '\n') return true;
        if (!isBlank(c)) return false;
    }
    // Nothing but blanks back to the buffer's start: the label is on the very first line.
    return true;
}

// The walk keeps a reference to the buffer, which must outlive it and stay unchanged meanwhile.
StatementWalk::StatementWalk(const ScriptBuffer& b, std::int32_t from, bool textGosub)
    : b_(b), at_(from), end_(from), textGosub_(textGosub) {}

bool StatementWalk::next() {
    // The first call looks from the starting place itself, later ones from the end of the
    // statement before. After a false, end_ has not moved, so another call gives false at the same
    // place.
    at_ = started_ ? end_ : at_;
    started_ = true;
    for (;;) {
        at_ = skipToStatement(b_, at_);
        const std::uint8_t c = scriptByte(b_, at_);
        if (c == 0) return false;
        if (c != '*') break;
        // A label behind `:` is read over as the loop reads it, and defines
        // nothing; one first on its line begins the next section.
        if (labelDefinitionAt(b_, at_)) return false;
        ++at_;
        while (isCommandStart(scriptByte(b_, at_)) || (scriptByte(b_, at_) >= '0' && scriptByte(b_, at_) <= '9')) ++at_;
    }
    end_ = statementEnd(b_, at_, textGosub_);
    return true;
}

std::string commandWord(const ScriptBuffer& b, std::int32_t at) {
    std::string word;
    // Digits count only behind a first letter, so a text that starts with a digit gives an empty
    // word.
    for (std::uint8_t c = scriptByte(b, at); isCommandStart(c) || (!word.empty() && c >= '0' && c <= '9');
         c = scriptByte(b, ++at))
        word += static_cast<char>(platform::foldAscii(c));
    return word;
}

// One recorded file end is enough to make the scenario unpacked; an empty list counts as packed.
bool packedScenario(const ScriptBuffer& b) {
    for (std::int32_t end : b.fileEnds)
        if (end != kMissingFileEnd) return false;
    return true;
}

int fileAt(const ScriptBuffer& b, std::int32_t p, FileSpan& span) {
    if (packedScenario(b)) {
        span = {0, b.length};
        return 0;
    }
    std::int32_t begin = 0;
    for (std::size_t n = 0; n < b.fileEnds.size(); ++n) {
        if (b.fileEnds[n] == kMissingFileEnd) continue;
        // The line break at a file's end still belongs to that file. With ends 10, missing, 25,
        // position 10 is in file 0, position 11 in file 2 (span 11 to 25), and 26 is past the
        // last.
        if (p <= b.fileEnds[n]) {
            span = {begin, b.fileEnds[n]};
            return static_cast<int>(n);
        }
        begin = b.fileEnds[n] + 1;
    }
    return -1;
}

bool fileSpan(const ScriptBuffer& b, int number, FileSpan& span) {
    if (packedScenario(b)) {
        span = {0, b.length};
        return number == 0;
    }
    if (number < 0 || static_cast<std::size_t>(number) >= b.fileEnds.size()) return false;
    std::int32_t begin = 0;
    for (std::size_t n = 0; n < b.fileEnds.size(); ++n) {
        // A missing file takes no room in the buffer, so `begin` stays where it is; asking for its
        // number runs through the list and gives false.
        if (b.fileEnds[n] == kMissingFileEnd) continue;
        if (n == static_cast<std::size_t>(number)) {
            span = {begin, b.fileEnds[n]};
            return true;
        }
        begin = b.fileEnds[n] + 1;
    }
    return false;
}

std::string placeName(const ScriptBuffer& b, std::int32_t p) {
    FileSpan span;
    int file = fileAt(b, std::clamp(p, 0, b.length), span);
    // The scenario's end belongs to its last file.
    for (int n = static_cast<int>(b.fileEnds.size()) - 1; file < 0 && n >= 0; --n)
        if (fileSpan(b, n, span)) file = n;
    if (file < 0) return "?";
    int line = 1;
    // Counts the line breaks before `p`, so a position on a break is still on the line which that
    // break ends.
    for (std::int32_t i = span.begin; i < p && i < span.end; ++i)
        if (b.bytes[static_cast<std::size_t>(i)] == '\n') ++line;
    return (packedScenario(b) ? std::string("velkscn.dat") : std::to_string(file) + ".txt") + ":" + std::to_string(line);
}

}  // namespace velk::script
