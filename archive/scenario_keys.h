// SPDX-License-Identifier: MIT
#pragma once
// The keys that scramble packed scenarios and the engine's two log files.
#include <array>
#include <cstdint>

namespace velk::archive {

// velkscn.dat, the file log and the label log: every byte XOR this key.
inline constexpr std::uint8_t kScenarioKey = 0x84;

// velk_sec.dat: byte i XOR kSecureScenarioKey[i % 5].
inline constexpr std::array<std::uint8_t, 5> kSecureScenarioKey = {0x79, 0x57, 0x0d, 0x80, 0x04};

}  // namespace velk::archive
