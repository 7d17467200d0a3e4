// SPDX-License-Identifier: MIT
// The font files where there is no fontconfig (the web build): every font
// file of one folder, known by the family names its name table gives, in
// any language, as fontconfig knows them. The folder is the program's own
// (VELK_FONT_FOLDER, packed with the page), or VELKORA_FONT_DIR.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/encoding.h"
#include "platform/font_lookup.h"

namespace velk::platform::fontlookup {
namespace {

struct FtLibraryClose {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FtFaceClose {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FtFaceClose>;

struct Face {
    FontFile file;
    std::vector<std::string> families;  // UTF-8
    std::string japaneseFamily;         // the Japanese name, when the font has one
    bool japanese = false;              // it draws kana
    bool fixedPitch = false;            // half-width characters are half as wide as full-width ones
};

// A name-table string as UTF-8: UTF-16BE for Windows and Unicode names,
// plain bytes for the Macintosh Roman ASCII ones; empty for other encodings.
std::string nameText(const FT_SfntName& name) {
    std::string out;
    if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
        for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
            char32_t c = static_cast<char32_t>(name.string[i] << 8 | name.string[i + 1]);
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < name.string_len) {
                const auto low = static_cast<char32_t>(name.string[i + 2] << 8 | name.string[i + 3]);
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            appendUtf8(out, c);
        }
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
        for (FT_UInt i = 0; i < name.string_len; ++i)
            if (name.string[i] < 0x80) out += static_cast<char>(name.string[i]);
    }
    return out;
}

// The advance of a character in font units; 0 when the face lacks it.
FT_Pos advanceOf(FT_Face face, char32_t c) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) return 0;
    return face->glyph->advance.x;
}

Face describe(FT_Face face, const std::filesystem::path& path, int index) {
    Face d;
    d.file = {path, index};
    if (face->family_name != nullptr) d.families.emplace_back(face->family_name);
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
        if (name.name_id != TT_NAME_ID_FONT_FAMILY && name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) continue;
        std::string text = nameText(name);
        if (text.empty()) continue;
        if (name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == TT_MS_LANGID_JAPANESE_JAPAN &&
            d.japaneseFamily.empty())
            d.japaneseFamily = text;
        if (std::find(d.families.begin(), d.families.end(), text) == d.families.end())
            d.families.push_back(std::move(text));
    }
    // Hiragana A, and M against the ideographic full-width A.
    d.japanese = FT_Get_Char_Index(face, U'\u3042') != 0;
    const FT_Pos half = advanceOf(face, U'M');
    const FT_Pos full = advanceOf(face, U'\u3042');
    d.fixedPitch = half > 0 && full == 2 * half;
    return d;
}

// Every face of every font file in the folder, in the order of the files'
// names, so that the same folder always gives the same choice.
std::vector<Face> facesOfFolder() {
    std::vector<Face> faces;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    const char* chosen = std::getenv("VELKORA_FONT_DIR");
    const std::filesystem::path folder = chosen != nullptr && *chosen != '\0' ? chosen : VELK_FONT_FOLDER;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) return faces;
    const std::unique_ptr<FT_LibraryRec_, FtLibraryClose> library(raw);
    for (const auto& path : files) {
        for (FT_Long index = 0, count = 1; index < count; ++index) {
            FT_Face face = nullptr;
            if (FT_New_Face(library.get(), path.c_str(), index, &face) != 0) break;
            const FacePtr owned(face);
            count = face->num_faces;
            faces.push_back(describe(face, path, static_cast<int>(index)));
        }
    }
    return faces;
}

// Read once: the folder is part of the program and does not change.
const std::vector<Face>& faces() {
    static const std::vector<Face> all = facesOfFolder();
    return all;
}

}  // namespace

// The folder is read at the first lookup: there is nothing to begin early.
void startLookup() {}

std::optional<FontFile> findFamily(const std::string& utf8Family) {
    if (utf8Family.empty()) return std::nullopt;
    const std::string wanted = familyKey(utf8Family);
    for (const Face& face : faces())
        for (const std::string& family : face.families)
            if (familyKey(family) == wanted) return face.file;
    return std::nullopt;
}

std::optional<FontFile> findAnyJapanese() {
    for (const Face& face : faces())
        if (face.japanese) return face.file;
    return std::nullopt;
}

std::vector<std::string> fixedPitchJapaneseFamilies() {
    std::vector<std::string> names;
    for (const Face& face : faces()) {
        if (!face.japanese || !face.fixedPitch || face.families.empty()) continue;
        names.push_back(face.japaneseFamily.empty() ? face.families.front() : face.japaneseFamily);
    }
    return names;
}

}  // namespace velk::platform::fontlookup
