// SPDX-License-Identifier: MIT
#pragma once
// Choice menus: the scenario's selections in the text window, the custom
// choices, and the menu-mode lists of the right-click menu.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/command_entry.h"
#include "picture/surface.h"
#include "engine/core/text_state.h"

namespace velk {
struct Engine;
}

namespace velk::text {

// Draws a line of choice text at a cell (column, row >= 0) or at the negated
// pixel position; returns the characters drawn, moving column and row on.
int drawChoice(Engine& e, std::string_view text, int& column, int& row, std::uint32_t color);
// Lays out the texts and returns the index clicked; -1 when cancelled; 0
// when the window's reset request ended it.
int runChoice(Engine& e, std::span<const std::string> texts, int column, int row);
// Multiplies the rectangle of `surface` by the menu tint.
void tintRect(Engine& e, int x1, int y1, int x2, int y2, picture::Surface& surface);

std::span<const script::CommandEntry> selectionCommands();

}  // namespace velk::text
