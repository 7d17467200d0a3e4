#pragma once
// Numeric and string variables, arrays, aliases, variable limits and the
// random generator.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/dispatcher.h"
#include "engine/script/name_index.h"

namespace velk::script {

inline constexpr std::int32_t kVariableCount = 4096;
inline constexpr std::int32_t kLocalVariableCount = 200;  // 0-199 local, the rest global

struct NumVars {
    std::array<std::int32_t, kVariableCount> values{};
};
struct StrVars {
    std::array<std::string, kVariableCount> values;
};
extern NumVars numVars;
extern StrVars strVars;

// The variable of a number read from the scenario; a number outside 0-4095
// ends the engine with an error.
std::int32_t& numVar(std::int32_t n);
std::string& strVar(std::int32_t n);
void checkVariableRange(std::int32_t first, std::int32_t count);

// Per-variable bounds; an upper bound of -1 means no limit.
struct IntLimits {
    std::array<std::int32_t, kVariableCount> lower{};
    std::array<std::int32_t, kVariableCount> upper{};
    // The variables that ever got bounds, so that applying them does not
    // visit all 4096 after every assignment.
    std::array<std::int16_t, kVariableCount> limited{};
    std::int32_t limitedCount = 0;
};
extern IntLimits intLimits;
void applyIntLimits();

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
    std::array<ArrayRecord, kMaxArrays> arrays;
    std::int32_t count = 0;
};
extern ArrayTable arrayTable;

// After `?`: an element reference (one index per dimension).
std::int32_t& readArrayElement();

inline constexpr std::int32_t kMaxAliases = 4096;
struct NumAliases {
    std::array<std::string, kMaxAliases> names;
    std::array<std::int32_t, kMaxAliases> values{};
    std::int32_t count = 0;
    NameIndex<8192> index;
};
struct StrAliases {
    std::array<std::string, kMaxAliases> names;
    std::array<std::string, kMaxAliases> values;
    std::int32_t count = 0;
    NameIndex<8192> index;
};
extern NumAliases numAliases;
extern StrAliases strAliases;

// The value of an alias (names in lower case); nullptr when there is none.
const std::int32_t* findNumAlias(std::string_view name);
const std::string* findStrAlias(std::string_view name);

// The engine's one random generator: 0...32767.
void seedRandom(std::uint32_t seed);
std::int32_t nextRandom();

// A boot cycle: aliases, arrays and limits emptied.
void resetVariables();
void clearLocalVariables();
void clearGlobalVariables();

std::span<const CommandEntry> variableCommands();

}  // namespace velk::script
