#pragma once
// The packed scenario velkscn.dat: the text files 0.txt, 1.txt, ... each read
// in text mode and followed by one LF, every byte XOR kScenarioKey.
#include <cstdint>
#include <span>
#include <string>

namespace velk::archive {

// A file's text as text-mode reading gives it: CR LF becomes LF, and a byte
// 0x1A ends the text.
std::string textModeContent(std::span<const std::uint8_t> bytes);

// XOR with kScenarioKey, in place; the same operation packs and unpacks.
void scrambleScenario(std::span<std::uint8_t> bytes);

// The scenario text of a packed file, as the engine reads it: every byte
// unscrambled and one LF appended.
std::string unpackScenario(std::span<const std::uint8_t> packed);

}  // namespace velk::archive
