// SPDX-License-Identifier: MIT
#include "platform/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/ascii.h"
#include "platform/encoding.h"
#include "platform/font_lookup.h"

namespace velk::platform {
namespace {

struct FtLibraryClose {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FtFaceClose {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

struct FaceSlot {
    FontFile file;
    std::unique_ptr<FT_FaceRec_, FtFaceClose> face;
    int ascentUnits = 0;   // ascent and descent as the cell height counts them
    int descentUnits = 0;
    CellSize currentSize;  // the size set on the face last
};

// Distinct font files are few (a name that matches nothing shares the
// fallback's slot), so a small table is plenty; when it is full, new names
// get the first face.
constexpr std::size_t MaxFaces = 16;
// Beyond this a cell is a mistake, not a font size.
constexpr int MaxCellPixels = 2048;

bool namesMincho(const std::string& utf8Name) {
    if (utf8Name.find("明朝") != std::string::npos) return true;
    return foldAsciiBytes(utf8Name).find("mincho") != std::string::npos;
}

std::optional<FontFile> resolveFont(const std::string& utf8Name) {
    using fontlookup::findFamily;
    if (auto exact = findFamily(utf8Name)) return exact;
    // The classic Windows faces and unknown names: the installed faces of
    // the same kind.
    const char* kind = namesMincho(utf8Name) ? "IPAMincho" : "IPAGothic";
    if (auto same = findFamily(kind)) return same;
    if (auto gothic = findFamily("IPAGothic")) return gothic;
    return fontlookup::findAnyJapanese();
}

struct FontState {
    std::unique_ptr<FT_LibraryRec_, FtLibraryClose> library;
    std::array<FaceSlot, MaxFaces> faces;
    std::size_t faceCount = 0;
    std::vector<std::pair<std::string, int>> byName;  // cp932 name -> slot
};

int openSlot(FontState& fontState, const FontFile& file) {
    for (std::size_t i = 0; i < fontState.faceCount; ++i)
        if (fontState.faces[i].file.path == file.path && fontState.faces[i].file.index == file.index)
            return static_cast<int>(i);
    if (fontState.faceCount == MaxFaces) return 0;
    if (!fontState.library) {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) return -1;
        fontState.library.reset(lib);
    }
    FT_Face face = nullptr;
    if (FT_New_Face(fontState.library.get(), file.path.c_str(), file.index, &face) != 0) return -1;
    FaceSlot& slot = fontState.faces[fontState.faceCount];
    slot.file = file;
    slot.face.reset(face);
    slot.currentSize = {};
    // The cell height counts the Windows ascent and descent where the font
    // has them, as the classic faces are measured that way.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        slot.ascentUnits = os2->usWinAscent;
        slot.descentUnits = os2->usWinDescent;
    } else {
        slot.ascentUnits = face->ascender;
        slot.descentUnits = -face->descender;
    }
    if (slot.ascentUnits + slot.descentUnits <= 0) {
        slot.ascentUnits = face->units_per_EM;
        slot.descentUnits = 0;
    }
    return static_cast<int>(fontState.faceCount++);
}

// The first code point of a UTF-8 text; 0 when there is none.
char32_t firstCodePoint(std::string_view s) {
    if (s.empty()) return 0;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80) return c;
    std::size_t n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    if (s.size() <= n) return 0;
    char32_t cp = c & (0x3F >> n);
    for (std::size_t i = 1; i <= n; ++i) cp = (cp << 6) | (b(i) & 0x3F);
    return cp;
}

bool setCellSize(FaceSlot& slot, CellSize size) {
    if (slot.currentSize.width == size.width && slot.currentSize.height == size.height) return true;
    FT_Face face = slot.face.get();
    // The em is scaled so that ascent plus descent fill the cell height; a
    // full-width character (one em wide in Japanese faces) fills its width.
    double emHeight = static_cast<double>(size.height) * face->units_per_EM / (slot.ascentUnits + slot.descentUnits);
    auto h26 = static_cast<FT_F26Dot6>(std::lround(emHeight * 64.0));
    auto w26 = static_cast<FT_F26Dot6>(size.width) * 64;
    if (FT_Set_Char_Size(face, w26, h26, 72, 72) != 0) return false;
    slot.currentSize = size;
    return true;
}

// Draws a rendered bitmap into the cell at (left, top), white over what is
// there, as a second drawing of white text would.
void drawOver(GlyphCoverage& out, const FT_Bitmap& bitmap, int left, int top) {
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        int y = top + static_cast<int>(row);
        if (y < 0 || y >= out.height) continue;
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned int col = 0; col < bitmap.width; ++col) {
            int x = left + static_cast<int>(col);
            if (x < 0 || x >= out.width) continue;
            std::uint8_t& d = out.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                                           static_cast<std::size_t>(x)];
            int a = src[col];
            d = static_cast<std::uint8_t>(a + d - a * d / 255);
        }
    }
}

}  // namespace

