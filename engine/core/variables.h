// SPDX-License-Identifier: MIT
#pragma once
// Numeric and string variables, arrays, aliases, variable limits and the
// random generator.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/command_entry.h"
#include "engine/core/made_on_use.h"
#include "engine/core/name_index.h"

namespace velk {
struct Engine;
}

namespace velk::script {

inline constexpr std::int32_t kVariableCount = 4096;
inline constexpr std::int32_t kLocalVariableCount = 200;  // 0-199 local, the rest global

struct NumVars {
    std::array<std::int32_t, kVariableCount> values{};
};
struct StrVars {
    std::array<std::string, kVariableCount> values;
};

// The variable of a number read from the scenario; a number outside 0-4095
// ends the engine with an error.
std::int32_t& numVar(Engine& e, std::int32_t n);
std::string& strVar(Engine& e, std::int32_t n);
void checkVariableRange(Engine& e, std::int32_t first, std::int32_t count);

// Bounds of -1 everywhere: no variable is limited.
constexpr std::array<std::int32_t, kVariableCount> noBounds() {
    std::array<std::int32_t, kVariableCount> a{};
    a.fill(-1);
    return a;
}

// Per-variable bounds; an upper bound of -1 means no limit.
struct IntLimits {
    std::array<std::int32_t, kVariableCount> lower = noBounds();
    std::array<std::int32_t, kVariableCount> upper = noBounds();
    // The variables that ever got bounds, so that applying them does not
    // visit all 4096 after every assignment.
    std::array<std::int16_t, kVariableCount> limited{};
    std::int32_t limitedCount = 0;
};
void applyIntLimits(Engine& e);

inline constexpr std::int32_t kMaxArrays = 4096;
inline constexpr std::size_t kMaxArrayDimensions = 20;
inline constexpr std::size_t kMaxArrayElements = std::size_t{1} << 24;

struct ArrayRecord {
    std::int32_t number = 0;
    std::size_t dimensions = 0;
    std::array<std::int32_t, kMaxArrayDimensions> maxima{};
    std::vector<std::int32_t> elements;
};
struct ArrayTable {
    MadeOnUse<ArrayRecord, kMaxArrays> arrays;
    std::int32_t count = 0;
};

// After `?`: an element reference (one index per dimension).
std::int32_t& readArrayElement(Engine& e);

inline constexpr std::int32_t kMaxAliases = 4096;
struct NumAliases {
    MadeOnUse<std::string, kMaxAliases> names;
    std::array<std::int32_t, kMaxAliases> values{};
    std::int32_t count = 0;
    NameIndex<kMaxAliases> index;
};
struct StrAliases {
    MadeOnUse<std::string, kMaxAliases> names;
    MadeOnUse<std::string, kMaxAliases> values;
    std::int32_t count = 0;
    NameIndex<kMaxAliases> index;
};

// The value of an alias (names in lower case); nullptr when there is none.
const std::int32_t* findNumAlias(const Engine& e, std::string_view name);
const std::string* findStrAlias(const Engine& e, std::string_view name);

// The engine's one random generator: 0...32767.
void seedRandom(Engine& e, std::uint32_t seed);
std::int32_t nextRandom(Engine& e);

// A start of the scenario: the local variables (0-199) zero and empty.
void clearLocalVariables(Engine& e);

std::span<const CommandEntry> variableCommands();

}  // namespace velk::script
