// SPDX-License-Identifier: MIT
#pragma once
// Fonts for the text window, text sprites and the font menu: faces found by
// their cp932 names among the installed fonts, one character drawn at a time
// as 8-bit coverage (white on black).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::platform {

// A face opened by Fonts::openFont; valid in that object until its reset.
struct FontFace {
    int slot = -1;
    bool valid() const { return slot >= 0; }
};

// The cell of a full-width character in pixels: `height` is ascent plus
// descent; a half-width character gets its own (about half) advance.
struct CellSize {
    int width = 0;
    int height = 0;
};

// One character's coverage: `height` rows of `width` bytes, top row first,
// 0 nothing to 255 full. The baseline lies `ascent` rows below the top.
struct GlyphCoverage {
    int width = 0;
    int height = 0;
    int advance = 0;
    int ascent = 0;
    std::vector<std::uint8_t> coverage;

    std::uint8_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// A font file and the face's index in it.
struct FontFile {
    std::filesystem::path path;
    int index = 0;
};

// The faces a program has opened, each kept open until reset or the end of
// the object: opening one maps its file and reads its tables, far more than
// drawing a character costs. Every engine owns one; nothing is shared.
class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    Fonts(Fonts&&) noexcept;
    Fonts& operator=(Fonts&&) noexcept;

    // The face of that name (cp932, e.g. "ＭＳ ゴシック"), or the installed
    // Japanese gothic (mincho for a mincho name) when no face has that name.
    // Invalid only when no Japanese face is installed at all.
    FontFace openFont(std::string_view cp932Name);

    // Draws one cp932 character (one byte, or a lead byte and its trail
    // byte) in a cell of `size`. `bold` draws it a second time one pixel to
    // the right, so the result is one pixel wider than the advance. A
    // character the face lacks, or a byte pair that is no character, gives
    // an empty cell.
    GlyphCoverage renderGlyph(FontFace face, std::string_view cp932Char, CellSize size, bool bold);

    // The file behind a face (for the menu bar's own text renderer).
    std::optional<FontFile> fontFileOf(FontFace face) const;

    // Closes every face opened so far.
    void reset();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The file `Fonts::openFont` would open for that name, found without opening
// it (for the menu bar's own text renderer, which reads the file itself).
std::optional<FontFile> fontFileFor(std::string_view cp932Name);

// Begins reading the system's font configuration on a thread of its own, so
// that the first font looked up later finds it read. Optional: every lookup
// reads it first when nothing began it.
void startFontconfig();

// The installed fixed-pitch Japanese faces by their cp932 names (the
// Japanese name where the font has one), sorted, each once.
std::vector<std::string> listFixedPitchJapaneseFonts();

}  // namespace velk::platform
