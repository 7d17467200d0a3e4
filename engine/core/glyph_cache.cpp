// SPDX-License-Identifier: MIT
#include "engine/core/glyph_cache.h"

#include <array>

namespace velk::text {

// Keeps rendered glyph coverage in a list ordered by use, with a hash index from key to list node.
// find and insert share the keys that keyOf builds. Every change to the list is matched in the
// index, and bytes_ stays the sum of costOf over the list.
std::string GlyphCache::keyOf(std::string_view face, std::string_view unit, int width, int height, bool bold) {
    std::string key;
    // The fixed part takes at most 12 bytes: 1 length, 2 unit, 8 size, 1 weight.
    key.reserve(face.size() + 12);
    // The unit's length first: the face name that follows may hold any byte.
    key.push_back(static_cast<char>(unit.size() < 2 ? unit.size() : 2));
    key.append(unit.substr(0, 2));
    for (int v : {width, height}) {
        const auto u = static_cast<std::uint32_t>(v);
        const std::array<char, 4> b{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                                    static_cast<char>(u >> 24)};
        key.append(b.data(), b.size());
    }
    key.push_back(bold ? '\1' : '\0');
    key.append(face);
    return key;
}

const std::vector<std::uint8_t>* GlyphCache::find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // splice relinks the node without moving it, so the iterator in index_ stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->coverage;
}

const std::vector<std::uint8_t>& GlyphCache::insert(const std::string& key, std::vector<std::uint8_t> coverage) {
    if (auto it = index_.find(key); it != index_.end()) {
        bytes_ -= costOf(*it->second);
        order_.erase(it->second);
        index_.erase(it);
    }
    Entry entry{key, std::move(coverage)};
    const std::size_t cost = costOf(entry);
    if (maxGlyphs_ == 0 || cost > maxBytes_) {
        uncached_ = std::move(entry.coverage);
        return uncached_;
    }
    // With maxGlyphs_ 2 and two kept, 2 + 1 passes the bound and one goes. An emptied list always
    // has room, after the test above.
    while (!order_.empty() && (index_.size() + 1 > maxGlyphs_ || bytes_ + cost > maxBytes_)) {
        bytes_ -= costOf(order_.back());
        // The key lives in the node, so the index entry goes first.
        index_.erase(order_.back().key);
        order_.pop_back();
    }
    order_.push_front(std::move(entry));
    index_.emplace(key, order_.begin());
    bytes_ += cost;
    return order_.front().coverage;
}

}  // namespace velk::text
