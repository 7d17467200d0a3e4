// SPDX-License-Identifier: MIT
#pragma once
// The keyboard drawn on the screen for a player without one: pages of keys
// (hiragana, katakana, letters, digits and signs) moved over with the pad,
// typing into an entry (UTF-8). The window draws it in the input dialog; a
// headless run plays it from the input script's pad actions.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gamepad.h"

namespace velk::platform {

class ScreenKeyboard {
public:
    enum class Kind {
        Text,       // kana, and letters, digits and signs in half width
        FullWidth,  // kana, and letters, digits and signs in their full-width forms
        Digits,     // digits and the minus sign only
    };
    explicit ScreenKeyboard(Kind kind);

    // The rows of the page shown, the row of special keys last.
    std::size_t rowCount() const { return rows_.size(); }
    std::size_t rowLength(std::size_t row) const { return rows_.at(row).size(); }
    // What the key shows (UTF-8).
    const std::string& caption(std::size_t row, std::size_t column) const { return rows_.at(row).at(column).caption; }
    std::size_t focusRow() const { return row_; }
    std::size_t focusColumn() const { return column_; }
    std::string_view pageName() const;

    // The focus one key on, round at the edges; between rows of other
    // lengths it keeps its place across the row.
    void move(int dx, int dy);
    // The focus to that key (kept within the page).
    void focusOn(std::size_t row, std::size_t column);
    // The key in focus pressed: a character joins the entry, ゛ and ゜ voice
    // the last one, 削除 takes it away, a page key turns to its page. True
    // for 決定.
    bool press(std::string& entry);
    // The pad's button: the D-pad moves, A presses, B takes the last
    // character away, the shoulders turn the page, Start is 決定. True for
    // 決定.
    bool padButton(PadButton b, std::string& entry);
    void turnPage(int step);

    // Every caption of every page, one after another: the glyphs a window
    // needs to draw them.
    std::string everyCaption() const;

    // The entry without its last character.
    static void eraseLast(std::string& entry);

private:
    enum class Action { Type, Voice, SemiVoice, Erase, Confirm, Page };
    struct KeyCap {
        std::string caption;
        std::string text;  // what Type types
        Action action = Action::Type;
        int page = 0;      // for Page
    };
    void showPage(std::size_t page);

    Kind kind_;
    std::vector<std::string_view> pageNames_;
    std::size_t page_ = 0;
    std::vector<std::vector<KeyCap>> rows_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
};

}  // namespace velk::platform
