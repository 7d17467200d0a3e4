// SPDX-License-Identifier: MIT
#pragma once
// Spelling bit layouts in tests: "1 01000001 0" becomes bytes, most
// significant bit first, the last byte filled with zero bits.
#include <cstdint>
#include <string_view>
#include <vector>

namespace velk::testing {

inline std::vector<std::uint8_t> bitsToBytes(std::string_view bits) {
    std::vector<std::uint8_t> out;
    int n = 0;
    unsigned acc = 0;
    for (char c : bits) {
        if (c != '0' && c != '1') continue;
        acc = acc << 1 | static_cast<unsigned>(c == '1');
        if (++n == 8) {
            out.push_back(static_cast<std::uint8_t>(acc));
            n = 0;
            acc = 0;
        }
    }
    if (n > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
    return out;
}

}  // namespace velk::testing
