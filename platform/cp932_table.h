// SPDX-License-Identifier: MIT
#pragma once
// cp932 as tables, for a C library without a cp932 converter (the web
// build's): made from the build machine's iconv by web/cp932_table_gen, so
// that both builds convert every byte alike.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velk::platform::cp932 {

struct PairEntry {
    std::uint16_t bytes;  // lead byte << 8 | trail byte
    char32_t code;
};
struct EncodeEntry {
    char32_t code;
    std::uint16_t bytes;  // one byte below 0x100, else lead << 8 | trail; 0: converted to nothing
};

// Made by the generator: the code of each single byte (0: no character, or
// a lead byte), the two-byte characters sorted by their bytes, and every
// code point with a cp932 form sorted by code point.
extern const std::span<const char32_t, 256> kSingle;
extern const std::span<const PairEntry> kPairs;
extern const std::span<const EncodeEntry> kEncode;

// The character of a lead and trail byte; nothing when they form none.
std::optional<char32_t> decodePair(unsigned char lead, unsigned char trail);
// The cp932 bytes of a code point above ASCII (0 for one that converts to
// nothing); nothing when it has no cp932 form.
std::optional<std::uint16_t> encode(char32_t code);

}  // namespace velk::platform::cp932
