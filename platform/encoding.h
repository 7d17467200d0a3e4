// SPDX-License-Identifier: MIT
#pragma once
// Text encoding between the game's cp932 and the host's UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace velk::platform {

// cp932 bytes to UTF-8. Bytes that are not valid cp932 come out as U+FFFD,
// so the result is always printable.
std::string cp932ToUtf8(std::string_view cp932);

// UTF-8 to cp932; nothing when a character has no cp932 form or the input is
// not valid UTF-8.
std::optional<std::string> utf8ToCp932(std::string_view utf8);

// Appends the code point `c` to `out` as UTF-8.
void appendUtf8(std::string& out, char32_t c);

// UTF-8 to cp932, or the byte offset of the first character that has no
// cp932 form or is not UTF-8.
struct Cp932Conversion {
    std::string text;
    std::optional<std::size_t> failedAt;
};
Cp932Conversion convertUtf8ToCp932(std::string_view utf8);

// The cp932 form of a UTF-8 text written in our own sources (messages,
// captions). Such texts always have a cp932 form; a character without one
// comes out as '?'.
std::string sj(std::string_view utf8);

// The longest head of a cp932 text that fits `maxBytes` without cutting a
// two-byte character in half.
std::string cutCp932(std::string_view cp932, std::size_t maxBytes);

// True for a cp932 lead byte (the first byte of a two-byte character).
constexpr bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace velk::platform
