// SPDX-License-Identifier: MIT
#pragma once
// Japanese line breaking: the characters ahead of the one just printed
// decide whether the line ends before them.
#include <array>
#include <cstdint>
#include <string_view>

namespace velk::text {

struct LookAhead {
    std::array<std::uint8_t, 128> bytes{};  // double-byte characters, two bytes each
    std::size_t count = 0;                  // characters collected
    bool waitBeforeFirst = false;           // "@" or "\" before the first of them
    std::uint8_t first(std::size_t k) const { return bytes[2 * k]; }
    std::uint8_t second(std::size_t k) const { return bytes[2 * k + 1]; }
};

// Collects the double-byte characters of at most 128 bytes of `line` from
// `from`; single bytes are passed over, a NUL ends the collection.
LookAhead lookAhead(std::string_view line, std::size_t from);

// How many characters ahead must stay with the one just printed: opening
// brackets may not end a line, closing marks may not begin one.
std::size_t gluedCharacters(const LookAhead& ahead);

// Whether the two bytes are one of the two-byte characters of `set`.
bool inCharacterSet(std::string_view set, std::uint8_t b1, std::uint8_t b2);

}  // namespace velk::text
