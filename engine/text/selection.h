#pragma once
// Choice menus: the scenario's selections in the text window, the custom
// choices, and the menu-mode lists of the right-click menu.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/script/dispatcher.h"
#include "picture/surface.h"

namespace velk {
struct Engine;
}

namespace velk::text {

inline constexpr int kMaxChoices = 50;

struct ChoiceList {
    std::array<std::string, kMaxChoices> texts;
    std::array<std::string, kMaxChoices> labels;
    int count = 0;
    std::array<std::string, kMaxChoices> customTexts;
    int customCount = 0;
};

struct MenuWindow {
    int glyphWidth = 26;
    int glyphHeight = 26;
    int pitchX = 26;
    int pitchY = 28;
    int bold = 0;
    int shadow = 0;
    std::uint32_t tint = 0x999999;
};

struct ChoiceSettings {
    std::uint32_t textOn = 0xFFFFFF;
    std::uint32_t textOff = 0xAAAAAA;
    std::uint32_t menuOn = 0xFFFFFF;
    std::uint32_t menuOff = 0xAAAAAA;
    std::uint32_t menuThird = 0x555599;
    std::array<std::string, 3> selectVoices;  // open, move, decide
    std::array<std::string, 7> menuVoices;    // open, cancel, move, decide, refused, yes, no
    MenuWindow menuWindow;
    bool menuActive = false;          // the right-click menu runs
    bool menuBackgroundDrawn = false;
};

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
