// SPDX-License-Identifier: MIT
#include "engine/text/line_break.h"

#include <algorithm>
#include <string>

#include "platform/encoding.h"

namespace velk::text {

namespace {

// Decides how many of the characters ahead must stay on the current line under the Japanese rules
// for brackets and closing marks. lookAhead collects the coming double-byte characters, and
// gluedCharacters tests them in pairs against the two sets here.
const std::string& notAtLineEnd() {
    static const std::string s = platform::sj("（［｛「『");
    return s;
}
const std::string& notAtLineStart() {
    static const std::string s = platform::sj("、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』");
    return s;
}

}  // namespace

LookAhead lookAhead(std::string_view line, std::size_t from) {
    LookAhead a;
    auto at = [&](std::size_t i) { return i < line.size() ? static_cast<std::uint8_t>(line[i]) : std::uint8_t{0}; };
    const std::size_t end = std::min(line.size(), from + 128);
    for (std::size_t i = from; i < end;) {
        std::uint8_t b = at(i);
        if (b == 0) break;
        if (platform::isLeadByte(b)) {
            // A character whose second byte falls outside the window, or is missing, is not
            // counted.
            if (i + 1 >= end || at(i + 1) == 0) break;
            a.bytes[2 * a.count] = b;
            a.bytes[2 * a.count + 1] = at(i + 1);
            ++a.count;
            i += 2;
            continue;
        }
        if (a.count == 0 && (b == '@' || b == '\\')) a.waitBeforeFirst = true;
        ++i;
    }
    return a;
}

std::size_t gluedCharacters(const LookAhead& ahead) {
    std::size_t g = 0;
    // Each round joins character g to g + 1. With か」。き ahead, 」 and 。 may not begin a line, so the
    // result is 2.
    while (ahead.count >= g + 2 && (inCharacterSet(notAtLineEnd(), ahead.first(g), ahead.second(g)) ||
                                    inCharacterSet(notAtLineStart(), ahead.first(g + 1), ahead.second(g + 1))))
        ++g;
    return g;
}

bool inCharacterSet(std::string_view set, std::uint8_t b1, std::uint8_t b2) {
    // Steps by two, so a second byte is never matched against the first byte of its neighbour.
    for (std::size_t k = 0; k + 1 < set.size(); k += 2)
        if (static_cast<std::uint8_t>(set[k]) == b1 && static_cast<std::uint8_t>(set[k + 1]) == b2) return true;
    return false;
}

}  // namespace velk::text
