// SPDX-License-Identifier: MIT
#include "platform/screen_keyboard.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velk::platform {
namespace {

// Ten keys a row: the kana by the rows of the syllabary, then the small
// ones and the marks.
constexpr std::array<std::string_view, 6> kHiragana = {
    "あいうえおかきくけこ", "さしすせそたちつてと", "なにぬねのはひふへほ",
    "まみむめもやゆよわを", "らりるれろんゃゅょっ", "ぁぃぅぇぉー゛゜、。",
};
// The last row ends in a space, which is a key like the others; showPage gives it a readable
// caption.
constexpr std::array<std::string_view, 6> kLetters = {
    "ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ.,!?", "abcdefghij", "klmnopqrst", "uvwxyz-'& ",
};
constexpr std::array<std::string_view, 3> kSigns = {"1234567890", "+-*/=%#$()", ":;<>[]_^| "};
constexpr std::array<std::string_view, 3> kDigits = {"12345", "67890", "-"};

// The first four values are positions in pageNames_ as the constructor fills it for the kana
// keyboards. showPage compares its page number with them, so the two orders must change together.
enum Page : int { Hiragana, Katakana, Letters, Signs, DigitsOnly };

// One UTF-8 character each.
std::vector<char32_t> decode(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The first byte tells the length. か is E3 81 8B: E3 means three bytes and leaves 3, then
        // 3 << 6 | 0x01 is 0xC1, and 0xC1 << 6 | 0x0B is 0x304B. A character cut off by the end of
        // the string is read without going past it.
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

// Writes at most three bytes, so it holds up to 0xFFFF. The keys and the results of voiced lie
// below that.
std::string encode(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

constexpr char32_t kVoiceMark = U'゛';
constexpr char32_t kSemiVoiceMark = U'゜';

// Hiragana to katakana: the same place 0x60 further on; the marks and
// signs stay.
char32_t katakanaOf(char32_t c) { return c >= U'ぁ' && c <= U'ゖ' ? c + 0x60 : c; }
// ASCII to its full-width form (the space to the ideographic space).
char32_t fullWidthOf(char32_t c) { return c == U' ' ? U'　' : c > 0x20 && c < 0x7F ? c + 0xFEE0 : c; }

// The voiced form of a kana and back: か to が, は to ば, ウ to ヴ; the
// half-voiced: は to ぱ. Zero when there is none.
char32_t voiced(char32_t c, bool semi) {
    // For these kana the voiced form is the next code point, so adding or taking away 1 switches
    // between the two: か is 0x304B, が 0x304C.
    static constexpr std::u32string_view kPlain = U"かきくけこさしすせそたちつてとカキクケコサシスセソタチツテト";
    // This row has three forms side by side: は 0x306F, ば 0x3070, ぱ 0x3071. An offset of 1 from the
    // plain kana is therefore voiced, 2 half-voiced.
    static constexpr std::u32string_view kH = U"はひふへほハヒフヘホ";
    if (!semi && kPlain.find(c) != std::u32string_view::npos) return c + 1;
    if (!semi && kPlain.find(c - 1) != std::u32string_view::npos) return c - 1;
    if (kH.find(c) != std::u32string_view::npos) return c + (semi ? 2 : 1);
    // Back to the plain kana, or from one voicing to the other.
    if (kH.find(c - 1) != std::u32string_view::npos) return semi ? c + 1 : c - 1;
    if (kH.find(c - 2) != std::u32string_view::npos) return semi ? c - 2 : c - 1;
    // ヴ does not follow ウ in Unicode, so the pair is matched by name.
    if (!semi && c == U'ウ') return U'ヴ';
    if (!semi && c == U'ヴ') return U'ウ';
    return 0;
}

}  // namespace

ScreenKeyboard::ScreenKeyboard(Kind kind) : kind_(kind) {
    if (kind == Kind::Digits)
        pageNames_ = {"123"};
    else
        pageNames_ = {"かな", "カナ", "ABC", "123"};
    // Needs kind_ and pageNames_ set, as the page keys are made from them.
    showPage(0);
}

std::string_view ScreenKeyboard::pageName() const { return pageNames_.at(page_); }

// Builds the page's keys anew and fits the focus to them. References to the old keys are dead
// afterwards, and page must be a valid index into pageNames_, as it is not checked here.
void ScreenKeyboard::showPage(std::size_t page) {
    page_ = page;
    rows_.clear();
    const auto keysOf = [&](std::string_view chars, bool kata) {
        std::vector<KeyCap> row;
        for (char32_t c : decode(chars)) {
            KeyCap k;
            if (kata) c = katakanaOf(c);
            // Kana and their marks pass through unchanged; A (0x41) becomes Ａ (0xFF21).
            if (kind_ == Kind::FullWidth) c = fullWidthOf(c);
            k.text = encode(c);
            k.caption = c == U' ' || c == U'　' ? "空白" : k.text;
            if (c == kVoiceMark) k.action = Action::Voice;
            if (c == kSemiVoiceMark) k.action = Action::SemiVoice;
            row.push_back(std::move(k));
        }
        rows_.push_back(std::move(row));
    };
    // Tested before the page number, because page 0 of this kind would otherwise count as
    // Hiragana.
    if (kind_ == Kind::Digits) {
        for (std::string_view r : kDigits) keysOf(r, false);
    } else if (page == Hiragana || page == Katakana) {
        for (std::string_view r : kHiragana) keysOf(r, page == Katakana);
    } else if (page == Letters) {
        for (std::string_view r : kLetters) keysOf(r, false);
    } else {
        for (std::string_view r : kSigns) keysOf(r, false);
    }
    std::vector<KeyCap> special;
    if (kind_ != Kind::Digits)
        for (std::size_t p = 0; p < pageNames_.size(); ++p)
            special.push_back({std::string(pageNames_[p]), {}, Action::Page, static_cast<int>(p)});
    special.push_back({"削除", {}, Action::Erase, 0});
    special.push_back({"決定", {}, Action::Confirm, 0});
    rows_.push_back(std::move(special));
    // Pages differ in height: row 5 of a kana page becomes row 3, the last, on the signs page. The
    // row is settled first, since the column's limit depends on it.
    row_ = std::min(row_, rows_.size() - 1);
    column_ = std::min(column_, rows_[row_].size() - 1);
}

void ScreenKeyboard::move(int dx, int dy) {
    const auto rows = static_cast<int>(rows_.size());
    if (dy != 0) {
        const std::size_t from = rows_[row_].size();
        // The remainder of a negative number is negative in C++, hence the second addition: up
        // from row 0 of 7 gives -1, then 6.
        row_ = static_cast<std::size_t>(((static_cast<int>(row_) + dy) % rows + rows) % rows);
        // The same place across the row: the middle of the key's share.
        const std::size_t to = rows_[row_].size();
        // From column 5 of 10 keys down to 6 keys: 11 * 6 / 20 is 3.
        column_ = std::min(to - 1, (2 * column_ + 1) * to / (2 * from));
    }
    if (dx != 0) {
        const auto n = static_cast<int>(rows_[row_].size());
        column_ = static_cast<std::size_t>(((static_cast<int>(column_) + dx) % n + n) % n);
    }
}

void ScreenKeyboard::focusOn(std::size_t row, std::size_t column) {
    row_ = std::min(row, rows_.size() - 1);
    column_ = std::min(column, rows_[row_].size() - 1);
}

void ScreenKeyboard::eraseLast(std::string& entry) {
    std::size_t end = entry.size();
    if (end == 0) return;
    // Back over continuation bytes to the character's first.
    do {
        --end;
    } while (end > 0 && (static_cast<unsigned char>(entry[end]) & 0xC0) == 0x80);
    // With "aか", four bytes, end has gone back to 1 and "a" remains.
    entry.erase(end);
}

bool ScreenKeyboard::press(std::string& entry) {
    const KeyCap& k = rows_[row_][column_];
    switch (k.action) {
        case Action::Type: entry += k.text; return false;
        case Action::Voice:
        case Action::SemiVoice: {
            // Decoded for its last character alone. If that has no such form, voiced gives 0 and
            // the entry stays as it was; the mark itself is not typed.
            const std::vector<char32_t> chars = decode(entry);
            if (chars.empty()) return false;
            if (const char32_t v = voiced(chars.back(), k.action == Action::SemiVoice)) {
                eraseLast(entry);
                entry += encode(v);
            }
            return false;
        }
        case Action::Erase: eraseLast(entry); return false;
        case Action::Page: {
            // The focus stays on the page key, in the last row of every page.
            const std::size_t column = column_;
            // This clears rows_, and k refers into it: k must not be used after this call.
            showPage(static_cast<std::size_t>(k.page));
            // showPage keeps the row number, which may not be the last one here: row 3 is the
            // special row of the signs page but a kana row on the Hiragana page.
            row_ = rows_.size() - 1;
            column_ = column;
            return false;
        }
        case Action::Confirm: return true;
    }
    return false;
}

std::string ScreenKeyboard::everyCaption() const {
    // A second keyboard of the same kind turns the pages, so this one keeps its page and focus.
    ScreenKeyboard k(kind_);
    std::string all;
    for (std::size_t p = 0; p < pageNames_.size(); ++p) {
        k.showPage(p);
        for (const auto& row : k.rows_)
            for (const KeyCap& key : row) all += key.caption;
    }
    return all;
}

void ScreenKeyboard::turnPage(int step) {
    const auto n = static_cast<int>(pageNames_.size());
    // Wraps both ways: back from page 0 of 4 gives 3. Unlike a page key, this leaves the focus
    // where it was, as far as the new page reaches.
    showPage(static_cast<std::size_t>(((static_cast<int>(page_) + step) % n + n) % n));
}

bool ScreenKeyboard::padButton(PadButton b, std::string& entry) {
    switch (b) {
        case PadButton::DpadUp: move(0, -1); return false;
        case PadButton::DpadDown: move(0, 1); return false;
        case PadButton::DpadLeft: move(-1, 0); return false;
        case PadButton::DpadRight: move(1, 0); return false;
        case PadButton::A: return press(entry);
        case PadButton::B: eraseLast(entry); return false;
        case PadButton::LeftShoulder: turnPage(-1); return false;
        case PadButton::RightShoulder: turnPage(1); return false;
        // Confirms wherever the focus is, without pressing the key there.
        case PadButton::Start: return true;
        default: return false;
    }
}

}  // namespace velk::platform
