// SPDX-License-Identifier: MIT
#pragma once
// Argument forms shared by the text commands.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk {
struct Engine;
}

namespace velk::text {

// A numeric variable as the target of a command; anything else stops the
// engine with `messageUtf8` (title "構文エラー").
std::int32_t& readNumVarArg(Engine& e, std::string_view messageUtf8);

// A colour "#rrggbb" (bare or as a string) as 0xRRGGBB, or nothing when the
// argument is another string, which is then left in `other`.
std::optional<std::uint32_t> readColorOrString(Engine& e, std::string& other);

// Jumps to a label as goto does; the label may come with or without `*`.
void jumpTo(Engine& e, std::string_view label);

}  // namespace velk::text