struct Fonts::State : FontState {};

// The faces are members after the library, so they close before it.
Fonts::Fonts() : state_(std::make_unique<State>()) {}
Fonts::~Fonts() = default;
Fonts::Fonts(Fonts&&) noexcept = default;
Fonts& Fonts::operator=(Fonts&&) noexcept = default;

FontFace Fonts::openFont(std::string_view cp932Name) {
    FontState& fontState = *state_;
    std::string name(cp932Name);
    for (const auto& [n, slot] : fontState.byName)
        if (n == name) return FontFace{slot};
    auto file = resolveFont(cp932ToUtf8(name));
    if (!file) return {};
    int slot = openSlot(fontState, *file);
    if (slot < 0) return {};
    fontState.byName.emplace_back(std::move(name), slot);
    return FontFace{slot};
}

GlyphCoverage Fonts::renderGlyph(FontFace face, std::string_view cp932Char, CellSize size, bool bold) {
    FontState& fontState = *state_;
    GlyphCoverage out;
    if (size.width <= 0 || size.height <= 0 || size.width > MaxCellPixels || size.height > MaxCellPixels) return out;
    if (cp932Char.empty()) return out;
    const bool doubleByte = isLeadByte(static_cast<unsigned char>(cp932Char[0]));
    const std::string_view ch = cp932Char.substr(0, doubleByte ? 2 : 1);
    out.height = size.height;
    out.advance = doubleByte ? size.width : size.width / 2;
    out.width = out.advance + (bold ? 1 : 0);
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);

    if (!face.valid() || static_cast<std::size_t>(face.slot) >= fontState.faceCount) return out;
    if (doubleByte && ch.size() < 2) return out;
    char32_t cp = firstCodePoint(cp932ToUtf8(ch));
    if (cp < 0x20 || cp == 0xFFFD) return out;

    FaceSlot& slot = fontState.faces[static_cast<std::size_t>(face.slot)];
    FT_Face ft = slot.face.get();
    out.ascent = static_cast<int>(std::lround(static_cast<double>(size.height) * slot.ascentUnits /
                                              (slot.ascentUnits + slot.descentUnits)));
    FT_UInt index = FT_Get_Char_Index(ft, cp);
    if (index == 0 || !setCellSize(slot, size)) return out;
    // Outlines only: the embedded bitmaps of Japanese faces are not
    // anti-aliased.
    if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return out;
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;

    int advance = static_cast<int>((ft->glyph->advance.x + 32) >> 6);
    if (advance > 0 && advance <= MaxCellPixels) out.advance = advance;
    out.width = out.advance + (bold ? 1 : 0);
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    const FT_Bitmap& bitmap = ft->glyph->bitmap;
    int left = ft->glyph->bitmap_left;
    int top = out.ascent - ft->glyph->bitmap_top;
    drawOver(out, bitmap, left, top);
    if (bold) drawOver(out, bitmap, left + 1, top);
    return out;
}

std::optional<FontFile> Fonts::fontFileOf(FontFace face) const {
    const FontState& fontState = *state_;
    if (!face.valid() || static_cast<std::size_t>(face.slot) >= fontState.faceCount) return std::nullopt;
    return fontState.faces[static_cast<std::size_t>(face.slot)].file;
}

std::optional<FontFile> fontFileFor(std::string_view cp932Name) { return resolveFont(cp932ToUtf8(cp932Name)); }

void startFontconfig() { fontlookup::startLookup(); }

std::vector<std::string> listFixedPitchJapaneseFonts() {
    std::vector<std::string> names;
    for (const std::string& family : fontlookup::fixedPitchJapaneseFamilies()) {
        // A name without a cp932 form cannot be chosen by a game; "@" names
        // the vertical faces.
        std::optional<std::string> cp932 = utf8ToCp932(family);
        if (!cp932 || cp932->empty() || (*cp932)[0] == '@') continue;
        names.push_back(std::move(*cp932));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void Fonts::reset() {
    FontState& fontState = *state_;
    // Faces before the library that made them.
    for (auto& slot : fontState.faces) slot = FaceSlot{};
    fontState.faceCount = 0;
    fontState.byName.clear();
    fontState.library.reset();
}

}  // namespace velk::platform
