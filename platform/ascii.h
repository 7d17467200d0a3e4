// SPDX-License-Identifier: MIT
#pragma once
// ASCII letter case: A-Z as a-z, every other byte as it is, whatever the
// locale. Names of files, members, fonts and commands compare this way.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/encoding.h"

namespace velk::platform {

constexpr char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr std::uint8_t foldAscii(std::uint8_t b) {
    return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b - 'A' + 'a') : b;
}

// Every byte folded, the trail byte of a two-byte cp932 character too: for
// ASCII text, and for the names whose rule lowers all bytes alike.
inline std::string foldAsciiBytes(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = foldAscii(c);
    return out;
}

// The letters of a cp932 text folded; a two-byte character is kept whole (its
// trail byte may lie in A-Z but is no letter).
inline std::string foldAsciiCp932(std::string_view cp932) {
    std::string out(cp932);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(out[i])))
            ++i;
        else
            out[i] = foldAscii(out[i]);
    }
    return out;
}

// Equal but for the case of ASCII letters, byte by byte.
constexpr bool equalFoldedAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

}  // namespace velk::platform
