// SPDX-License-Identifier: MIT
#pragma once
// The text printer: one text segment of the scenario, character by character,
// with its in-text controls, line breaking and waits.
#include <string_view>

namespace velk {
struct Engine;
}

namespace velk::text {

// Prints one text segment (cp932). Called by the interpreter for every text
// statement, by puttext and texton.
void printText(Engine& e, std::string_view segment);

}  // namespace velk::text
