// SPDX-License-Identifier: MIT
#pragma once
// The filtered coverage of a character at a size and weight, made once and
// reused: a skip prints thousands of lines a second, and rendering every
// character anew at three times its size costs tens of microseconds a glyph.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velk::text {

// A game's text uses about 2,700 distinct units: the 2,136 common kanji,
// about 180 kana, about 200 full-width symbols and letters, and the
// half-width pairs of its Latin text. 4096 holds all of them in one style
// with room for a second (bold and normal, or the menu's size).
inline constexpr std::size_t kGlyphCacheMaxGlyphs = 4096;
// 4096 glyphs of a 32x32 cell, the largest size a text window commonly
// uses: 1 KiB of coverage each plus under 256 bytes of key and nodes, 5 MiB
// in all. Larger cells keep fewer glyphs.
inline constexpr std::size_t kGlyphCacheMaxBytes = 4096 * (32 * 32 + 256);

// Least recently used glyphs go first when either bound would be passed.
// A cache with no room (either bound 0) keeps nothing: every glyph is
// rendered anew.
class GlyphCache {
public:
    GlyphCache(std::size_t maxGlyphs = kGlyphCacheMaxGlyphs, std::size_t maxBytes = kGlyphCacheMaxBytes)
        : maxGlyphs_(maxGlyphs), maxBytes_(maxBytes) {}

    // The key of a unit (one or two bytes) in a face, cell size and weight.
    static std::string keyOf(std::string_view face, std::string_view unit, int width, int height, bool bold);

    // The coverage kept under the key, now the most recently used; nothing
    // when it is not kept.
    const std::vector<std::uint8_t>* find(const std::string& key);
    // Keeps the coverage, dropping the least recently used glyphs to stay
    // within the bounds; a glyph larger than the byte bound is not kept.
    // Returns the coverage, valid until the next call.
    const std::vector<std::uint8_t>& insert(const std::string& key, std::vector<std::uint8_t> coverage);

    std::size_t glyphs() const { return index_.size(); }
    // What the kept glyphs take: coverage and keys, and an estimate of the
    // list and index nodes around them.
    std::size_t bytes() const { return bytes_; }

private:
    struct Entry {
        std::string key;
        std::vector<std::uint8_t> coverage;
    };
    // A list node, a hash node and the string and vector headers, rounded up.
    static constexpr std::size_t kEntryOverhead = 128;
    static std::size_t costOf(const Entry& entry) {
        return entry.key.size() + entry.coverage.size() + kEntryOverhead;
    }

    std::size_t maxGlyphs_;
    std::size_t maxBytes_;
    std::size_t bytes_ = 0;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::vector<std::uint8_t> uncached_;  // the last glyph too large to keep
};

}  // namespace velk::text
