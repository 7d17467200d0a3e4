// SPDX-License-Identifier: MIT
#pragma once
// Where the font files are: the installed faces found by their family
// names. Two ways: fontconfig on the desktop, a folder of font files where
// there is no fontconfig (the web build).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/fonts.h"

namespace velk::platform::fontlookup {

// Begins what the lookups need (fontconfig reads its configuration on a
// thread of its own); they wait for it. Without a call, the first lookup
// does it.
void startLookup();
// The installed face with exactly this family name (any of its names, case
// and blanks ignored).
std::optional<FontFile> findFamily(const std::string& utf8Family);
// Any installed face that covers Japanese.
std::optional<FontFile> findAnyJapanese();
// The family name of each installed fixed-pitch Japanese face (its
// Japanese name where it has one), UTF-8, in no order, repeats possible
// (listFixedPitchJapaneseFonts makes the menu's list of them).
std::vector<std::string> fixedPitchJapaneseFamilies();

// Family names compare as fontconfig compares them: ASCII case and blanks
// do not count.
inline std::string familyKey(std::string_view name) {
    std::string key;
    for (char c : name) {
        if (c == ' ') continue;
        key += foldAscii(c);
    }
    return key;
}

}  // namespace velk::platform::fontlookup
