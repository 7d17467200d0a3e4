// SPDX-License-Identifier: MIT
#pragma once
// The argument readers: every command reads its own arguments in place from
// the scenario buffer and leaves the position behind them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/made_on_use.h"

namespace velk {
struct Engine;
}

namespace velk::script {

// Strings and names read from the scenario fit 255 bytes.
inline constexpr std::size_t kMaxStringBytes = 255;

// A command name or identifier in lower case (at most 254 bytes).
struct Token {
    std::array<char, 256> text{};
    std::size_t length = 0;
    std::string_view view() const { return {text.data(), length}; }
};

inline bool isBlank(std::uint8_t b) { return b == ' ' || b == '\t'; }
// A command name starts with an ASCII letter or an underscore.
inline bool isCommandStart(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_'; }

std::uint8_t skipBlanks(Engine& e);
std::uint8_t skipBlanksAndLines(Engine& e);

// Each reader skips the blanks in front; the value readers also those behind.
std::uint8_t readToken(Engine& e, Token& out);
std::int32_t readNumber(Engine& e);
std::string readString(Engine& e);
// The label name without `*`, as written (lookups fold it).
std::string readLabel(Engine& e);
// Six hex digits (the text after `#`) as 0xRRGGBB; anything else ends the
// engine with an error at the scenario position.
std::uint32_t readColor(Engine& e, std::string_view sixDigits);
void expectComma(Engine& e);

// The file log and the label log: names in lower case with `/` as `\`.
inline constexpr std::size_t kNameLogCapacity = 4000;
struct NameLog {
    MadeOnUse<std::string, kNameLogCapacity> names;
    std::size_t count = 0;
};

// ASCII letters in lower case; two-byte characters are kept whole.
std::string foldName(std::string_view name);
std::string normaliseLogName(std::string_view name);
bool logContains(const NameLog& log, std::string_view name);
// Adds a name not yet in the log; a full log takes no more names.
void addToLog(NameLog& log, std::string_view name);

}  // namespace velk::script
