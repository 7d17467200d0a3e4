// SPDX-License-Identifier: MIT
#pragma once
// The packed scenario velkscn.dat: the text files 0.txt, 1.txt, ... each read
// in text mode and followed by one LF, every byte XOR kScenarioKey.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace velk::archive {

// A file's text as text-mode reading gives it: CR LF becomes LF, and a byte
// 0x1A ends the text.
std::string textModeContent(std::span<const std::uint8_t> bytes);

// A scenario file in UTF-8 that has no cp932 form: the line (from 1), the
// character (0 when the bytes there are not UTF-8) and the lines before it
// in cp932.
struct ScenarioTextFailure {
    int line = 1;
    std::uint32_t codePoint = 0;
    std::vector<std::uint8_t> before;
};
// A character of a UTF-8 file taken to another cp932 character than its
// own: the line (from 1), the character written and the one read.
struct ScenarioTextMapping {
    int line = 1;
    std::uint32_t written = 0;
    std::uint32_t read = 0;
};
// A scenario file's bytes in cp932, the engine's language: as they are, or
// converted from UTF-8 when they begin with its byte-order mark (dropped)
// or when `utf8` says so. The yen sign U+00A5 and the overline U+203E,
// which cp932 would make the backslash and the tilde (a page wait and a
// character the interpreter skips), are read as the full-width ￥ and ￣;
// `mapped` (when given) is told where.
std::variant<std::vector<std::uint8_t>, ScenarioTextFailure> scenarioFileText(
    std::span<const std::uint8_t> bytes, bool utf8, std::vector<ScenarioTextMapping>* mapped = nullptr);

// True for bytes that read as UTF-8 and hold at least one character beyond
// ASCII: a file without a byte-order mark that was most likely meant as
// UTF-8 (cp932 text seldom reads as UTF-8 for longer than a few bytes).
bool looksLikeUtf8(std::span<const std::uint8_t> bytes);

// XOR with kScenarioKey, in place; the same operation packs and unpacks.
void scrambleScenario(std::span<std::uint8_t> bytes);

// The scenario text of a packed file, as the engine reads it: every byte
// unscrambled and one LF appended.
std::string unpackScenario(std::span<const std::uint8_t> packed);

}  // namespace velk::archive
