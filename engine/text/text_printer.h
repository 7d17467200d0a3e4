// SPDX-License-Identifier: MIT
#pragma once
// The text printer: one text segment of the scenario, character by character,
// with its in-text controls, line breaking and waits.
#include <cstdint>
#include <string_view>

namespace velk {
struct Engine;
}

namespace velk::text {

// Prints one text segment (cp932). Called by the interpreter for every text
// statement, by puttext and texton.
void printText(Engine& e, std::string_view segment);
// Goes back into a text wait the way back returned to: the wait ("@" or,
// with `page`, "\"), then the rest of its line, in the colour the line had
// reached.
void resumeTextWait(Engine& e, bool page, std::string_view rest, std::uint32_t walkColor);

}  // namespace velk::text
