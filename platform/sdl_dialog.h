// SPDX-License-Identifier: MIT
#pragma once
// The modal text-entry dialog and the one-button notice, drawn with Dear
// ImGui in the same frames as the menu bar.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_keyboard.h"

namespace velk::platform::sdldialog {

struct Layout {
    int width = 0;  // client area of the dialog
    int height = 0;
    int promptX = 0, promptY = 0, promptWidth = 0;
    int editX = 0, editY = 0, editWidth = 0, editHeight = 0;
    int buttonX = 0, buttonY = 0, buttonWidth = 0, buttonHeight = 0;
};

// The dialog's own layout, or the one for custom sizes (pixels; 0 keeps the
// dialog's own).
Layout layoutFor(int width, int height, int editWidth, int editHeight);

// The volume dialog's layout: three sliders, or two when the last is
// disabled (the dialog is then narrowed to 140 pixels).
Layout volumeLayout(bool lastDisabled);
// The choice dialog's layout.
Layout choiceLayout();

// What one frame of the dialog works on; texts UTF-8.
struct DialogView {
    std::string caption;
    std::string prompt;
    std::string button;
    // 255 cp932 bytes are at most 255 characters, each at most 3 UTF-8
    // bytes, plus the terminator: 766.
    std::array<char, 768> entry{};
    std::string composition;  // the input method's text being composed
    Layout layout;
    bool focusEntry = true;
    bool hasEntry = true;  // false: a notice, only the text and the button
    // A message box: the layout follows the text (wrapped at a width that
    // fits the window) and the buttons sit centred under it.
    bool fitToText = false;
    // A volume dialog: three vertical sliders (0-100, top: 100).
    bool hasSliders = false;
    std::array<std::string, 3> sliderLabels;
    std::array<int, 3> sliders{};
    bool lastSliderDisabled = false;
    int sliderFocus = -1;  // the slider the pad moves; -1 before it chose one
    // A choice dialog: a drop-down list and a second button that cancels.
    std::vector<std::string> choices;
    int choice = 0;
    std::string cancelButton;
    bool cancelled = false;
    bool ok = false;       // the button or Enter
    bool closing = false;  // this frame closes the dialog
    // The keyboard on the screen under the entry, for a player with a pad;
    // the kind it takes when the dialog may have one.
    std::optional<ScreenKeyboard> keyboard;
    std::optional<ScreenKeyboard::Kind> keyboardKind;
    // The pad typed last: the entry is the keyboard's, shown but not edited
    // in its box until a key of the real keyboard takes it back.
    bool entryByPad = false;
    // Where the entry box was drawn (window pixels), for the input method.
    int entryScreenX = 0, entryScreenY = 0, entryScreenW = 0, entryScreenH = 0;
};

// The dialog's layout with the keyboard on the screen below what it held.
Layout withKeyboard(const Layout& l);

// Draws the dialog centred in a window of the given size.
void draw(DialogView& view, int windowWidth, int windowHeight);

}  // namespace velk::platform::sdldialog
