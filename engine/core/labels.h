// SPDX-License-Identifier: MIT
#pragma once
// The label table and the one stack of subroutine returns and loops.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/made_on_use.h"
#include "engine/core/name_index.h"

namespace velk {
struct Engine;
}

namespace velk::script {

inline constexpr std::int32_t kMaxLabels = 5000;

struct LabelEntry {
    std::string name;           // lower case
    std::int32_t position = 0;  // where execution continues after a jump
};
struct LabelTable {
    MadeOnUse<LabelEntry, kMaxLabels> entries;
    std::int32_t count = 0;
    NameIndex<kMaxLabels> index;  // finds the same entry as a scan in table order
};

inline constexpr std::int32_t kCallStackSize = 1000;

// A subroutine frame is one entry, the return position (0 or more). A loop
// frame is four: variable number, end value, step and the negated position
// of the loop body (always below 0).
struct CallStack {
    std::array<std::int32_t, kCallStackSize> entries{};
    std::int32_t depth = 0;
};

// A start of the scenario: the stack emptied.
void clearCallStack(Engine& e);

// Every scenario position a stack of `entries` (bottom first) holds, the
// returns and the loop bodies, replaced by `map` of it: for a scenario that
// changed under a running game. The frames are told apart from the top, where
// each frame ends: a loop frame's last entry is negative.
void remapStackPositions(std::span<std::int32_t> entries, const std::function<std::int32_t(std::int32_t)>& map);

void buildLabelTable(Engine& e);

// Jumps to the label (cp932, without `*`, any case) and logs it; a missing
// label ends the engine with an error.
void findLabel(Engine& e, std::string_view name);
// The position of a label, or -1; does not log.
std::int32_t labelPosition(const Engine& e, std::string_view name);

// Each caller gives its own overflow or mismatch message (UTF-8, title
// "スタックエラー").
void pushSubroutine(Engine& e, std::int32_t returnPosition, std::string_view overflowMessageUtf8);
// Pops a subroutine frame; an empty stack or a loop frame on top is an error.
std::int32_t popSubroutine(Engine& e, std::string_view mismatchMessageUtf8);

}  // namespace velk::script
